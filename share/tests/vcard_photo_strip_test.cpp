/*
 * Feeds byte strings to stripHeavyVCardPhoto and compares the results byte for byte. The rows fix
 * its rules: PHOTO and LOGO lines go together with the space- or tab-led lines below them, CR and
 * CRLF become LF, and Latin-1 input leaves as UTF-8.
 */
#include "vcard_photo_strip.h"

#include "support/print_qstring.h"

#include <gtest/gtest.h>

namespace quillet::share {
namespace {

TEST(VCardPhotoStripTest, DropsPhotosAndLogosWithTheirFoldedLines) {
    // Whether the output ends in a line end follows the input's own ending, not the dropped line:
    // "FN:Ana\nPHOTO:aaa" has none, so it becomes "FN:Ana" and loses the LF in between.
    const struct {
        const char* name;
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"photo folded over many space-led lines",
         "BEGIN:VCARD\r\nFN:Ana\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n SkZJRgAB\r\n AQAAAQ\r\n ABAAD\r\nTEL:0812\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\nFN:Ana\nTEL:0812\nEND:VCARD\n"},
        {"photo directly followed by a logo",
         "FN:Ana\nPHOTO:aaa\n bbb\nLOGO;VALUE=uri:http://x\n\tccc\nNOTE:x\n", "FN:Ana\nNOTE:x\n"},
        {"lower-case names count", "FN:Ana\nphoto:aaa\n bbb\nLogo:ccc\nEND:VCARD", "FN:Ana\nEND:VCARD"},
        {"a group prefix keeps the property", "item1.PHOTO:aaa\n bbb\nFN:Ana\n", "item1.PHOTO:aaa\n bbb\nFN:Ana\n"},
        {"a folded line after a kept property stays", "NOTE:one\n two\n\tthree\n", "NOTE:one\n two\n\tthree\n"},
        {"a photo as the last line", "FN:Ana\nPHOTO:aaa", "FN:Ana"},
        {"lone CR ends lines too", "FN:Ana\rPHOTO:a\r b\rTEL:1\r", "FN:Ana\nTEL:1\n"},
        {"no final line end stays without", "FN:Ana\r\nTEL:1", "FN:Ana\nTEL:1"},
        {"empty", "", ""},
        {"ISO Latin-1 with CR line ends leaves as UTF-8 with LF", "FN:Jos\xe9\rNOTE:Ca\xf1on\r",
         "FN:Jos\xc3\xa9\nNOTE:Ca\xc3\xb1on\n"},
        {"UTF-8 stays as it is", "FN:Jos\xc3\xa9\n", "FN:Jos\xc3\xa9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stripHeavyVCardPhoto(c.in), c.out);
    }
}

} // namespace
} // namespace quillet::share
