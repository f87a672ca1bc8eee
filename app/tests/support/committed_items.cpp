/*
 * Opens a separate read-only connection for each count and closes it again, so no snapshot is
 * carried from one call to the next.
 */
#include "support/committed_items.h"

#include "store/app_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillet::app::testing {

std::size_t committedLiveItems(const AppStore& store) {
    sqlite3* db = nullptr;
    // Stays 0 if the query cannot be prepared or stepped.
    std::size_t count = 0;
    const QByteArray path = store.databasePath().toUtf8();
    EXPECT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM items WHERE deleted_at IS NULL", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = std::size_t(sqlite3_column_int64(statement, 0));
    // Finalized first, since sqlite3_close refuses a connection that still has statements.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

} // namespace quillet::app::testing
