/*
 * Puts files in a temporary folder and checks what FileHandoverReader makes of them: what take
 * returns, what it deletes and which names are in use afterwards. A hand-over starts at the path
 * given to the reader, passes through takenName, stays under keptName once taken and is removed by
 * settle. The clock is fixed at `now`, so an age comes from the written date and no test has to
 * wait for it.
 */
#include "platform/file_handover_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <quillet/ids.h>
#include <sys/stat.h>

using namespace quillet::app;

namespace {

// In seconds, and the zero point for the ages below: `now - 299` is a hand-over written 299 s ago,
// `now + 60` one dated a minute ahead.
constexpr quillet::Instant now = 1735752600;

// `items` goes in as raw JSON, so a case can pass an array or a bad payload where an object of
// base64 texts belongs.
QByteArray handoverJson(quillet::Instant writtenAt, const QByteArray& items) {
    return "{\"writtenAt\":\"" + QByteArray::fromStdString(quillet::QuilletIDs::utcNowISO(writtenAt)) +
           "\",\"items\":" + items + "}";
}

// `count` entries of no known type ("a0": "", "a1": "" ...), without their braces.
QByteArray manyEntries(int count) {
    QByteArray entries;
    // The comma goes before an entry, so the result has none at either end and a caller adds its
    // own after an earlier entry.
    for (int i = 0; i < count; ++i) entries += (i ? ",\"a" : "\"a") + QByteArray::number(i) + "\":\"\"";
    return entries;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// What is in the folder besides the folder itself.
QStringList entries(const QTemporaryDir& dir) {
    // Hidden also lists a leftover whose name starts with a dot. Pipes and dangling links need
    // QDir::System to be listed, so FileLimits asks about those paths directly.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(FileHandoverReader, ReadsAFreshHandoverAndKeepsItUntilSettled) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    // 299 s is accepted here and 301 s refused further down, so the age limit lies between them.
    // The empty text/csv payload is valid base64 for no bytes and must not fail the hand-over.
    writeFile(path, handoverJson(now - 299, R"({"text/vcard":"QkVHSU46VkNBUkQ=","text/csv":""})"));
    FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
    const auto handover = reader.take();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->items.value("text/vcard"), "BEGIN:VCARD");
    EXPECT_TRUE(handover->items.contains("text/csv"));
    EXPECT_EQ(dir.path() + "/", QFileInfo(path).absolutePath() + "/");
    // Taken, not gone: the next take gives it again.
    EXPECT_EQ(entries(dir), QStringList{FileHandoverReader::keptName});
    const auto again = reader.take();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->items, handover->items);

    reader.settle();
    EXPECT_EQ(entries(dir), QStringList{});
    EXPECT_FALSE(reader.take());
}

// The app stopped (quit, crash, kill) with a hand-over taken: the next run gives it again, also
// once it is far older than a new one may be, and only its settle removes it.
TEST(FileHandoverReader, ATakenHandoverOutlivesTheRunAndItsAge) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    writeFile(path, handoverJson(now - 5, R"({"text/vcard":"QQ=="})"));
    // This reader is a temporary, destroyed at the end of the statement, so its destructor must
    // leave the kept file in place.
    ASSERT_TRUE(FileHandoverReader(path, quillet::Clock::fixed(now, "UTC")).take());

    // By this clock the hand-over is 86405 s old, far too old for a new one; it is returned
    // because it is read from the kept name.
    FileHandoverReader nextRun(path, quillet::Clock::fixed(now + 86400, "UTC"));
    const auto handover = nextRun.take();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->items.value("text/vcard"), "A");
    nextRun.settle();
    EXPECT_EQ(entries(dir), QStringList{});
}

// A share saved while one is taken waits at its own name, whole, and is taken once the first is
// settled.
TEST(FileHandoverReader, AShareSavedWhileOneIsTakenWaitsItsTurn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    // Built before the file exists, so take has to look at the disk when it is called.
    FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
    writeFile(path, handoverJson(now, R"({"text/vcard":"QQ=="})"));
    ASSERT_TRUE(reader.take());
    const QByteArray second = handoverJson(now, R"({"text/csv":"Qg=="})");
    writeFile(path, second);

    // The kept hand-over goes before the one at `path`. Moving the second over it here would lose
    // the first share.
    const auto first = reader.take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->items.value("text/vcard"), "A");
    QFile waiting(path);
    ASSERT_TRUE(waiting.open(QIODevice::ReadOnly));
    EXPECT_EQ(waiting.readAll(), second);

    reader.settle();
    const auto next = reader.take();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->items.value("text/csv"), "B");
    EXPECT_EQ(entries(dir), QStringList{FileHandoverReader::keptName});
}

// The checks that guard a new hand-over guard one kept from before too, but its age: one that
// fails them is removed and the waiting share is taken in its place.
TEST(FileHandoverReader, AKeptHandoverIsCheckedAgainButForItsAge) {
    struct Case {
        const char* name;
        // Puts something under the kept name.
        std::function<void(const QString& kept, const QString& target)> plant;
        // True when take must return the planted vCard and leave the share at `path` waiting;
        // false when it must drop what was planted and take the CSV share.
        bool keptRead;
    };
    const Case cases[] = {
        {"an old one",
         [](const QString& kept, const QString&) {
             writeFile(kept, handoverJson(now - 100000, R"({"text/vcard":"QQ=="})"));
         },
         true},
        {"one dated ahead",
         [](const QString& kept, const QString&) {
             writeFile(kept, handoverJson(now + 100000, R"({"text/vcard":"QQ=="})"));
         },
         true},
        {"not of the shape", [](const QString& kept, const QString&) { writeFile(kept, "BEGIN:VCARD"); },
         false},
        {"a link",
         [](const QString& kept, const QString& target) {
             writeFile(target, handoverJson(now, R"({"text/vcard":"QQ=="})"));
             ASSERT_TRUE(QFile::link(target, kept));
         },
         false},
        {"a named pipe",
         [](const QString& kept, const QString&) {
             // Opening a pipe to read normally blocks until a writer opens it, so a reader that
             // did so would hang here.
             ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("handover.json");
        const QString target = dir.filePath("target.json");
        c.plant(dir.filePath(FileHandoverReader::keptName), target);
        writeFile(path, handoverJson(now, R"({"text/csv":"Qg=="})"));
        FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
        const auto handover = reader.take();
        ASSERT_TRUE(handover);
        EXPECT_EQ(handover->items.contains("text/vcard"), c.keptRead);
        EXPECT_EQ(handover->items.contains("text/csv"), !c.keptRead);
        // Still at `path` when the kept one was read; otherwise it has moved to the kept name.
        EXPECT_EQ(QFile::exists(path), c.keptRead);
        // A link goes, what it points to stays.
        EXPECT_FALSE(QFileInfo(dir.filePath(FileHandoverReader::keptName)).isSymLink());
        // Made a QByteArray because == on two `const char*` compares addresses, not text.
        EXPECT_EQ(QFile::exists(target), QByteArray(c.name) == "a link");
    }
}

// A run that ended while it moved a hand-over aside left it under the taken name: the next take
// reads it as the new one it was, age and all.
TEST(FileHandoverReader, AHandoverLeftHalfTakenIsReadAsNew) {
    const struct {
        const char* name;
        double age;
        bool read;
    } cases[] = {{"in time", 10, true}, {"too old", 301, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeFile(dir.filePath(FileHandoverReader::takenName),
                  handoverJson(now - c.age, R"({"text/vcard":"QQ=="})"));
        FileHandoverReader reader(dir.filePath("handover.json"), quillet::Clock::fixed(now, "UTC"));
        EXPECT_EQ(reader.take().has_value(), c.read);
        // takenName may remain in neither case: a hand-over in time moves on to keptName, one too
        // old is deleted.
        EXPECT_EQ(entries(dir), c.read ? QStringList{FileHandoverReader::keptName} : QStringList{});
    }
}

TEST(FileHandoverReader, IgnoresAndDeletesUnusableFiles) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The two long cases are well-formed and their values valid, so the number of values is what
    // must stop them. `many values beside` has its 100001 zeros outside `items`, so the bound has
    // to cover those too.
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
        EXPECT_EQ(entries(dir), QStringList{});
    }
}

// What else a hand-over may hold beside its payloads, within the bound, is passed over.
TEST(FileHandoverReader, ReadsPastUnknownNamesWithinTheBound) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    // `writtenAt` comes after an unknown name with nested values, so the reader has to skip a
    // whole array and its object to reach it.
    writeFile(path, R"({"version":[1,{"a":null}],"writtenAt":")" +
                        QByteArray::fromStdString(quillet::QuilletIDs::utcNowISO(now)) +
                        R"(","items":{"text/vcard":"QQ==",)" + manyEntries(20) + "}}");
    FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
    const auto handover = reader.take();
    ASSERT_TRUE(handover);
    EXPECT_EQ(handover->items.value("text/vcard"), "A");
    // The vCard and the 20 made-up entries: types the reader does not know stay in `items`.
    EXPECT_EQ(handover->items.size(), 21);
}

TEST(FileHandoverReader, FileLimits) {
    QTemporaryDir dir;
    const QString path = dir.filePath("handover.json");
    // One reader serves all the blocks below, so each must leave no kept hand-over behind, or the
    // next take would return it.
    FileHandoverReader reader(path, quillet::Clock::fixed(now, "UTC"));
    {
        SCOPED_TRACE("60 s ahead is still fine");
        writeFile(path, handoverJson(now + 60, R"({"text/csv":"YQ=="})"));
        EXPECT_TRUE(reader.take());
        // Without this the kept hand-over would answer the next take, and the size limit would not
        // be tested.
        reader.settle();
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
        // QFile::exists follows a link and is false for a dangling one even while the link is
        // there; isSymLink asks about the link itself.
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
    // The path runs through the link into `elsewhere`, where a fresh and valid hand-over lies, so
    // the link is the one reason to refuse it.
    FileHandoverReader reader(dir.filePath("quillet/handover.json"), quillet::Clock::fixed(now, "UTC"));
    EXPECT_FALSE(reader.take());
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"handover.json"});
}
