/*
 * Checks how a handover file is read: a fresh, well-formed file yields its decoded items, while a
 * stale, malformed, oversized or symlinked one yields nothing and is deleted. Each test writes a
 * file into a temporary directory and reads it with a reader whose clock is fixed, so its age
 * depends only on the written time. A good file stays in place until clear() is called.
 */
#include "platform/file_handover_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <quillet/ids.h>

using namespace quillet::app;

namespace {

constexpr quillet::Instant now = 1735752600;

// The items are pasted in as raw JSON, so a case can pass an array or a bad payload and still have
// a valid date beside it.
QByteArray handoverJson(quillet::Instant writtenAt, const QByteArray& items) {
    return "{\"writtenAt\":\"" + QByteArray::fromStdString(quillet::QuilletIDs::utcNowISO(writtenAt)) +
           "\",\"items\":" + items + "}";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT_TRUE ends only this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

TEST(FileHandoverReader, ReadsAFreshHandover) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    writeFile(path, handoverJson(now - 299, R"({"text/vcard":"QkVHSU46VkNBUkQ=","text/csv":""})"));
    FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
    const auto handover = reader.read();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->items.value("text/vcard"), "BEGIN:VCARD");
    EXPECT_TRUE(handover->items.contains("text/csv"));
    EXPECT_TRUE(QFile::exists(path)); // read leaves it; the caller clears it
    reader.clear();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(reader.read());
}

TEST(FileHandoverReader, IgnoresAndDeletesUnusableFiles) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"301 s old", handoverJson(now - 301, R"({"text/vcard":"QQ=="})")},
        {"61 s ahead", handoverJson(now + 61, R"({"text/vcard":"QQ=="})")},
        {"not JSON", "BEGIN:VCARD"},
        {"no date", R"({"items":{"text/vcard":"QQ=="}})"},
        {"unreadable date", R"({"writtenAt":"yesterday","items":{}})"},
        {"items not an object", handoverJson(now, R"(["QQ=="])")},
        {"payload not base64", handoverJson(now, R"({"text/vcard":"!!!!"})")},
        {"payload not text", handoverJson(now, R"({"text/vcard":5})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory per case keeps a file that one case failed to delete from reaching the
        // next.
        QTemporaryDir dir;
        const QString path = dir.filePath("handover.json");
        writeFile(path, c.bytes);
        FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
        EXPECT_FALSE(reader.read());
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(FileHandoverReader, FileLimits) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    // One reader serves all the blocks below, so read() has to look at the path anew on each call.
    FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
    {
        SCOPED_TRACE("60 s ahead is still fine");
        writeFile(path, handoverJson(now + 60, R"({"text/csv":"YQ=="})"));
        EXPECT_TRUE(reader.read());
    }
    {
        SCOPED_TRACE("over 64 MiB");
        writeFile(path, handoverJson(now, R"({"text/csv":"YQ=="})"));
        QFile file(path);
        ASSERT_TRUE(file.resize(FileHandoverReader::maxBytes + 1)); // sparse
        EXPECT_FALSE(reader.read());
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        SCOPED_TRACE("a symlink is removed, its target kept");
        const QString target = dir.filePath("target.json");
        writeFile(target, handoverJson(now, R"({"text/csv":"YQ=="})"));
        // QFile::link() does not overwrite, so this needs the path freed by the deletion in the
        // block above.
        ASSERT_TRUE(QFile::link(target, path));
        EXPECT_FALSE(reader.read());
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(QFile::exists(target));
    }
    {
        SCOPED_TRACE("a dangling symlink is removed too");
        ASSERT_TRUE(QFile::link(dir.filePath("nowhere.json"), path));
        EXPECT_FALSE(reader.read());
        // isSymLink() looks at the link itself; QFile::exists() follows it and would be false here
        // even with the link still in place.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
    }
    EXPECT_FALSE(reader.read()); // nothing there
}
