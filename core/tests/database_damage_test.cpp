// A database file with damaged pages (a disk fault, a copy taken between writes): found at open,
// by any later statement or by the check over a connection of its own, and never written again.
#include "quillet/database.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/database_error_of.h"
#include "support/damaged_pages.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using testing::damagePagesOf;
using testing::fileBytes;
using ::testing::HasSubstr;
using testing::TempDir;
using testing::databaseErrorOf;

// A database file whose table `notes` spans a few dozen pages; closed, so the file holds it all.
void writeNotes(const std::string& path) {
    QuilletDatabase db(path);
    db.execScript("CREATE TABLE notes (body TEXT NOT NULL)");
    db.inTransaction([&] {
        for (int i = 0; i < 200; ++i)
            db.execute("INSERT INTO notes VALUES (?)", {std::string(600, char('a' + i % 26))});
    });
}

// Damage met by a statement while the connection is open: that statement and every later one fail
// as damaged, the listener hears of it once, and closing leaves the file and its write-ahead log
// with the bytes they had: what was committed before stays in the log, nothing is checkpointed
// into the file or analyzed at close.
TEST(QuilletDatabaseDamage, StatementThatMeetsDamageStopsEveryWriteAndCloseLeavesTheFiles) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    writeNotes(path);
    ASSERT_GT(damagePagesOf(path, "notes"), 1);

    std::string dbBytes, walBytes;
    {
        QuilletDatabase db(path);
        std::vector<std::string> heard;
        db.setDamageListener([&](const std::string& message) { heard.push_back(message); });
        db.inTransaction([&] {
            db.execScript("CREATE TABLE kept (v TEXT)");
            db.execute("INSERT INTO kept VALUES ('written before the damage was found')");
        });
        dbBytes = fileBytes(path);
        walBytes = fileBytes(path + "-wal");
        ASSERT_FALSE(walBytes.empty());
        EXPECT_FALSE(db.isDamaged());

        const QuilletDatabaseError found = databaseErrorOf([&] { db.query("SELECT COUNT(*) FROM notes"); });
        EXPECT_TRUE(found.fileDamaged());
        EXPECT_THAT(found.message(), HasSubstr("malformed"));
        EXPECT_TRUE(db.isDamaged());
        EXPECT_EQ(db.damageMessage(), "database disk image is malformed");
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0], db.damageMessage());

        const struct {
            const char* name;
            std::function<void()> call;
        } later[] = {
            {"insert", [&] { db.execute("INSERT INTO kept VALUES ('after')"); }},
            {"read of a sound table", [&] { db.query("SELECT v FROM kept"); }},
            {"script", [&] { db.execScript("CREATE TABLE other (v); INSERT INTO other VALUES (1);"); }},
            {"transaction", [&] { db.inTransaction([&] { ADD_FAILURE() << "the body ran"; }); }},
        };
        for (const auto& c : later) {
            SCOPED_TRACE(c.name);
            const QuilletDatabaseError refused = databaseErrorOf(c.call);
            EXPECT_TRUE(refused.fileDamaged());
            EXPECT_EQ(refused.message(), db.damageMessage());
        }
        EXPECT_EQ(db.deviceId(), "");
        EXPECT_EQ(heard.size(), 1u);
    }
    // Compared whole, not printed: the files are binary.
    EXPECT_TRUE(fileBytes(path) == dbBytes);
    EXPECT_TRUE(fileBytes(path + "-wal") == walBytes);
}

// A file that is damaged where the open itself reads (its first page, or no database at all) fails
// to open as damaged and is left as it was.
TEST(QuilletDatabaseDamage, FileDamagedWhereTheOpenReadsFailsToOpenAndIsLeftAsItWas) {
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"not a database", [](const std::string& path) { std::ofstream(path) << std::string(8192, 'x'); }},
        {"schema pages damaged",
         [](const std::string& path) {
             writeNotes(path);
             ASSERT_GT(damagePagesOf(path, "sqlite_schema"), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "quillet.db").string();
        c.make(path);
        const std::string before = fileBytes(path);
        const QuilletDatabaseError error = databaseErrorOf([&] { QuilletDatabase db(path); });
        EXPECT_TRUE(error.fileDamaged()) << error.what();
        EXPECT_TRUE(fileBytes(path) == before);
        EXPECT_TRUE(fileBytes(path + "-wal").empty());
    }
}

// Other failures are not damage.
TEST(QuilletDatabaseDamage, OtherFailuresAreNotDamage) {
    QuilletDatabase db(":memory:");
    EXPECT_FALSE(databaseErrorOf([&] { db.query("SELECT * FROM missing_table"); }).fileDamaged());
    EXPECT_FALSE(
        databaseErrorOf([&] { db.execute("INSERT INTO categories (id) VALUES ('x')"); }).fileDamaged());
    EXPECT_FALSE(db.isDamaged());
    db.execute("CREATE TABLE still_written (v)");
}

// The check reads every page, also those no statement has read, over a read-only connection of
// its own: damage is found while the app's connection stays open and sound, and nothing is written.
TEST(QuilletDatabaseDamage, FindDamageReadsEveryPageAndWritesNothing) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    writeNotes(path);
    QuilletDatabase db(path);
    EXPECT_EQ(QuilletDatabase::findDamage(path), std::nullopt);

    ASSERT_GT(damagePagesOf(path, "notes"), 1);
    const std::string before = fileBytes(path);
    const std::optional<std::string> damage = QuilletDatabase::findDamage(path);
    ASSERT_TRUE(damage);
    EXPECT_THAT(*damage, HasSubstr("malformed"));
    EXPECT_FALSE(db.isDamaged());
    EXPECT_TRUE(fileBytes(path) == before);

    db.markDamaged(*damage);
    EXPECT_TRUE(databaseErrorOf([&] { db.execute("CREATE TABLE t (v)"); }).fileDamaged());
    db.close();
    EXPECT_TRUE(fileBytes(path) == before);
}

} // namespace
} // namespace quillet
