#include "bounded_read.h"
#include "contact_extraction.h"
#include "share_arguments.h"
#include "share_test_support.h"
#include "shared_items_search.h"

#include "support/print_qstring.h"

#include <QDir>
#include <gtest/gtest.h>

namespace quillet::share::testing {
namespace {

// Mixes what the strip must handle: CR LF line ends, a PHOTO line and its folded continuation "
// bbbb". In cardStripped both photo lines are gone, the breaks are LF, and the final line end
// stays. The CSV keeps its CR LF, because only vCard data is rewritten.
const QByteArray cardWithPhoto = "BEGIN:VCARD\r\nFN:Ana\r\nPHOTO:aaaa\r\n bbbb\r\nTEL:0812\r\nEND:VCARD\r\n";
const QByteArray cardStripped = "BEGIN:VCARD\nFN:Ana\nTEL:0812\nEND:VCARD\n";
const QByteArray csv = "Name,Phone\r\nAna,0812\r\n";

// tooLarge stands last with a default so that rows can leave it out. It is independent of the
// payload: a row may expect both.
struct Expected {
    QString ext; // "" for no payload
    QString fileName;
    QByteArray data;
    bool tooLarge = false;
};

const Expected noPayload{"", "", "", false};
const Expected tooLargeInput{"", "", "", true};

// The size flag is compared first, before the early return, so rows without a payload check it
// too.
void expectOutcome(const ExtractionOutcome& outcome, const Expected& expected) {
    EXPECT_EQ(outcome.tooLarge, expected.tooLarge);
    if (expected.ext.isEmpty()) {
        // The message is built only when the check fails, which is just when there is a payload to
        // dereference.
        EXPECT_FALSE(outcome.payload) << outcome.payload->fileName.toStdString();
        return;
    }
    // The lines below dereference the payload. A failed ASSERT leaves only this helper, so the
    // caller's loop goes on with its next row.
    ASSERT_TRUE(outcome.payload);
    EXPECT_EQ(outcome.payload->ext, expected.ext);
    EXPECT_EQ(outcome.payload->fileName, expected.fileName);
    EXPECT_EQ(outcome.payload->data, expected.data);
}

TEST(ContactExtractionTest, StepsAndFallbacksOfOneProvider) {
    QTemporaryDir dir;
    const QString cardPath = writeFile(dir.filePath("shared.vcf"), cardWithPhoto);
    const QString csvPath = writeFile(dir.filePath("list.csv"), csv);
    const QString textPath = writeFile(dir.filePath("card.txt"), cardWithPhoto);
    const QString emptyPath = writeFile(dir.filePath("empty.vcf"), "");

    // The photo-only row shows why emptiness is judged after the strip: "PHOTO:aaa" and its
    // continuation are dropped, the empty piece after the last break adds nothing, and no bytes
    // remain.
    const struct {
        const char* name;
        // Fills in the row's provider. The lambdas that capture by reference use the paths above,
        // which outlive the loop.
        std::function<void(FakeItemProvider&)> offer;
        Expected expected;
    } cases[] = {
        {"vCard with a suggested name",
         [](auto& p) { p.representations[SharedType::vCard] = cardWithPhoto; p.name = "Budi"; },
         {"vcf", "Budi.vcf", cardStripped}},
        {"vCard without a name", [](auto& p) { p.representations[SharedType::vCard] = cardWithPhoto; },
         {"vcf", "WhatsApp Contact.vcf", cardStripped}},
        {"an empty suggested name", [](auto& p) { p.representations[SharedType::vCard] = cardWithPhoto; p.name = ""; },
         {"vcf", "WhatsApp Contact.vcf", cardStripped}},
        {"a suggested name with the extension gains another",
         [](auto& p) { p.representations[SharedType::vCard] = cardWithPhoto; p.name = "x.vcf"; },
         {"vcf", "x.vcf.vcf", cardStripped}},
        {"a contact", [](auto& p) { p.representations[SharedType::contact] = cardWithPhoto; },
         {"vcf", "Contact.vcf", cardStripped}},
        {"comma-separated text passes unchanged", [](auto& p) { p.representations[SharedType::commaSeparatedText] = csv; },
         {"csv", "Contact.csv", csv}},
        {"an empty representation falls back to the item's text",
         [](auto& p) {
             // A representation that is there but empty must not end the search for this type: the
             // item's own text is used next, and arrives as UTF-8 bytes.
             p.representations[SharedType::vCard] = QByteArray();
             p.items[SharedType::vCard] = QString::fromUtf8("FN:Jos\xc3\xa9");
         },
         {"vcf", "WhatsApp Contact.vcf", "FN:Jos\xc3\xa9"}},
        {"the item's URL is read",
         [&](auto& p) { p.items[SharedType::vCard] = QUrl::fromLocalFile(cardPath); },
         {"vcf", "WhatsApp Contact.vcf", cardStripped}},
        {"a vCard that loads nothing falls through to comma-separated text",
         [](auto& p) {
             // std::monostate is an item that loaded as nothing, so the next type in SharedType's
             // order gets its turn.
             p.items[SharedType::vCard] = std::monostate{};
             p.representations[SharedType::commaSeparatedText] = csv;
         },
         {"csv", "Contact.csv", csv}},
        {"empty bytes from the item are no payload",
         [](auto& p) { p.items[SharedType::vCard] = QByteArray(); }, noPayload},
        {"a card of nothing but a photo is no payload",
         [](auto& p) { p.representations[SharedType::vCard] = QByteArray("PHOTO:aaa\r\n bbb\r\n"); }, noPayload},
        {"a file URL", [&](auto& p) { p.items[SharedType::fileURL] = QUrl::fromLocalFile(csvPath); },
         {"csv", "list.csv", csv}},
        {"a file URL given as bytes",
         [&](auto& p) { p.items[SharedType::fileURL] = QUrl::fromLocalFile(cardPath).toEncoded(); },
         {"vcf", "shared.vcf", cardStripped}},
        {"a file of another extension, even holding a vCard",
         [&](auto& p) { p.items[SharedType::fileURL] = QUrl::fromLocalFile(textPath); }, noPayload},
        {"an empty file", [&](auto& p) { p.items[SharedType::fileURL] = QUrl::fromLocalFile(emptyPath); }, noPayload},
        {"a missing file", [&](auto& p) { p.items[SharedType::fileURL] = QUrl::fromLocalFile(dir.filePath("gone.vcf")); },
         noPayload},
        {"a web URL", [](auto& p) { p.items[SharedType::fileURL] = QUrl("https://example.com/a.vcf"); }, noPayload},
        {"a file URL of text that is no URL", [](auto& p) { p.items[SharedType::fileURL] = QByteArray("::"); }, noPayload},
        {"too large", [](auto& p) { p.representations[SharedType::vCard] = TooLarge{}; }, tooLargeInput},
        {"too large, then comma-separated text",
         [](auto& p) {
             // For a single provider the flag stays set although a later type gave a payload.
             // findFirstContactPayload differs: it tells of size only when it found no payload.
             p.representations[SharedType::vCard] = TooLarge{};
             p.representations[SharedType::commaSeparatedText] = csv;
         },
         {"csv", "Contact.csv", csv, true}},
        {"nothing offered", [](auto&) {}, noPayload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new provider for each row, so nothing offered by one row is still there for the next.
        FakeItemProvider provider;
        c.offer(provider);
        expectOutcome(extractContactPayload(provider), c.expected);
    }
}

TEST(ContactExtractionTest, OnlyTheFirstPayloadIsUsedAndTheRestAreNotTouched) {
    auto unsupported = std::make_shared<FakeItemProvider>();
    // This provider has something to load but its extension is not accepted, so the search must
    // try it and move on. That the file does not exist makes no difference to the expected
    // outcome.
    unsupported->items[SharedType::fileURL] = QUrl::fromLocalFile("/nowhere/card.txt");
    auto card = vCardProvider("BEGIN:VCARD\nFN:Ana\nTEL:0812\nEND:VCARD\n", "Ana");
    auto later = vCardProvider("BEGIN:VCARD\nFN:Budi\nEND:VCARD\n");

    const SharedItemsFound found = findFirstContactPayload({unsupported, card, later});
    ASSERT_TRUE(found.payload);
    EXPECT_EQ(found.payload->fileName, "Ana.vcf");
    EXPECT_EQ(found.preview, (ContactPreview{"Ana", "0812"}));
    // The load counts are what prove the order: the first provider was really asked, and the one
    // after the match was not.
    EXPECT_GT(unsupported->loads, 0);
    EXPECT_EQ(later->loads, 0);
}

// The command line through to the payload, on real files and a standard input read from a file.
TEST(ContactExtractionTest, CommandLineToPayload) {
    // The files differ in one respect each: capitals in the name, an extension that is not
    // accepted, no content, or too much of it.
    QTemporaryDir dir;
    writeFile(dir.filePath("card.vcf"), cardWithPhoto);
    writeFile(dir.filePath("CARD.VCARD"), cardWithPhoto);
    writeFile(dir.filePath("card.txt"), cardWithPhoto);
    writeFile(dir.filePath("people.csv"), csv);
    writeFile(dir.filePath("empty.vcf"), "");
    // 17 MiB is 17,825,792 bytes, enough to go over the size limit, as the two rows without a
    // smaller file expect.
    writeFile(dir.filePath("big.vcf"), QByteArray(17 * 1024 * 1024, 'x'));
    const QString d = dir.path() + "/";

    // Rows with "-" first show that --text and files go before standard input wherever they stand,
    // while files keep their order among themselves. With a declared type of text/csv even a vCard
    // passes as it is, photo and CR LF included.
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        bool inputIsTerminal;
        Expected expected;
    } cases[] = {
        {"a named vCard on standard input", {"--name", "Budi"}, cardWithPhoto, false, {"vcf", "Budi.vcf", cardStripped}},
        {"an unnamed vCard", {}, cardWithPhoto, false, {"vcf", "WhatsApp Contact.vcf", cardStripped}},
        {"unnamed comma-separated text", {}, csv, false, {"csv", "Contact.csv", csv}},
        {"a name with the extension", {"--name", "x.vcf"}, cardWithPhoto, false, {"vcf", "x.vcf.vcf", cardStripped}},
        {"the declared type wins", {"--type", "text/csv"}, cardWithPhoto, false, {"csv", "Contact.csv", cardWithPhoto}},
        {"- reads standard input", {"-"}, cardWithPhoto, true, {"vcf", "WhatsApp Contact.vcf", cardStripped}},
        {"empty standard input", {}, "", false, noPayload},
        {"17 MiB on standard input", {"-"}, QByteArray(17 * 1024 * 1024, 'x'), false, tooLargeInput},
        {"text", {"--type", "vcard", "--text", "FN:Ana"}, "", true, {"vcf", "WhatsApp Contact.vcf", "FN:Ana"}},
        {"text before standard input", {"-", "--text", "Name\nAna"}, cardWithPhoto, false, {"csv", "Contact.csv", "Name\nAna"}},
        {"a file", {d + "card.vcf"}, "", true, {"vcf", "card.vcf", cardStripped}},
        {"a relative path", {"card.vcf"}, "", true, {"vcf", "card.vcf", cardStripped}},
        {"a file: URL in capitals",
         {QUrl::fromLocalFile(d + "CARD.VCARD").toString()}, "", true, {"vcf", "CARD.VCARD", cardStripped}},
        {"a vCard in a .txt file", {d + "card.txt"}, "", true, noPayload},
        {"arguments in order", {d + "card.txt", d + "empty.vcf", d + "people.csv", d + "card.vcf"}, "", true,
         {"csv", "people.csv", csv}},
        {"a file before standard input", {"-", d + "people.csv"}, cardWithPhoto, false, {"csv", "people.csv", csv}},
        {"a 17 MiB file, then a good one", {d + "big.vcf", d + "card.vcf"}, "", true, {"vcf", "card.vcf", cardStripped}},
        {"a 17 MiB file", {d + "big.vcf"}, "", true, tooLargeInput},
        {"a folder", {d}, "", true, noPayload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Standard input is played by a file read through readFileBounded, so the size limit
        // applies to it as well.
        const QString inputPath = writeFile(dir.filePath("input"), c.input);
        int inputReads = 0;
        const ShareArguments arguments = ShareArguments::parse(
            QStringList{"quillet-share"} + c.arguments, dir.path(), c.inputIsTerminal, [&] {
                // Counts in a local that lives until the end of the row, so a read during the
                // parse and one during the search are both seen.
                ++inputReads;
                return readFileBounded(inputPath);
            });
        // This ASSERT stands in the test body, so a failure ends the whole test and the remaining
        // rows do not run.
        ASSERT_TRUE(arguments.error.isEmpty()) << arguments.error.toStdString();
        ASSERT_TRUE(arguments.providers);
        const SharedItemsFound found = findFirstContactPayload(*arguments.providers);
        // Repacked so that expectOutcome serves both tables.
        expectOutcome(ExtractionOutcome{found.payload, found.tooLarge}, c.expected);
        // At most one and not exactly one: standard input cannot be read twice, and a row that
        // gives a file or text may not need it.
        EXPECT_LE(inputReads, 1);
    }
}

TEST(ContactExtractionTest, CommandLinesWithNothingToRead) {
    QTemporaryDir dir;
    // The reader returns an empty result, since these checks look only at what the parse itself
    // reports.
    const auto parse = [&](QStringList arguments, bool inputIsTerminal) {
        return ShareArguments::parse(QStringList{"quillet-share"} + arguments, dir.path(), inputIsTerminal,
                                     [] { return LoadedData{}; });
    };
    // A terminal is nobody sharing anything: the helper says there is no contact data.
    EXPECT_FALSE(parse({}, true).providers);
    // A name and a type only describe data, so on a terminal they do not count as something to
    // share.
    EXPECT_FALSE(parse({"--name", "Budi", "--type", "csv"}, true).providers);

    // The "-" would be a usable source by itself; the unknown type must still leave providers
    // unset.
    const ShareArguments badType = parse({"--type", "xml", "-"}, false);
    EXPECT_FALSE(badType.providers);
    EXPECT_EQ(badType.error, "Unknown type: xml (use vcard or csv)");
    EXPECT_FALSE(parse({"--colour"}, false).error.isEmpty());
    EXPECT_TRUE(parse({"--help"}, false).helpRequested);
}

} // namespace
} // namespace quillet::share::testing
