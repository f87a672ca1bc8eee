/*
 * Pins down how quickPreview picks a name and phone from raw bytes, one small input to a row,
 * including how lines, keys and encodings are told apart.
 */
#include "quick_preview.h"

#include "support/print_qstring.h"

#include <gtest/gtest.h>

namespace quillet::share {
namespace {

TEST(QuickPreviewTest, FirstNameAndPhoneOfTheCard) {
    const struct {
        const char* name;
        // Data with NUL bytes needs an explicit size, or it would end at the first one. The UTF-16
        // literal is split after \xFE so that the F is not read as part of the escape. In the
        // 25-byte row a single NUL among 12 units is under one in eight, so it is no sign of
        // UTF-16.
        QByteArray data;
        QString expectedName;
        QString expectedPhone;
    } cases[] = {
        {"plain card", "BEGIN:VCARD\r\nFN:Budi Santoso\r\nTEL:0812\r\nEND:VCARD\r\n", "Budi Santoso", "0812"},
        {"lower-case keys", "fn:Ana\ntel:+62 811\n", "Ana", "+62 811"},
        {"group prefix and parameters", "FN:Ana\nitem1.TEL;TYPE=CELL:+62 812-3456-7890\n", "Ana", "+62 812-3456-7890"},
        {"empty pieces before the parameters", "FN:Ana\n;TEL;TYPE=CELL:0813\n", "Ana", "0813"},
        {"first non-empty of two TEL lines", "FN:Ana\nTEL: \nTEL:0811\nTEL:0822\n", "Ana", "0811"},
        {"first FN wins", "FN:Ana\nFN:Budi\n", "Ana", ""},
        {"values trimmed, later colons kept", "  FN:  Ana: B  \r\nTEL;VALUE=uri:tel:+62811\r\n", "Ana: B", "tel:+62811"},
        {"a blank before the colon makes another key", "FN :Ana\nTEL :0812\n", "card.vcf", ""},
        {"no FN: the file name", "N:Santoso;Budi\nTEL:0812\n", "card.vcf", "0812"},
        {"no TEL: an empty phone", "FN:Ana\nEMAIL:a@b.c\n", "Ana", ""},
        {"a CSV", "Name,Phone\nAna,0812\n", "card.vcf", ""},
        {"ISO Latin-1", "FN:Jos\xe9\n", "Jos\xc3\xa9", ""},
        {"UTF-16 with a mark", QByteArray("\xFF\xFE" "F\0N\0:\0\xe9\0", 10), "\xc3\xa9", ""},
        {"UTF-8 with a stray NUL stays UTF-8", QByteArray("FN:Jos\xc3\xa9\nNOTE:\0\nTEL:0812\n", 25), "Jos\xc3\xa9", "0812"},
        {"a lone CR does not end a line", "FN:Ana\rTEL:0812\n", "Ana\rTEL:0812", ""},
        {"nothing", "", "card.vcf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file name is the same for all rows; it comes back as the name when no FN is found.
        const ContactPreview preview = quickPreview(c.data, QStringLiteral("card.vcf"));
        EXPECT_EQ(preview.name, c.expectedName);
        EXPECT_EQ(preview.phone, c.expectedPhone);
    }
}

} // namespace
} // namespace quillet::share
