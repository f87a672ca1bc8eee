/*
 * Checks how a cache file name is built from an attachment's id and file name, and the path made
 * from it. The first tests cover plain names and the length limit; the parameterized one feeds
 * separators, control characters, dots and malformed bytes, and expects a single path component
 * inside the folder.
 */
#include "quillet/attachment_cache_file.h"

#include <gtest/gtest.h>

#include <string>

#include "quillet/text.h"

namespace quillet {
namespace {

using namespace std::string_literals;

TEST(AttachmentCacheFile, NamesByIdUnderscoreAndFileName) {
    EXPECT_EQ(attachmentCacheFileName("a1", "report.pdf"), "a1_report.pdf");
    EXPECT_EQ(attachmentCacheFileName("a1", "Laporan Mei 2026 (final).pdf"),
              "a1_Laporan Mei 2026 (final).pdf");
    EXPECT_EQ(attachmentCacheFileName("a1", "catatan–rapat ✓.txt"), "a1_catatan–rapat ✓.txt");
}

TEST(AttachmentCacheFile, LongNamesAreCutToFitKeepingIdAndExtension) {
    const std::string cjk = "\xE6\x96\x87"; // three bytes
    std::string longCjk;
    // Ends at exactly 3996 bytes, 1332 whole characters, so the input itself splits none.
    while (longCjk.size() < 3996)
        longCjk += cjk;
    // start and end are what the shortened name must begin and end with. In the last case the id
    // alone fills the name, so the extension is lost as well.
    struct Case {
        std::string id, fileName, start, end;
    } cases[] = {
        {"a1", longCjk + ".pdf", "a1_" + cjk, cjk + ".pdf"},
        {"a1", std::string(4000, 'x'), "a1_x", "x"},
        // An "extension" too long to be one goes with the rest.
        {"a1", std::string(300, 'x') + "." + std::string(40, 'y'), "a1_x", "x"},
        {std::string(300, 'i'), "f.pdf", "iii", "i"},
    };
    for (const auto& c : cases) {
        const std::string name = attachmentCacheFileName(c.id, c.fileName);
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), maxAttachmentCacheFileNameBytes);
        // A cut that keeps characters whole may fall up to three bytes short of the limit, as a
        // UTF-8 character has at most four. Anything shorter would waste room.
        EXPECT_GT(name.size(), maxAttachmentCacheFileNameBytes - 4);
        // Searching backwards from position 0 can match only at the start.
        EXPECT_EQ(name.rfind(c.start, 0), 0u);
        EXPECT_TRUE(name.ends_with(c.end));
        // Fails if the cut splits one of the three-byte characters.
        EXPECT_TRUE(text::isValidUtf8(name));
    }
    // Names that fit are left alone.
    const std::string fits = std::string(200, 'x') + ".pdf";
    EXPECT_EQ(attachmentCacheFileName("a1", fits), "a1_" + fits);
}

struct HostileName {
    std::string id;
    std::string fileName;
    std::string expected;
};

class AttachmentCacheFileHostile : public testing::TestWithParam<HostileName> {};

// Each case checks the exact name, then the properties that must hold whatever the spelling, and
// last the full path.
TEST_P(AttachmentCacheFileHostile, StaysOneComponentInsideTheFolder) {
    const auto& p = GetParam();
    const std::string name = attachmentCacheFileName(p.id, p.fileName);
    EXPECT_EQ(name, p.expected);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find('\\'), std::string::npos);
    EXPECT_EQ(name.find('\0'), std::string::npos);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");

    const std::filesystem::path folder = "/var/cache/quillet/attachments_cache";
    const auto path = attachmentCachePath(folder, p.id, p.fileName);
    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_EQ(path.filename().string(), name);
    // Normalizing resolves a component that is exactly "..", which would change the parent;
    // "a1_.." is an ordinary name and stays.
    EXPECT_EQ(path.lexically_normal().parent_path(), folder);
}

// Separators and control characters each become one underscore, while dots stay: "/abs" under the
// id "../x" gives ".._x__abs", one underscore being the joint. The s suffix keeps the text after
// the embedded NUL. U+0085 is two bytes but one character, hence one underscore; the invalid byte
// turns into U+FFFD.
INSTANTIATE_TEST_SUITE_P(Names, AttachmentCacheFileHostile,
                         testing::Values(HostileName{"a1", "../../etc/passwd", "a1_.._.._etc_passwd"},
                                         HostileName{"a1", "..", "a1_.."}, HostileName{"", "..", "_.."},
                                         HostileName{"..", "", ".._"},
                                         HostileName{"../x", "/abs", ".._x__abs"},
                                         HostileName{"a1", "..\\..\\win.ini", "a1_.._.._win.ini"},
                                         HostileName{"a1", "evil\0/../x"s, "a1_evil__.._x"},
                                         HostileName{"a1", "line\nbreak\ttab\x7f", "a1_line_break_tab_"},
                                         HostileName{"a1", "c1\xc2\x85.txt", "a1_c1_.txt"},
                                         HostileName{"a1", "bad\xff.txt", "a1_bad\xef\xbf\xbd.txt"}));

} // namespace
} // namespace quillet
