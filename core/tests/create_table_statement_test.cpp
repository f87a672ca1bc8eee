// Reading a file's CREATE TABLE statements as SQLite reads them, without running them.
#include "recovery/create_table_statement.h"

#include <stop_token>
#include <string>

#include <gtest/gtest.h>

#include "quillet/database_recovery.h"

namespace quillet {
namespace {

// Which column SQLite keeps as the row id: the table's only key, declared INTEGER in any case or
// quoting, unless the column's own PRIMARY KEY says DESC.
TEST(CreateTableStatement, TheRowIdIsTheOneSQLiteTakes) {
    const struct {
        const char* sql;
        // The row id's column, or "" for none.
        const char* rowid;
    } cases[] = {
        {"CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)", "id"},
        {"create table t (Id integer primary key autoincrement, v)", "Id"},
        {"CREATE TABLE t (id [INTEGER] PRIMARY KEY, v TEXT)", "id"},
        {"CREATE TABLE t (\"id\" \"INTEGER\" PRIMARY KEY, v TEXT)", "id"},
        {"CREATE TABLE t (id INTEGER, v TEXT, PRIMARY KEY (ID DESC))", "id"},
        {"CREATE TABLE t (id INTEGER, v TEXT, CONSTRAINT k PRIMARY KEY (id))", "id"},
        {"CREATE TABLE t (id INTEGER PRIMARY KEY DESC, v TEXT)", ""},
        {"CREATE TABLE t (id INT PRIMARY KEY, v TEXT)", ""},
        {"CREATE TABLE t (id INTEGER, v TEXT, PRIMARY KEY (id, v))", ""},
        {"CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT) WITHOUT ROWID", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto statement = CreateTableStatement::read(c.sql);
        ASSERT_TRUE(statement);
        std::string rowid;
        for (const auto& column : statement->columns)
            if (column.rowid) rowid = column.name;
        EXPECT_EQ(rowid, c.rowid);
        EXPECT_EQ(statement->columns.size(), 2u);
    }
}

// A stop asked for ends the reading of a statement however long it is.
TEST(CreateTableStatement, AStopEndsTheReading) {
    std::string sql = "CREATE TABLE t (a";
    for (int i = 0; i < 1'000'000; ++i)
        sql += " b";
    sql += ")";
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(CreateTableStatement::read(sql, stop.get_token()), DatabaseRecovery::Stopped);
    EXPECT_TRUE(CreateTableStatement::read(sql));
}

} // namespace
} // namespace quillet
