#include "platform/file_handover_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <quillet/ids.h>
#include <sys/stat.h>

using namespace quillet::app;

namespace {

constexpr quillet::Instant now = 1735752600;

QByteArray handoverJson(quillet::Instant writtenAt, const QByteArray& items) {
    return "{\"writtenAt\":\"" + QByteArray::fromStdString(quillet::QuilletIDs::utcNowISO(writtenAt)) +
           "\",\"items\":" + items + "}";
}

// `count` entries of no known type ("a0": "", "a1": "" ...), without their braces.
QByteArray manyEntries(int count) {
    QByteArray entries;
    for (int i = 0; i < count; ++i) entries += (i ? ",\"a" : "\"a") + QByteArray::number(i) + "\":\"\"";
    return entries;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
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
    const auto handover = reader.take();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->items.value("text/vcard"), "BEGIN:VCARD");
    EXPECT_TRUE(handover->items.contains("text/csv"));
    // Taken: nothing is left in the folder, and nothing is read twice.
    EXPECT_EQ(dir.path() + "/", QFileInfo(path).absolutePath() + "/");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_FALSE(reader.take());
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
        {"payload an object", handoverJson(now, R"({"text/vcard":{"a":"QQ=="}})")},
        {"many entries", handoverJson(now, "{" + manyEntries(100000) + "}")},
        {"many values beside", R"({"writtenAt":")" + QByteArray::fromStdString(quillet::QuilletIDs::utcNowISO(now)) +
                                   R"(","items":{},"x":[)" + QByteArray("0,").repeated(100000) + "0]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("handover.json");
        writeFile(path, c.bytes);
        FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
        EXPECT_FALSE(reader.take());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }
}

// What else a hand-over may hold beside its payloads, within the bound, is passed over.
TEST(FileHandoverReader, ReadsPastUnknownNamesWithinTheBound) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    writeFile(path, R"({"version":[1,{"a":null}],"writtenAt":")" +
                        QByteArray::fromStdString(quillet::QuilletIDs::utcNowISO(now)) +
                        R"(","items":{"text/vcard":"QQ==",)" + manyEntries(20) + "}}");
    FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
    const auto handover = reader.take();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->items.value("text/vcard"), "A");
    EXPECT_EQ(handover->items.size(), 21);
}

TEST(FileHandoverReader, FileLimits) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
    {
        SCOPED_TRACE("60 s ahead is still fine");
        writeFile(path, handoverJson(now + 60, R"({"text/csv":"YQ=="})"));
        EXPECT_TRUE(reader.take());
    }
    {
        SCOPED_TRACE("over 64 MiB");
        writeFile(path, handoverJson(now, R"({"text/csv":"YQ=="})"));
        QFile file(path);
        ASSERT_TRUE(file.resize(FileHandoverReader::maxBytes + 1)); // sparse
        EXPECT_FALSE(reader.take());
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        SCOPED_TRACE("a symlink is removed, its target kept");
        const QString target = dir.filePath("target.json");
        writeFile(target, handoverJson(now, R"({"text/csv":"YQ=="})"));
        ASSERT_TRUE(QFile::link(target, path));
        EXPECT_FALSE(reader.take());
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(QFile::exists(target));
    }
    {
        SCOPED_TRACE("a dangling symlink is removed too");
        ASSERT_TRUE(QFile::link(dir.filePath("nowhere.json"), path));
        EXPECT_FALSE(reader.take());
        EXPECT_FALSE(QFileInfo(path).isSymLink());
    }
    {
        SCOPED_TRACE("a named pipe is removed without waiting for a writer");
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        EXPECT_FALSE(reader.take());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(reader.take()); // nothing there
}

// A planted link in place of the folder is never read through: what it points to stays as it is.
TEST(FileHandoverReader, AFolderThatIsALinkIsLeftAlone) {
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("elsewhere");
    QDir().mkpath(elsewhere);
    writeFile(elsewhere + "/handover.json", handoverJson(now, R"({"text/csv":"YQ=="})"));
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath("quillet")));
    FileHandoverReader reader(dir.filePath("quillet/handover.json"), quillet::Clock::fixed(now, "UTC"));
    EXPECT_FALSE(reader.take());
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"handover.json"});
}
