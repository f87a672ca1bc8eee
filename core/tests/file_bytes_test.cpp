/*
 * Writes, overwrites and reads back a file in a fresh temporary folder, then checks that a failed
 * write leaves no stray file.
 */
#include "file_bytes.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

namespace fs = std::filesystem;

TEST(FileBytes, AtomicWriteReplacesWholeFilesAndLeavesNothingBehindOnFailure) {
    std::string pattern = (fs::path(::testing::TempDir()) / "quillet-bytes-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path file = folder / "a_b.txt";

    // The explicit length keeps the zero byte, which would otherwise end the text at "one".
    ASSERT_TRUE(writeFileAtomically(file, std::string("one\0two", 7)));
    EXPECT_EQ(readFileBytes(file), std::string("one\0two", 7));
    ASSERT_TRUE(writeFileAtomically(file, ""));
    EXPECT_EQ(readFileBytes(file), "");

    EXPECT_FALSE(writeFileAtomically(folder / "missing" / "x", "data"));
    EXPECT_FALSE(readFileBytes(folder / "missing" / "x"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u);
    fs::remove_all(folder);
}

} // namespace
} // namespace quillet
