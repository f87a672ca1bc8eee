/*
 * Exercises the vCard reader through its two entry points: readCards takes decoded text, while
 * readFile takes raw bytes and must settle their encoding first. The tests compare whole results,
 * including the order of cards and phone numbers, because a card's position in the file is
 * meaningful to callers. Each test builds its own input.
 */
#include "quillet/vcard_reader.h"

#include <gtest/gtest.h>

using quillet::QuilletVCardReader;
using quillet::VCardCard;
using quillet::VCardTel;

TEST(VCardCards, FieldsOfOneCard) {
    const std::string text = "BEGIN:VCARD\r\n"
                             "VERSION:3.0\r\n"
                             "UID:abc-1\r\n"
                             "N:Putri;Ana ;Maria;Dr.;SH\r\n"
                             "FN:Ana Putri\r\n"
                             "NICKNAME: Nana ,Ann\r\n"
                             "ORG:Toko Maju;Gudang\r\n"
                             "item1.TEL;type=IPHONE;type=CELL;type=VOICE:+62 812 1111 2222\r\n"
                             "TEL;TYPE=\"home,voice\":021\r\n"
                             " 555 0100\r\n"
                             "TEL;WORK;PREF:0813\r\n"
                             "END:VCARD\r\n";
    const auto cards = QuilletVCardReader::readCards(text);
    // A fatal check, since indexing an empty result below would be undefined behaviour.
    ASSERT_EQ(cards.size(), 1u);
    const VCardCard& c = cards[0];
    EXPECT_EQ(c.uid, "abc-1");
    EXPECT_TRUE(c.hasN);
    EXPECT_EQ(c.familyName, "Putri");
    // Components are trimmed: the input holds "Ana " with a trailing space.
    EXPECT_EQ(c.givenName, "Ana");
    EXPECT_EQ(c.middleName, "Maria");
    EXPECT_EQ(c.namePrefix, "Dr.");
    EXPECT_EQ(c.nameSuffix, "SH");
    EXPECT_EQ(c.formattedName, "Ana Putri");
    // Only the first entry of the comma-separated list is kept, trimmed; ORG likewise keeps its
    // first semicolon component.
    EXPECT_EQ(c.nickname, "Nana");
    EXPECT_EQ(c.organization, "Toko Maju");
    // Types come out in upper case whether written as repeated type= parameters, a quoted comma
    // list or bare 2.1-style words. The "item1." group prefix is ignored. The second number is
    // folded: the line break and the one space after it vanish, so "021" and "555 0100" join
    // without a gap.
    const std::vector<VCardTel> tels{{"+62 812 1111 2222", {"IPHONE", "CELL", "VOICE"}},
                                     {"021555 0100", {"HOME", "VOICE"}},
                                     {"0813", {"WORK", "PREF"}}};
    EXPECT_EQ(c.tels, tels);
}

TEST(VCardCards, CardsOfAFileInOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> formattedNames;
    };
    const std::vector<Case> cases{
        {"three cards, an empty one kept for its index",
         "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nEND:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n",
         {"A", "", "C"}},
        {"a card never ended is dropped by the next and kept at the end",
         "BEGIN:VCARD\nFN:Lost\nBEGIN:VCARD\nFN:B\nEND:VCARD\nBEGIN:VCARD\nFN:Tail\n",
         {"B", "Tail"}},
        {"lines outside cards are ignored", "FN:Outside\nBEGIN:VCARD\nFN:In\nEND:VCARD\nFN:After\n", {"In"}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // A card without FN contributes an empty string, which lets the comparison see that its
        // slot was kept.
        for (const VCardCard& card : QuilletVCardReader::readCards(c.text))
            names.push_back(card.formattedName);
        EXPECT_EQ(names, c.formattedNames) << c.name;
    }
}

TEST(VCardCards, FileBytesAreDecodedAsTheImporterDoes) {
    // vCard 2.1 with quoted-printable Latin-1 and a UTF-16 file with a byte-order mark.
    const std::string qp = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                           "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;;;\r\n"
                           "TEL;CELL:0812\r\nEND:VCARD\r\n";
    const auto cards = QuilletVCardReader::readFile(qp);
    ASSERT_EQ(cards.size(), 1u);
    // The byte FC is ü in Latin-1 and becomes the two UTF-8 bytes C3 BC.
    EXPECT_EQ(cards[0].familyName, "M\xC3\xBCller");
    EXPECT_EQ(cards[0].givenName, "J\xC3\xBCrgen");
    EXPECT_EQ(cards[0].tels.at(0).types, std::vector<std::string>{"CELL"});

    const std::string ascii = "BEGIN:VCARD\nFN:Budi\nEND:VCARD\n";
    std::string utf16 = "\xFF\xFE";
    // The low byte goes first, matching the FF FE mark. A zero high byte is right only because the
    // text is ASCII. The braces select the initializer list, giving a two-byte string.
    for (char ch : ascii)
        utf16 += std::string{ch, '\0'};
    const auto fromUtf16 = QuilletVCardReader::readFile(utf16);
    ASSERT_EQ(fromUtf16.size(), 1u);
    EXPECT_EQ(fromUtf16[0].formattedName, "Budi");
}
