#include "quillet/attachment_cache_file.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

using namespace std::string_literals;

TEST(AttachmentCacheFile, NamesByIdUnderscoreAndFileName) {
    EXPECT_EQ(attachmentCacheFileName("a1", "report.pdf"), "a1_report.pdf");
    EXPECT_EQ(attachmentCacheFileName("a1", "Laporan Mei 2026 (final).pdf"),
              "a1_Laporan Mei 2026 (final).pdf");
    EXPECT_EQ(attachmentCacheFileName("a1", "catatan–rapat ✓.txt"), "a1_catatan–rapat ✓.txt");
}

struct HostileName {
    std::string id;
    std::string fileName;
    std::string expected;
};

class AttachmentCacheFileHostile : public testing::TestWithParam<HostileName> {};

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
    EXPECT_EQ(path.lexically_normal().parent_path(), folder);
}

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
