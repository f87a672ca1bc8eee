/*
 * Exercises a SQLite-backed database class over real connections: opening and seeding, statements
 * and binding, closing, nested transactions, threads sharing one object, and recovery after a
 * writer process is killed. In-memory databases serve where one connection is enough; a file in a
 * temporary directory serves where a reopening, a second connection or another process must see
 * the data. Settings and results are largely read back as SQL through textOf and countOf, while
 * databaseErrorOf captures errors so that kind and message can be compared. The crash test forks a
 * writer and follows its progress through the plain SQLite API, keeping the parent free of open
 * connections at each fork.
 */
#include "quillet/database.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/database_error_of.h"
#include "support/full_disk_guard.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using testing::databaseErrorOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using testing::FullDiskGuard;
using ::testing::StartsWith;
using testing::TempDir;

// Reads whichever entry comes first in the row's unordered column map, so the SQL must select a
// single column. The marker text keeps a missing row apart from an empty string.
std::string textOf(QuilletDatabase& db, const std::string& sql) {
    const auto row = db.queryOne(sql);
    return row ? row->stringOrEmpty(row->values.begin()->first) : "<no row>";
}

// Has the same one-column rule as textOf. A missing row gives -1, which no COUNT(*) can return.
std::int64_t countOf(QuilletDatabase& db, const std::string& sql) {
    const auto row = db.queryOne(sql);
    return row ? row->intOrZero(row->values.begin()->first) : -1;
}

TEST(QuilletDatabaseOpen, FileInMissingDirectoryChainIsCreatedInWalMode) {
    TempDir dir;
    // Two directory levels are missing, so creating only the direct parent would not be enough.
    const auto path = dir / "a" / "b" / "quillet.db";
    QuilletDatabase db(path.string());

    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(textOf(db, "PRAGMA journal_mode"), "wal");
    // The journal mode is stored in the file, but this setting and the two below belong to the
    // connection and have to be applied at each opening.
    EXPECT_EQ(countOf(db, "PRAGMA synchronous"), 1); // NORMAL
    EXPECT_EQ(countOf(db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(countOf(db, "PRAGMA busy_timeout"), 5000);
}

TEST(QuilletDatabaseOpen, MemoryDatabaseSkipsWalButIsBuiltAndSeededAfresh) {
    // Every ":memory:" connection has a database of its own, so the two are seeded separately and
    // must not end up with the same device id.
    QuilletDatabase first(":memory:");
    QuilletDatabase second(":memory:");

    EXPECT_EQ(textOf(first, "PRAGMA journal_mode"), "memory");
    EXPECT_EQ(countOf(first, "PRAGMA synchronous"), 2); // SQLite's default FULL
    EXPECT_EQ(countOf(first, "PRAGMA foreign_keys"), 1);
    // The test inserts no categories; all six come from opening the database.
    EXPECT_EQ(countOf(first, "SELECT COUNT(*) FROM categories"), 6);
    EXPECT_FALSE(first.deviceId().empty());
    EXPECT_NE(first.deviceId(), second.deviceId());
}

TEST(QuilletDatabaseOpen, ReopeningKeepsTheDeviceId) {
    TempDir dir;
    const auto path = (dir / "quillet.db").string();
    std::string deviceId;
    {
        // The inner scope closes this connection first, so the id seen after reopening can only
        // come from the file.
        QuilletDatabase db(path);
        deviceId = db.deviceId();
    }
    QuilletDatabase reopened(path);
    EXPECT_EQ(reopened.deviceId(), deviceId);
    // 36 characters is the length of a UUID written with hyphens: 32 hex digits and 4 hyphens.
    EXPECT_EQ(deviceId.size(), 36u);
}

TEST(QuilletDatabaseOpen, UncreatableDirectoryThrowsTheFileSystemError) {
    TempDir dir;
    // A regular file stands where a directory is needed, so creating "sub" fails before SQLite is
    // asked to open anything. That is why the expected type is the file system's exception and not
    // QuilletDatabaseError.
    std::ofstream(dir / "plain-file") << "x";
    EXPECT_THROW(QuilletDatabase((dir / "plain-file" / "sub" / "quillet.db").string()),
                 std::filesystem::filesystem_error);
}

TEST(QuilletDatabaseOpen, UnopenableFileThrowsADatabaseErrorAndLeavesNoConnection) {
    TempDir dir;
    // A directory takes the database's own name. Its parent exists, so directory creation succeeds
    // and it is SQLite's open that fails.
    std::filesystem::create_directories(dir / "quillet.db");
    const auto error = databaseErrorOf([&] { QuilletDatabase db((dir / "quillet.db").string()); });
    EXPECT_THAT(error.what(), StartsWith("SQLite "));
    // Guards against reporting every failed opening as a full disk.
    EXPECT_FALSE(error.diskFull());
}

// With no room left to write, a file cannot be opened: SQLite can write neither a new file's first
// page nor the write-ahead log and shared memory beside a file that is there. The error says the
// disk is full rather than only "disk I/O error".
TEST(QuilletDatabaseOpen, NoRoomToWriteGivesADiskFullError) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file that is there" : "a new file");
        TempDir dir;
        const std::string path = (dir / "quillet.db").string();
        // Builds the complete file while there is still room; the temporary object is closed
        // before the guard below starts.
        if (existing) QuilletDatabase{path}.close();
        // Declared outside the guarded block so that the error outlives the guard, and optional so
        // that an opening which wrongly succeeds fails the assertion.
        std::optional<QuilletDatabaseError> error;
        {
            const FullDiskGuard full;
            try {
                QuilletDatabase db(path);
            } catch (const QuilletDatabaseError& thrown) {
                error.emplace(thrown);
            }
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->diskFull()) << error->what();
        EXPECT_FALSE(error->fileDamaged());
        // Once there is room again, the file opens as it was.
        QuilletDatabase db(path);
        EXPECT_FALSE(db.deviceId().empty());
    }
}

TEST(QuilletDatabaseStatements, PrepareFailuresCarryTheSqlText) {
    QuilletDatabase db(":memory:");
    struct Case {
        std::string sql;
        std::string messageEnd;
    };
    // For empty text or a lone comment SQLite reports success but hands back no statement, so in
    // the first two cases the error has to be raised without an SQLite error code behind it.
    for (const Case& c :
         std::vector<Case>{{"", " | SQL: "},
                           {"-- only a comment", " | SQL: -- only a comment"},
                           {"SELEC 1", " | SQL: SELEC 1"},
                           {"SELECT * FROM missing_table", " | SQL: SELECT * FROM missing_table"}}) {
        SCOPED_TRACE(c.sql);
        const auto fromQuery = databaseErrorOf([&] { db.query(c.sql); });
        EXPECT_EQ(fromQuery.kind(), QuilletDatabaseError::Kind::prepareFailed);
        // "gagal" is Indonesian for "failed". The wording is compared literally here and in later
        // tests, so changing a prefix breaks them.
        EXPECT_THAT(fromQuery.what(), StartsWith("SQLite prepare gagal: "));
        EXPECT_THAT(fromQuery.what(), EndsWith(c.messageEnd));
        const auto fromExecute = databaseErrorOf([&] { db.execute(c.sql); });
        EXPECT_EQ(fromExecute.kind(), QuilletDatabaseError::Kind::prepareFailed);
    }
    EXPECT_THAT(databaseErrorOf([&] { db.query("SELECT * FROM missing_table"); }).what(),
                HasSubstr("no such table: missing_table"));
}

TEST(QuilletDatabaseStatements, ExecuteRunsOnlyTheFirstStatement) {
    QuilletDatabase db(":memory:");
    // execScript runs the whole script, unlike execute: the table starts with one row, execute
    // adds the second, and its trailing DELETE must not run, which leaves 2.
    db.execScript("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);");
    db.execute("INSERT INTO t VALUES (2); DELETE FROM t;");
    EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM t"), 2);
    // The query counterpart ignores the trailing statement as well.
    EXPECT_EQ(db.query("SELECT v FROM t ORDER BY v; DELETE FROM t;").size(), 2u);
    EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM t"), 2);
}

TEST(QuilletDatabaseStatements, ScriptErrorsKeepEarlierStatements) {
    QuilletDatabase db(":memory:");
    // A script is not wrapped in a transaction: the CREATE TABLE before the failing INSERT stays.
    // The count below is therefore 0; had the table been undone, countOf would throw.
    const auto error =
        databaseErrorOf([&] { db.execScript("CREATE TABLE t (v); INSERT INTO nope VALUES (1);"); });
    EXPECT_EQ(error.kind(), QuilletDatabaseError::Kind::executeFailed);
    EXPECT_STREQ(error.what(), "SQLite execute gagal: no such table: nope");
    EXPECT_EQ(countOf(db, "SELECT COUNT(*) FROM t"), 0);
}

TEST(QuilletDatabaseStatements, ColumnsConvertByStorageClass) {
    QuilletDatabase db(":memory:");
    // Nine columns give eight map entries because the two named "dup" share a key and the later
    // value, 2, wins.
    const auto row =
        db.queryOne("SELECT 7 AS i, 2.5 AS d, 'x' AS t, NULL AS n, x'00ff' AS b, "
                    "CAST('abc' || char(0) || 'def' AS TEXT) AS nul, CAST(x'61ff62' AS TEXT) AS bad, "
                    "1 AS dup, 2 AS dup");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->values.at("i"), SQLValue(7));
    EXPECT_EQ(row->values.at("d"), SQLValue(2.5));
    EXPECT_EQ(row->values.at("t"), SQLValue("x"));
    EXPECT_EQ(row->values.at("n"), SQLValue());
    // A blob has no counterpart here and reads as the same empty value as NULL.
    EXPECT_EQ(row->values.at("b"), SQLValue());
    // Text ends at its first NUL character, so "def" is lost.
    EXPECT_EQ(row->values.at("nul"), SQLValue("abc"));
    // The invalid byte ff between "a" and "b" becomes U+FFFD, which is EF BF BD in UTF-8. The
    // literal is split because a "b" straight after \xBD would be read as another hex digit.
    EXPECT_EQ(row->values.at("bad"), SQLValue("a\xEF\xBF\xBD"
                                              "b"));
    EXPECT_EQ(row->values.at("dup"), SQLValue(2));
    EXPECT_EQ(row->values.size(), 8u);
}

TEST(QuilletDatabaseStatements, ParametersBindPositionally) {
    QuilletDatabase db(":memory:");
    db.execScript("CREATE TABLE t (a, b, c, d, e)");
    // The sixth parameter has no placeholder; e has no parameter and stays NULL.
    db.execute("INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?)",
               {SQLValue(std::int64_t{-9007199254740993}), SQLValue(0.1), SQLValue(std::string("ab\0cd", 5)),
                SQLValue(), SQLValue("extra")});
    const auto row = db.queryOne("SELECT a, b, c, d, e, typeof(d) AS td FROM t");
    ASSERT_TRUE(row);
    // The magnitude is 2^53 + 1, which a double cannot hold; a detour through floating point would
    // come back as a different number.
    EXPECT_EQ(row->values.at("a"), SQLValue(std::int64_t{-9007199254740993}));
    EXPECT_EQ(row->values.at("b"), SQLValue(0.1));
    EXPECT_EQ(row->values.at("c"), SQLValue("ab"));
    // typeof tells a real SQL NULL from a blob, since both read back as an empty SQLValue.
    EXPECT_EQ(row->values.at("td"), SQLValue("null"));
    EXPECT_EQ(row->values.at("e"), SQLValue());

    // Comparing with "ab" finds the row, so the five-byte text was already cut at its NUL when
    // stored, not just when read.
    EXPECT_EQ(db.query("SELECT a FROM t WHERE c = ?", {"ab"}).size(), 1u);
    EXPECT_FALSE(db.queryOne("SELECT a FROM t WHERE c = ?", {"zz"}));
}

TEST(QuilletDatabaseStatements, StepFailuresCarrySqliteMessage) {
    QuilletDatabase db(":memory:");
    // The items table and its status constraint come from the schema built at opening. Only the
    // start of the message is compared because SQLite appends details of the constraint.
    const auto check = databaseErrorOf([&] {
        db.execute("INSERT INTO items (id, title, status, created_at, updated_at) VALUES ('i', 't', 'later', "
                   "'x', 'x')");
    });
    EXPECT_EQ(check.kind(), QuilletDatabaseError::Kind::executeFailed);
    EXPECT_THAT(check.what(), StartsWith("SQLite execute gagal: CHECK constraint failed"));

    const auto foreignKey = databaseErrorOf([&] {
        db.execute(
            "INSERT INTO subtasks (id, item_id, title, updated_at) VALUES ('s', 'no-such-item', 't', 'x')");
    });
    EXPECT_STREQ(foreignKey.what(), "SQLite execute gagal: FOREIGN KEY constraint failed");
}

TEST(QuilletDatabaseClose, ClosedDatabaseRefusesEverything) {
    QuilletDatabase db(":memory:");
    db.close();
    // Closing twice must be harmless.
    db.close();
    // Each entry point has to check for closure itself; inTransaction must refuse even with an
    // empty body.
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { db.execScript("SELECT 1"); }, [&] { db.query("SELECT 1"); },
                                            [&] { db.queryOne("SELECT 1"); }, [&] { db.execute("SELECT 1"); },
                                            [&] { db.inTransaction([] {}); }}) {
        const auto error = databaseErrorOf(call);
        EXPECT_EQ(error.kind(), QuilletDatabaseError::Kind::executeFailed);
        EXPECT_STREQ(error.what(), "SQLite execute gagal: Database closed");
    }
    // The plain accessors do not throw after closing: the id turns empty and the path stays known.
    EXPECT_EQ(db.deviceId(), "");
    EXPECT_EQ(db.path(), ":memory:");
}

TEST(QuilletDatabaseClose, DeviceIdIsEmptyWithoutTheSyncStateRow) {
    QuilletDatabase db(":memory:");
    // The row goes away after opening, so the empty result shows that the id is looked up on
    // request and not remembered from the opening.
    db.execute("DELETE FROM sync_state");
    EXPECT_EQ(db.deviceId(), "");
}

// --- Transactions --------------------------------------------------------------------------------

class QuilletDatabaseTransactions : public ::testing::Test {
protected:
    // A file is needed because a second connection could not see into a ":memory:" database. The
    // table is created outside any transaction, so a rollback in a test cannot remove it.
    void SetUp() override {
        db = std::make_unique<QuilletDatabase>(path);
        db->execScript("CREATE TABLE t (v INTEGER NOT NULL)");
    }

    // What another connection sees: only committed rows.
    std::vector<std::int64_t> committedValues() {
        QuilletDatabase other(path);
        std::vector<std::int64_t> values;
        for (const auto& row : other.query("SELECT v FROM t ORDER BY v"))
            values.push_back(row.intOrZero("v"));
        return values;
    }

    // Takes part in whatever transaction is open on db; outside one, the row is committed at once.
    void insert(std::int64_t v) { db->execute("INSERT INTO t (v) VALUES (?)", {v}); }

    // The order of these members matters: path is initialised from dir, and destruction runs in
    // reverse, so db closes its file before dir is destroyed.
    TempDir dir;
    std::string path = (dir / "quillet.db").string();
    std::unique_ptr<QuilletDatabase> db;
};

// A type unrelated to the database's own errors, so catching it proves that the body's exception
// comes through unwrapped.
struct BodyFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST_F(QuilletDatabaseTransactions, CommitsAndReturnsTheBodysValue) {
    const std::string result = db->inTransaction([&] {
        insert(1);
        // The inner call joins the outer transaction, as SQLite refuses a BEGIN inside another;
        // only the outermost level commits.
        db->inTransaction([&] { insert(2); });
        return std::string("done");
    });
    EXPECT_EQ(result, "done");
    EXPECT_EQ(committedValues(), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(QuilletDatabaseTransactions, ErrorReachingTheOutermostLevelRollsEverythingBack) {
    // The error passes through both levels, so row 1 is undone along with row 2 although the outer
    // body's own insert succeeded.
    EXPECT_THROW(db->inTransaction([&] {
        insert(1);
        db->inTransaction([&] {
            insert(2);
            throw BodyFailure("inner");
        });
    }),
                 BodyFailure);
    EXPECT_EQ(committedValues(), std::vector<std::int64_t>{});
    // Works only if the nesting level is back at zero after the failure; otherwise this call would
    // pass for an inner one and never commit.
    db->inTransaction([&] { insert(3); });
    EXPECT_EQ(committedValues(), std::vector<std::int64_t>{3});
}

TEST_F(QuilletDatabaseTransactions, InnerErrorCaughtByTheOuterBodyIsCommittedWithIt) {
    // The inner level sets no savepoint, so catching its error undoes nothing: row 2 stays and is
    // committed with 1 and 3. Callers that swallow an inner error keep its partial writes.
    db->inTransaction([&] {
        insert(1);
        try {
            db->inTransaction([&] {
                insert(2);
                throw BodyFailure("inner");
            });
        } catch (const BodyFailure&) {
        }
        insert(3);
    });
    EXPECT_EQ(committedValues(), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(QuilletDatabaseTransactions, FailedCommitRollsBackAndTheNextTransactionBeginsAgain) {
    db->execScript(
        "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);");
    // The constraint is deferred, so both inserts succeed and COMMIT itself fails. SQLite leaves
    // the transaction open in that case, and an explicit rollback is required.
    const auto error = databaseErrorOf([&] {
        db->inTransaction([&] {
            insert(1);
            db->execute("INSERT INTO child (parent_id) VALUES (42)"); // only checked at COMMIT
        });
    });
    EXPECT_STREQ(error.what(), "SQLite execute gagal: FOREIGN KEY constraint failed");
    // Read on the same connection, which would still see row 1 if the transaction had stayed open.
    EXPECT_EQ(countOf(*db, "SELECT COUNT(*) FROM t"), 0);

    db->inTransaction([&] { insert(2); });
    EXPECT_EQ(committedValues(), std::vector<std::int64_t>{2});
}

TEST_F(QuilletDatabaseTransactions, FailedBeginRunsNoBodyAndFreesTheLock) {
    // A BEGIN sent as a script is unknown to inTransaction's own nesting, so the call below takes
    // itself for the outermost level and its BEGIN is rejected by SQLite.
    db->execScript("BEGIN;");
    bool ran = false;
    const auto error = databaseErrorOf([&] { db->inTransaction([&] { ran = true; }); });
    EXPECT_FALSE(ran);
    EXPECT_THAT(error.what(), HasSubstr("cannot start a transaction within a transaction"));

    // The check needs a second thread: the thread that holds the lock can enter again, as nested
    // transactions do, and would not notice that it was never released.
    auto fromOtherThread =
        std::async(std::launch::async, [&] { return countOf(*db, "SELECT COUNT(*) FROM t"); });
    ASSERT_EQ(fromOtherThread.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(fromOtherThread.get(), 0);

    // Ends the transaction opened by hand, without which the next BEGIN would fail in the same
    // way.
    db->execScript("ROLLBACK;");
    db->inTransaction([&] { insert(5); });
    EXPECT_EQ(committedValues(), std::vector<std::int64_t>{5});
}

TEST(QuilletDatabaseConcurrency, ThreadsNeverInterleaveInsideATransaction) {
    QuilletDatabase db(":memory:");
    db.execScript("CREATE TABLE trace (id INTEGER PRIMARY KEY AUTOINCREMENT, writer TEXT NOT NULL, "
                  "step INTEGER NOT NULL)");
    constexpr int rounds = 40;
    constexpr int stepsPerTransaction = 3;
    // An exception leaving a thread's function would end the whole process, so the threads count
    // their failures and the main thread checks the sum.
    std::atomic<int> failures{0};

    auto transactional = [&](std::string writer) {
        for (int round = 0; round < rounds; ++round) {
            try {
                db.inTransaction([&] {
                    for (int step = 0; step < stepsPerTransaction; ++step) {
                        db.execute("INSERT INTO trace (writer, step) VALUES (?, ?)", {writer, step});
                        // Pausing with the transaction open gives the other threads a chance to
                        // slip a row in between two steps.
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                    }
                });
            } catch (const std::exception&) {
                ++failures;
            }
        }
    };
    // Writes without a transaction, 40 * 3 = 120 rows, as many as each transactional writer. Such
    // rows may fall between two transactions but never inside one.
    auto single = [&] {
        for (int round = 0; round < rounds * stepsPerTransaction; ++round) {
            try {
                db.execute("INSERT INTO trace (writer, step) VALUES ('single', 0)");
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            } catch (const std::exception&) {
                ++failures;
            }
        }
    };
    std::thread a(transactional, "a"), b(transactional, "b"), c(single);
    a.join();
    b.join();
    c.join();

    EXPECT_EQ(failures.load(), 0);
    // Ids rise with each insert, so ordering by them restores the order in which the rows were
    // written.
    const auto rows = db.query("SELECT writer, step FROM trace ORDER BY id");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(3 * rounds * stepsPerTransaction));
    // The body advances i: by one for a "single" row, by three for a transaction, whose rows must
    // be adjacent with steps 0, 1, 2. A sequence such as a/0, a/1, single/0 fails at its third
    // row.
    for (std::size_t i = 0; i < rows.size();) {
        const std::string writer = rows[i].stringOrEmpty("writer");
        if (writer == "single") {
            ++i;
            continue;
        }
        for (int step = 0; step < stepsPerTransaction; ++step, ++i) {
            ASSERT_LT(i, rows.size());
            ASSERT_EQ(rows[i].stringOrEmpty("writer"), writer) << "row " << i;
            ASSERT_EQ(rows[i].intOrZero("step"), step) << "row " << i;
        }
    }
}

// --- Crash safety --------------------------------------------------------------------------------

constexpr int rowsPerTransaction = 25;

// Runs in the forked child until it is killed. Numbers continue from firstTransaction, so the log
// stays free of gaps over several writers.
[[noreturn]] void writeTransactionsForever(const std::string& path, int firstTransaction) {
    try {
        QuilletDatabase db(path);
        for (int txn = firstTransaction;; ++txn) {
            // Each filler is 600 hex characters, so 25 rows add about 15,000 and a transaction
            // spans several pages. The head moves in the same transaction as the rows; after a
            // crash, the two agree only if commits are atomic.
            db.inTransaction([&] {
                for (int k = 0; k < rowsPerTransaction; ++k)
                    db.execute("INSERT INTO crash_log (txn, k, filler) VALUES (?, ?, hex(randomblob(300)))",
                               {txn, k});
                db.execute("UPDATE crash_head SET last_txn = ?", {txn});
            });
        }
    } catch (...) {
        // Leaves without running exit handlers or the test framework's code, which the child
        // inherited from the parent.
        _exit(3);
    }
}

// Never leaves a writer running behind a failed assertion.
struct ChildGuard {
    // Set to 0 once the child has been reaped. The destructor must then do nothing, as kill with
    // pid 0 would signal the whole process group.
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            // Collects the killed child so that it does not stay behind as a zombie.
            waitpid(pid, nullptr, 0);
        }
    }
};

// Turns the last number into a count: the initial -1 gives 0, and 19 gives 20. A failure to open,
// prepare or step also gives 0, which the polling loop takes as no progress yet.
std::int64_t committedTransactions(const std::string& path) {
    sqlite3* handle = nullptr;
    std::int64_t count = 0;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 1000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT last_txn FROM crash_head", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0) + 1;
        sqlite3_finalize(statement);
    }
    // Runs after a failed open too, since SQLite usually hands out a handle even then and it has
    // to be released.
    sqlite3_close_v2(handle);
    return count;
}

TEST(QuilletDatabaseCrash, KilledWriterLeavesWholeTransactionsAndASoundFile) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    {
        QuilletDatabase db(path);
        db.execScript(
            "CREATE TABLE crash_log (txn INTEGER NOT NULL, k INTEGER NOT NULL, filler TEXT NOT NULL);"
            "CREATE TABLE crash_head (last_txn INTEGER NOT NULL); INSERT INTO crash_head VALUES (-1);");
    }

    // All rounds use the same file, so the later ones also test writing to a database that has
    // already been recovered.
    for (int kill = 0; kill < 3; ++kill) {
        const std::int64_t before = committedTransactions(path);
        // SQLite connections must not be carried across a fork. The setup block has closed its
        // own, and the one opened at the end of each round is gone before the next begins.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The count doubles as the next free number: with 0 to 19 committed, before is 20 and the
        // new writer starts at 20.
        if (child == 0) writeTransactionsForever(path, static_cast<int>(before));
        ChildGuard guard{child};

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (committedTransactions(path) < before + 20 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG, 0 means that the child is still running; a writer that hit an error
            // and left with code 3 would return its pid here.
            ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "writer stopped by itself";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Waits 0.7, 1.4 and 2.1 ms in turn, so that the kill is likely to land at different
        // points of a transaction.
        std::this_thread::sleep_for(std::chrono::microseconds(700 * (kill + 1)));
        // The :: is needed because the loop counter kill hides the function.
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The system may give a reaped pid to another process, so the guard must forget it.
        guard.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(WTERMSIG(status), SIGKILL);

        // Opening the file makes SQLite recover the write-ahead log that the killed writer left
        // behind.
        QuilletDatabase db(path);
        EXPECT_EQ(textOf(db, "PRAGMA integrity_check"), "ok");
        const std::int64_t head = countOf(db, "SELECT last_txn FROM crash_head");
        // Twenty more commits after before make before + 19 the lowest possible last number. If
        // the wait ran into its deadline instead, this is where it shows.
        ASSERT_GE(head, before + 19);
        const auto groups = db.query("SELECT txn, COUNT(*) AS n FROM crash_log GROUP BY txn ORDER BY txn");
        // Numbers start at 0, so a head of 24 means 25 groups. One more would be rows without
        // their head update, one fewer a lost transaction.
        ASSERT_EQ(static_cast<std::int64_t>(groups.size()), head + 1);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            ASSERT_EQ(groups[i].intOrZero("txn"), static_cast<std::int64_t>(i));
            ASSERT_EQ(groups[i].intOrZero("n"), rowsPerTransaction) << "transaction " << i;
        }
    }
}

TEST(QuilletDatabaseStatements, ReusedTextFollowsSchemaChanges) {
    QuilletDatabase db(":memory:");
    db.execScript("CREATE TABLE t (a TEXT);");
    db.execute("INSERT INTO t (a) VALUES (?)", {"x"});
    // The same text runs before and after each schema change, so the columns of a row must come
    // from the table as it now is and not from an earlier run.
    const std::string all = "SELECT * FROM t";
    ASSERT_EQ(db.query(all).size(), 1u);
    EXPECT_EQ(db.query(all)[0].values.size(), 1u);

    // A column added after the statement was first run shows up in its rows.
    db.execute("ALTER TABLE t ADD COLUMN b INTEGER NOT NULL DEFAULT 7");
    const auto widened = db.query(all);
    ASSERT_EQ(widened.size(), 1u);
    EXPECT_EQ(widened[0].values.at("b"), SQLValue(7));

    // A table dropped and made again with other columns is read with its new columns.
    db.execScript("DROP TABLE t; CREATE TABLE t (c TEXT, d TEXT);");
    db.execute("INSERT INTO t (c, d) VALUES (?, ?)", {"c1", "d1"});
    const auto remade = db.query(all);
    ASSERT_EQ(remade.size(), 1u);
    EXPECT_EQ(remade[0].values,
              (std::unordered_map<std::string, SQLValue>{{"c", SQLValue("c1")}, {"d", SQLValue("d1")}}));

    // A statement whose table is gone fails, and runs again once the table is back.
    db.execScript("DROP TABLE t;");
    EXPECT_THROW(db.query(all), QuilletDatabaseError);
    db.execScript("CREATE TABLE t (e TEXT);");
    EXPECT_TRUE(db.query(all).empty());
}

TEST(QuilletDatabaseStatements, ReusedTextStartsWithoutTheLastRunsParametersOrErrors) {
    QuilletDatabase db(":memory:");
    db.execScript("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT);");
    const std::string insert = "INSERT INTO t (k, v) VALUES (?, ?)";
    db.execute(insert, {"a", "first"});
    // The same text with one parameter fewer leaves the second placeholder NULL, not "first".
    db.execute(insert, {"b"});
    EXPECT_EQ(db.queryOne("SELECT v FROM t WHERE k = 'b'")->values.at("v"), SQLValue());
    // A failed run does not spoil the next one.
    EXPECT_THROW(db.execute(insert, {"a", "again"}), QuilletDatabaseError);
    db.execute(insert, {"c", "third"});
    // The rows are a, b and c; the second "a" broke the primary key and added nothing.
    EXPECT_EQ(db.queryOne("SELECT COUNT(*) AS n FROM t")->intOrZero("n"), 3);
    // A query read only in part (queryOne reads all rows) leaves nothing open: a write still commits.
    EXPECT_TRUE(db.queryOne("SELECT k FROM t ORDER BY k"));
    db.inTransaction([&] { db.execute(insert, {"d", "fourth"}); });
    EXPECT_EQ(db.queryOne("SELECT COUNT(*) AS n FROM t")->intOrZero("n"), 4);

    // Both texts ran before the closing, so a statement kept from then must not be used to answer
    // them.
    db.close();
    EXPECT_THROW(db.query("SELECT k FROM t"), QuilletDatabaseError);
    EXPECT_THROW(db.execute(insert, {"e", "fifth"}), QuilletDatabaseError);
}

TEST(QuilletDatabaseStatements, ThreadsSharingOneTextEachGetTheirOwnRows) {
    TempDir dir;
    QuilletDatabase db((dir / "quillet.db").string());
    db.execScript("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);");
    db.inTransaction([&] {
        for (int k = 0; k < 200; ++k)
            db.execute("INSERT INTO t (k, v) VALUES (?, ?)", {SQLValue::int_(k), "v" + std::to_string(k)});
    });
    const std::string read = "SELECT k, v FROM t WHERE k >= ? AND k < ? ORDER BY k";
    std::atomic<int> wrong{0};
    const auto worker = [&](int offset) {
        for (int round = 0; round < 300; ++round) {
            // Stays within 0 to 189, so a window of ten keys ends at 198 at the latest and is
            // always full within the 200 rows.
            const int from = (offset + round) % 190;
            const auto run = [&] {
                const auto rows = db.query(read, {SQLValue::int_(from), SQLValue::int_(from + 10)});
                // The first key and the last text identify the window: from 77, the rows must run
                // from key 77 to "v86". Parameters or rows mixed up between threads would break
                // one of the checks.
                if (rows.size() != 10 || rows.front().intOrZero("k") != from ||
                    rows.back().stringOrEmpty("v") != "v" + std::to_string(from + 9))
                    ++wrong;
            };
            // Every third round reads inside a transaction, so locked sequences and single queries
            // compete for the same text.
            if (round % 3 == 0)
                db.inTransaction(run);
            else
                run();
        }
    };
    std::thread a(worker, 0), b(worker, 77), c(worker, 150);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace quillet
