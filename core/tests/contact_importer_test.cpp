/*
 * Exercises the contact importer, which turns vCard and CSV text into candidates with a name, a
 * normalised phone and an identifier. The first tests call the two readers directly with short
 * inline text, to fix how names and phones are chosen, how candidates merge and how they are
 * sorted. Later tests go through parseFile, which also has to decode the bytes and pick a reader,
 * and end with fixture files whole and damaged. Results come back sorted by name, so an index into
 * a result follows that order and not the order of the input.
 */
#include "quillet/contact_importer.h"
#include "quillet/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unordered_set>

using namespace quillet;

namespace {

// Every test pins its locale: the order of names must not depend on the machine.
const icu::Locale kEnglish("en_US");

std::vector<ImportedContactCandidate> vcard(const std::string& text, bool onlyWithPhone = false) {
    return QuilletContactImporter::parseVCard(text, onlyWithPhone, kEnglish);
}

std::vector<ImportedContactCandidate> csv(const std::string& text, bool onlyWithPhone = false) {
    return QuilletContactImporter::parseCSV(text, onlyWithPhone, kEnglish);
}

// Wraps property lines as one complete card. The line break before END is added here, so the body
// is passed without one; several cards are joined by plain concatenation.
std::string card(const std::string& body) {
    return "BEGIN:VCARD\nVERSION:3.0\n" + body + "\nEND:VCARD\n";
}

// Opened in binary mode so that line endings, byte-order marks and NUL bytes reach the importer as
// stored. A missing file is reported here and then yields an empty string, so the caller's own
// checks fail as well.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QUILLET_TEST_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<ImportedContactCandidate> file(const std::string& name, const std::string& ext) {
    return QuilletContactImporter::parseFile(fixture(name), ext, false, kEnglish);
}

std::vector<std::string> names(const std::vector<ImportedContactCandidate>& cs) {
    std::vector<std::string> out;
    for (const auto& c : cs)
        out.push_back(c.name);
    return out;
}

} // namespace

// FN wins over N, and an empty N falls through to the first nickname, which comes before the
// organisation. N is stored family name first and is put together as prefix, given, middle,
// family, suffix. An organisation gives its first two parts. Quoted-printable text that cannot be
// decoded, through an unknown charset, bad bytes or bad escapes, stays as written instead of
// costing the contact its name.
TEST(VCardReader, NamesFromProperties) {
    struct Case {
        std::string body, name;
    } cases[] = {
        {"N:Doe;John;;Dr.;Jr.", "Dr. John Doe Jr."},
        {"N:Doe;John;;Dr.;Jr.\nFN:Johnny D", "Johnny D"},
        {"N:;;;;\nNICKNAME:Bob, Bobby\nORG:Acme", "Bob"},
        {"ORG:Acme;Sales;EMEA", "Acme · Sales"},
        {"FN;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9", "José"},
        {"FN;ENCODING=QUOTED-PRINTABLE:Jos=\n=C3=A9", "José"},
        {"FN;ENCODING=QUOTED-PRINTABLE:Jos=C3=\n=A9", "José"}, // soft break inside one character
        {"FN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Jos=E9", "José"},
        {"FN;ENCODING=QUOTED-PRINTABLE;CHARSET=windows-1252:=93Jos=E9=94", "“José”"},
        {"FN;ENCODING=QUOTED-PRINTABLE;CHARSET=X-NOT-A-CHARSET:Jos=E9", "Jos=E9"},
        {"FN;ENCODING=QUOTED-PRINTABLE:Jos=E9", "Jos=E9"}, // not UTF-8: left undecoded
        {"FN;ENCODING=QUOTED-PRINTABLE:a=ZZb=4", "a=ZZb=4"},
        {"FN:Ann\\, Lee\\nBaris\\;dua\\\\x", "Ann, Lee Baris;dua\\x"},
        {"FN:Ann\n  Marie", "Ann Marie"}, // folded line keeps the space after the fold's first blank
        {"fn:lower", "lower"},
        {"FN:\nFN:Second", "Second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto result = vcard(card(c.body));
        // Guards the index in the lines below.
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].name, c.name);
        // Without a phone the identifier is made from the lowercased name, so cards that differ in
        // case share it.
        EXPECT_EQ(result[0].id, "import:n:" + text::lowercased(c.name));
    }
}

// Decoding applies to the whole value before it is split. "Doe=3BJohn;Pa=" joined with "ul"
// becomes "Doe;John;Paul", three parts that read as John Paul Doe; splitting first would take
// "Doe;John" for the family name. The encoding may also stand as a bare parameter without
// "ENCODING=". In the phone case "=30" is the digit 0, which is then rewritten to 62.
TEST(VCardReader, QuotedPrintableOnEveryPropertyAndGroupedCards) {
    struct Case {
        std::string vcf, name, phone;
    } cases[] = {
        {"BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;=E9\nEND:VCARD\n",
         "\u00e9", ""},
        {"BEGIN:VCARD\nVERSION:2.1\nN;QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;J=C3=BCrgen\nEND:VCARD\n",
         "J\u00fcrgen M\u00fcller", ""},
        {"BEGIN:VCARD\nVERSION:2.1\nFN;encoding=quoted-printable:Jos=C3=A9\nEND:VCARD\n", "Jos\u00e9", ""},
        // Decoded whole before the split: an encoded separator separates.
        {"BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-PRINTABLE:Doe=3BJohn;Pa=\nul\nEND:VCARD\n",
         "John Paul Doe", ""},
        {"BEGIN:VCARD\nVERSION:2.1\nORG;QUOTED-PRINTABLE:Caf=C3=A9;Dapur\nEND:VCARD\n",
         "Caf\u00e9 \u00b7 Dapur", ""},
        {"BEGIN:VCARD\nVERSION:2.1\nNICKNAME;ENCODING=QUOTED-PRINTABLE:B=C3=B6b,x\nEND:VCARD\n", "B\u00f6b",
         ""},
        {"BEGIN:VCARD\nVERSION:2.1\nFN:Ana\nTEL;CELL;ENCODING=QUOTED-PRINTABLE:=30812 1111 2222\nEND:VCARD\n",
         "Ana", "6281211112222"},
        // A group prefix on BEGIN and END.
        {"home.begin:vcard\nhome.fn:Rumah\nhome.tel:0812 3333 4444\nhome.end:vcard\n", "Rumah",
         "6281233334444"},
        {"item1.BEGIN:VCARD\nFN:Ana\nitem1.END:VCARD\nFN:outside\n", "Ana", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vcf);
        const auto result = vcard(c.vcf);
        ASSERT_EQ(result.size(), 1u);
        // These two checks cover the grouped cards too: text after the grouped END, such as
        // "FN:outside", must not replace the name.
        EXPECT_EQ(result[0].name, c.name);
        EXPECT_EQ(result[0].phone, c.phone);
    }
}

// Each TEL line is scored, the highest score wins and the earlier line wins a tie. A value that
// does not normalise, such as 12, cannot win. A WAID parameter supplies the number when present,
// even if the value is empty, and the raw phone keeps the value as the card wrote it. Unfolding
// removes the line break and one blank, so "0812" and " 3456" join to 08123456.
TEST(VCardReader, BestPhone) {
    struct Case {
        std::string body, phone, rawPhone;
    } cases[] = {
        // 18 (number, waid, cell) beats 10.
        {"TEL;TYPE=HOME:0812 1111 2222\nTEL;TYPE=CELL;WAID=6281234567890:+62 812-3456-7890", "6281234567890",
         "+62 812-3456-7890"},
        // Equal scores: the first line wins.
        {"TEL:0812 1111 2222\nTEL:0812 3333 4444", "6281211112222", "0812 1111 2222"},
        // Empty value with waid: 15 points, the waid is the raw phone.
        {"TEL;TYPE=HOME:0812 1111 2222\nTEL;waid=628111222333:", "628111222333", "628111222333"},
        {"item1.TEL;type=CELL:0812 5555 6666\nTEL;PREF=1:0812 1111 2222", "6281255556666", "0812 5555 6666"},
        {"TEL;X-CELLULAR:0812 5555 6666\nTEL:0812 1111 2222", "6281255556666", "0812 5555 6666"},
        {"TEL;TYPE=PREF:0812 5555 6666\nTEL:0812 1111 2222", "6281255556666", "0812 5555 6666"},
        {"TEL:12\nTEL:0812 1111 2222", "6281211112222", "0812 1111 2222"},
        {"TEL:0812\n 3456", "628123456", "08123456"}, // folded value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto result = vcard(card("FN:X\n" + c.body));
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].phone, c.phone);
        EXPECT_EQ(result[0].rawPhone, c.rawPhone);
        // The identifier uses the normalised phone and not the raw one, so one number written in
        // two ways leads to one contact.
        EXPECT_EQ(result[0].id, "import:p:" + c.phone);
    }
}

// A card needs a name or a usable number to yield a candidate, and properties outside a card are
// ignored.
TEST(VCardReader, CardsThatYieldNothingOrFallBack) {
    EXPECT_TRUE(vcard("").empty());
    EXPECT_TRUE(vcard(" \r\n\t ").empty());
    EXPECT_TRUE(vcard(card("TEL:abc\nEMAIL:a@b.c")).empty());
    EXPECT_TRUE(vcard("FN:Outside\nTEL:0812 1111 2222").empty());
    // A card that never ends and is followed by another BEGIN is dropped.
    EXPECT_EQ(names(vcard("BEGIN:VCARD\nFN:Lost\nBEGIN:VCARD\nFN:Kept\nEND:VCARD")),
              std::vector<std::string>{"Kept"});
    // The last card of a file without END:VCARD still counts.
    EXPECT_EQ(names(vcard("BEGIN:VCARD\nFN:Last")), std::vector<std::string>{"Last"});

    const auto nameOnly = vcard(card("FN:Ana"));
    ASSERT_EQ(nameOnly.size(), 1u);
    // The fields are, in order, identifier, name, phone, raw phone, organisation and nickname.
    EXPECT_EQ(nameOnly[0], (ImportedContactCandidate{"import:n:ana", "Ana", "", "", "", ""}));
    // With the phone filter on, a card that has just a name is dropped.
    EXPECT_TRUE(vcard(card("FN:Ana"), true).empty());

    const auto numberOnly = vcard(card("TEL:0812 3456 7890"));
    ASSERT_EQ(numberOnly.size(), 1u);
    // A number without a name is shown under its formatted form, so the list has something to
    // display.
    EXPECT_EQ(numberOnly[0].name, "+62 812-3456-7890");
}

TEST(VCardReader, MalformedLinesNeverCrash) {
    // Lines with empty names, parameters or values, a soft break at the very end, and END without
    // BEGIN. The string with a NUL needs its length of 29 spelled out, since a plain literal would
    // stop at the NUL.
    const std::string junk[] = {
        "BEGIN:VCARD\n:\n;;:\nTEL;:\nTEL;WAID=:\nN:;\nORG:;;\nNICKNAME:,,,\n=\nFN;QUOTED-PRINTABLE:=\nEND:"
        "VCARD",
        "BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:abc=\n",
        "END:VCARD\nEND:VCARD\nBEGIN:VCARD",
        std::string("BEGIN:VCARD\nFN:\xFF\xFE\0x\nEND:VCARD", 29),
        "\xEF\xBB\xBF",
    };
    for (const auto& text : junk)
        EXPECT_NO_THROW(vcard(text));
    // A byte-order mark alone counts as an empty file.
    EXPECT_TRUE(vcard("\xEF\xBB\xBF").empty());
}

// Six cards give four contacts, because two pairs share an identifier. The first card of a pair
// keeps its values and the later one fills the gaps: Ana gains the organisation of ANA but keeps
// her spelling. A name that was just the formatted number gives way to a real one, so the first
// card becomes Budi while its raw phone stays. Sorted by bytes, "alfa" would come last.
TEST(ContactMerge, SamePhoneMergesAndNamesSortCaseInsensitively) {
    const auto merged =
        vcard(card("TEL:+62 812-3456-7890") + card("FN:Budi\nORG:Toko\nNICKNAME:Bud\nTEL:0812 3456 7890") +
              card("FN:Ana") + card("FN:ANA\nORG:Later") + card("FN:alfa") + card("FN:Bravo"));
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(names(merged), (std::vector<std::string>{"alfa", "Ana", "Bravo", "Budi"}));
    EXPECT_EQ(merged[1], (ImportedContactCandidate{"import:n:ana", "Ana", "", "", "Later", ""}));
    EXPECT_EQ(merged[3], (ImportedContactCandidate{"import:p:6281234567890", "Budi", "6281234567890",
                                                   "+62 812-3456-7890", "Toko", "Bud"}));
}

// Names that differ in case alone count as equal for the order, so the sort has to be stable to
// keep the file's sequence. They stay two contacts, since their phones and thus their identifiers
// differ.
TEST(ContactMerge, EqualNamesKeepFileOrderAndLocaleDecides) {
    const auto equal = vcard(card("FN:sam\nTEL:0812 1111 2222") + card("FN:Sam\nTEL:0812 3333 4444"));
    ASSERT_EQ(equal.size(), 2u);
    EXPECT_EQ(equal[0].phone, "6281211112222");
    EXPECT_EQ(equal[1].phone, "6281233334444");

    // The same cards in two languages: English sorts Ö with O, Swedish puts it after Z. An order
    // by code point would pass the second check and fail the first.
    const std::string text = card("FN:Östen") + card("FN:Zara");
    EXPECT_EQ(names(QuilletContactImporter::parseVCard(text, false, kEnglish)),
              (std::vector<std::string>{"Östen", "Zara"}));
    EXPECT_EQ(names(QuilletContactImporter::parseVCard(text, false, icu::Locale("sv_SE"))),
              (std::vector<std::string>{"Zara", "Östen"}));
}

// The second copy of a must hash and compare equal to the first to be dropped. The other value
// differs in its nickname alone and has to stay, which gives two entries.
TEST(ContactMerge, CandidateHashCoversEveryField) {
    const ImportedContactCandidate a{"import:n:a", "a", "", "", "", ""};
    ImportedContactCandidate b = a;
    b.nickname = "x";
    std::unordered_set<ImportedContactCandidate> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

// The more frequent of semicolon and comma in the header becomes the delimiter, and a tie goes to
// the comma: "Name;Phone,Email" then has the columns "Name;Phone" and "Email", and no name is
// found. Headers match without regard to case or extra blanks. A quote opens a quoted field at its
// start and is plain text elsewhere, a doubled quote inside stands for one, and a missing closing
// quote takes in the rest of the file.
TEST(CsvReader, DelimiterAndHeaders) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"Name;Phone;Email\nAna;0812 1111 2222;a@b.c", {"Ana"}},
        {"Name,Phone\nAna,0812 1111 2222", {"Ana"}},
        {"Name;Phone,Email\nAna;0812 1111 2222,a@b.c", {}}, // tie: comma; no name column then
        {" Full  Name ,HP\nAna,0812 1111 2222", {"Ana"}},
        {"NAMA LENGKAP,x\nAna,", {"Ana"}},
        {"First Name,Middle Name,Last Name\nBudi,,Santoso", {"Budi Santoso"}},
        {"Name,Company,Mobile\n,Toko Sinar,", {"Toko Sinar"}},
        {"Name,Nickname,Mobile\n,Bud,", {"Bud"}},
        {"Name,Mobile\n,0812 3456 7890", {"+62 812-3456-7890"}},
        {"Name,Mobile\n,12", {}},
        {"Name,Phone", {}},
        {"Name,Phone\n\n , \n", {}},
        {"Name,Phone\r\n\"Doe, John\",1234567\r\n", {"Doe, John"}},
        {"Name,Phone\n\"Ann \"\"Q\"\" \nLee\",1234567", {"Ann \"Q\" \nLee"}},
        {"Name,Phone\n\"ab\"cd,1234567", {"abcd"}},
        {"Name,Phone\nx\"y\",1234567", {"x\"y\""}},
        {"Name,Phone\n\"unterminated,1234567\nnext", {"unterminated,1234567\nnext"}},
        {"Name,Phone\nAna,\nBob", {"Ana", "Bob"}}, // trailing delimiter, short rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Rows without a name fall back on company, nickname or formatted number, and a row that
        // offers none of these yields nothing.
        EXPECT_EQ(names(csv(c.text)), c.names);
    }
    EXPECT_TRUE(csv("").empty());
    EXPECT_TRUE(csv(" \n ").empty());
}

// A value column is judged together with its label or type column, so Mobile beats Home whichever
// comes first, and otherwise the earlier column wins. A cell may hold several numbers split by
// ":::", of which the first usable one is taken. Several headers and cells in the wide row contain
// the word phone, yet neither a number nor raw text is expected from it.
TEST(CsvReader, PhoneColumnsAndScores) {
    struct Case {
        std::string text, phone, rawPhone;
    } cases[] = {
        {"Name,Phone 1 - Value,Phone 1 - Label,Phone 2 - Value,Phone 2 - Label\n"
         "A,0812 1111 2222,Mobile,0812 3333 4444,Home",
         "6281211112222", "0812 1111 2222"},
        {"Name,Phone 1 - Value,Phone 1 - Label,Phone 2 - Value,Phone 2 - Label\n"
         "A,0812 1111 2222,Home,0812 3333 4444,Mobile",
         "6281233334444", "0812 3333 4444"},
        {"Name,Phone 1 - Type,Phone 1 - Value,Phone\nA,Main,0812 1111 2222,0812 3333 4444", "6281211112222",
         "0812 1111 2222"},
        {"Name,Phone,Mobile\nA,0812 1111 2222,0812 3333 4444", "6281211112222", "0812 1111 2222"},
        {"Name,Phone\nA,0812-1111-2222 ::: 0813-3333-4444", "6281211112222", "0812-1111-2222"},
        {"Name,Phone\nA,abc ::: 0813-3333-4444", "6281333334444", "0813-3333-4444"},
        {"Name,Mobile Phone\nA,0812 1111 2222", "6281211112222", "0812 1111 2222"},
        {"Name,WhatsApp Kantor\nA,0812 1111 2222", "6281211112222", "0812 1111 2222"},
        {"Name,Home Phone,Email,Address,Phone Type,Website,Phone\nA,0812 9,x@phone.id,phone "
         "st,mobile,phone.id,",
         "", ""},
        {"Name,Phone\nA,not a number", "", "not a number"},
        // Google's export: a phonetic name is never a phone.
        {"Name,Phonetic First Name,Phonetic Last Name,Phone 1 - Value\nA,Ay,Bee,0812 1111 2222",
         "6281211112222", "0812 1111 2222"},
        {"Name,Phonetic Name\nA,1234567", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = csv(c.text);
        // The row is kept even when no phone is found, because its name is enough.
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].phone, c.phone);
        EXPECT_EQ(result[0].rawPhone, c.rawPhone);
    }
}

TEST(ContactFiles, ReaderChoice) {
    const std::string vcf = card("FN:Card\nTEL:0812 1111 2222");
    const std::string table = "Name,Phone\nRow,0812 3333 4444\n";
    // The 1100 blanks push the card header past the first 1024 characters. The text is then read
    // as a table, in which the card's lines are rows without a name or a number and yield nothing.
    const std::string late =
        "Phone,Name\n0812 3333 4444,Row\n" + std::string(1100, ' ') + "\nBEGIN:VCARD\nFN:Card\nEND:VCARD\n";
    // A vCard extension settles the reader, with case and outer blanks ignored. With another
    // extension or none, the content is searched for a card header near its start, which need not
    // be the first line: a card in a file called csv is still read as a card.
    struct Case {
        std::string data, ext;
        std::vector<std::string> names;
    } cases[] = {
        {vcf, "VCF ", {"Card"}},
        {table, "vcard", {}}, // the extension decides, whatever the content
        {"x\n" + card("fn:Card"), "csv", {"Card"}},
        {text::uppercased(vcf), "", {"CARD"}},
        {table, "csv", {"Row"}},
        {late, "txt", {"Row"}}, // a card header after 1024 characters does not count
        {"", "vcf", {}},
        {" \n\t", "csv", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(names(QuilletContactImporter::parseFile(c.data, c.ext, false, kEnglish)), c.names);
    }
}

TEST(ContactFiles, TextDecoding) {
    // UTF-16 without a byte-order mark, recognised by its NUL bytes, in either order.
    const std::string text = "Name,Phone\nAna,0812 1111 2222\n";
    // Every character of the text is ASCII, so a NUL after or before each byte is its complete
    // UTF-16 form.
    std::string le, be;
    for (char c : text) {
        le += c, le += '\0';
        be += '\0', be += c;
    }
    for (const auto& data : {le, be})
        EXPECT_EQ(names(QuilletContactImporter::parseFile(data, "", false, kEnglish)),
                  std::vector<std::string>{"Ana"});
    // A stray NUL does not turn UTF-8 into UTF-16.
    const auto stray = QuilletContactImporter::parseFile(
        "Name,Phone\nAna,0812 1111 2222" + std::string(1, '\0') + "\n", "", false, kEnglish);
    ASSERT_EQ(stray.size(), 1u);
    // The stray NUL sits in the phone cell and must not spoil the number either.
    EXPECT_EQ(stray[0].phone, "6281211112222");
    // Random bytes decode as Latin-1 and simply yield nothing.
    std::string noise;
    // The bytes follow a formula, so each run sees the same noise. As 251 is prime and does not
    // divide 7919, all values from 0 to 250 occur within 251 bytes, NUL and line breaks among
    // them.
    for (int i = 0; i < 4096; ++i)
        noise.push_back(static_cast<char>((i * 7919) % 251));
    EXPECT_NO_THROW(QuilletContactImporter::parseFile(noise, "", false, kEnglish));
    EXPECT_NO_THROW(QuilletContactImporter::parseFile(noise, "vcf", false, kEnglish));
    // The length of 4 is given because of the NUL byte. After the little-endian mark comes the
    // unit D800, half of a surrogate pair without its partner.
    EXPECT_NO_THROW(QuilletContactImporter::parseFile(std::string("\xFF\xFE\x00\xD8", 4), "csv", false,
                                                      kEnglish)); // lone surrogate
}

// Folded lines have to be joined as bytes before the text is decoded. In the first case CE ends
// one line and B3 follows the fold's blank; together they are γ, while either alone is not valid
// UTF-8. Text that is still not UTF-8 is read as windows-1252, where 92 is a curly apostrophe and
// 96 a dash.
TEST(ContactFiles, FoldsInsideACharacterAndSingleByteText) {
    struct Case {
        std::string data, ext, name;
    } cases[] = {
        // A fold splitting the two bytes of a Greek letter, as some servers write them.
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xCE\xB2\xCE\r\n \xB3\xCE\xB4\xCE\xB5\xCE\xB1\r\nEND:VCARD\r\n",
         "vcf", "\u03b2\u03b3\u03b4\u03b5\u03b1"},
        {"BEGIN:VCARD\nFN:\xCE\xB2\xCE\n\t\xB3\nEND:VCARD\n", "", "\u03b2\u03b3"},
        // Single bytes read as windows-1252: Windows quotes and dashes, Latin-1 letters alike.
        {"Name,Phone\nO\x92"
         "Brien \x96 Caf\xE9,0812 1111 2222\n",
         "csv",
         "O\u2019"
         "Brien \u2013 Caf\u00e9"},
        {"BEGIN:VCARD\nFN:Jos\xE9 \x93"
         "Pepe\x94\nEND:VCARD\n",
         "vcf", "Jos\u00e9 \u201cPepe\u201d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const auto result = QuilletContactImporter::parseFile(c.data, c.ext, false, kEnglish);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].name, c.name);
    }
}

// The expected phones show both treatments: the raw 0812-3456-7890 has its zero rewritten, while
// the number starting with 49 keeps its own country code.
TEST(ContactFixtures, VCard21FromAnOldPhone) {
    const auto result = file("contacts_v21.vcf", "vcf");
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], (ImportedContactCandidate{"import:p:6281234567890", "José García", "6281234567890",
                                                   "0812-3456-7890", "", ""}));
    // Quoted-printable in the card's own charset.
    EXPECT_EQ(result[1].name, "Jürgen Müller");
    EXPECT_EQ(result[1].phone, "49301234567");
}

TEST(ContactFixtures, VCard30SharedFromWhatsApp) {
    const auto result = file("contacts_v30.vcf", "vcf");
    ASSERT_EQ(result.size(), 2u);
    // The name is the number in display form, the fallback for a card without a usable name. It
    // comes first because the collation puts signs and digits before letters.
    EXPECT_EQ(result[0], (ImportedContactCandidate{"import:p:6289876543210", "+62 898-7654-3210",
                                                   "6289876543210", "6289876543210", "", ""}));
    EXPECT_EQ(result[1], (ImportedContactCandidate{"import:p:6281234567890", "Budi Santoso", "6281234567890",
                                                   "+62 812-3456-7890", "PT Maju Jaya · Pemasaran", ""}));
}

TEST(ContactFixtures, VCard40WithTelUris) {
    // The empty extension leaves the choice of reader to the content.
    const auto result = file("contacts_v40.vcf", "");
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], (ImportedContactCandidate{"import:n:alfa", "alfa", "", "", "", "alfa"}));
    // The raw phone keeps the whole tel URI, while the normalised one has its digits alone.
    EXPECT_EQ(result[1], (ImportedContactCandidate{"import:p:15555550100", "Dr. John Doe Jr.", "15555550100",
                                                   "tel:+1-555-555-0100", "Acme, Inc.", "Johnny"}));
}

TEST(ContactFixtures, GoogleContactsCsvWithBom) {
    // A byte-order mark left in the text would become part of the first header and keep that
    // column from being recognised.
    const auto result = file("google_contacts.csv", "csv");
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(names(result),
              (std::vector<std::string>{"+62 819-9999-8888", "Rina Wijaya", "Sari Dewi", "Toko Sinar"}));
    // The company holds a comma and quotation marks, so it comes out whole only if quoted fields
    // are respected.
    EXPECT_EQ(result[1], (ImportedContactCandidate{"import:p:6281211112222", "Rina Wijaya", "6281211112222",
                                                   "0812-1111-2222", "Bank \"Sejahtera\", Tbk", "Rin"}));
    EXPECT_EQ(result[2].phone, "6281311112222"); // the Mobile label beats the first column
    EXPECT_EQ(result[3].phone, "62215550002");
}

TEST(ContactFixtures, SemicolonPhoneBook) {
    const auto result = file("phonebook_semicolon.csv", "csv");
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], (ImportedContactCandidate{"import:p:6281122223333", "Ahmad", "6281122223333",
                                                   "0811-2222-3333", "", ""}));
    // Ahmad before bravo again shows the order that ignores case.
    EXPECT_EQ(result[1].name, "bravo");
    EXPECT_EQ(result[1].phone, "6281144445555");
}

// The accented letters are single bytes in the first file and not valid UTF-8, so they depend on
// the fallback decoding. The second file is opened without an extension, so its text has to be
// decoded before its content can decide the reader.
TEST(ContactFixtures, Latin1AndUtf16Files) {
    const auto latin1 = file("latin1.csv", "csv");
    ASSERT_EQ(latin1.size(), 2u);
    EXPECT_EQ(latin1[0].name, "José");
    EXPECT_EQ(latin1[0].phone, "6281211112222");
    EXPECT_EQ(latin1[1].name, "Zoë");

    const auto utf16 = file("utf16le_bom.csv", "");
    ASSERT_EQ(utf16.size(), 1u);
    EXPECT_EQ(utf16[0].name, "Wulan Sari");
    EXPECT_EQ(utf16[0].phone, "6281277778888");
}

// Just the absence of an exception is checked, since a damaged file has no one right result.
TEST(ContactFixtures, TruncatedAndCorruptedFilesNeverCrash) {
    for (const char* name :
         {"contacts_v21.vcf", "contacts_v30.vcf", "contacts_v40.vcf", "google_contacts.csv",
          "phonebook_semicolon.csv", "latin1.csv", "utf16le_bom.csv"}) {
        const std::string data = fixture(name);
        // Cuts at every seventh byte, which lands at changing places in lines, quoted fields and
        // multi-byte characters at a fraction of the cost of trying each length.
        for (std::size_t cut = 0; cut < data.size(); cut += 7) {
            std::string damaged = data.substr(0, cut);
            // Flips the top bit of the byte after the cut. An ASCII character becomes a byte
            // outside ASCII, so the text ends in something that may not be valid UTF-8.
            if (cut < data.size()) damaged += static_cast<char>(data[cut] ^ 0x80);
            // Each damaged text is tried with automatic choice and with both extensions, so the
            // vCard reader also meets tables and the CSV path meets broken cards.
            for (const char* ext : {"", "vcf", "csv"})
                EXPECT_NO_THROW(QuilletContactImporter::parseFile(damaged, ext, false, kEnglish));
        }
    }
}
