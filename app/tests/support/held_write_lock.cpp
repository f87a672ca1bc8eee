/*
 * Takes the write lock from a second connection and gives it back by rolling back, so nothing in
 * the database changes.
 */
#include "support/held_write_lock.h"

#include "store/app_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillet::app::testing {

HeldWriteLock::HeldWriteLock(AppStore& store) {
    store.db().execScript("PRAGMA busy_timeout = 0;");
    const QByteArray path = store.databasePath().toUtf8();
    EXPECT_EQ(sqlite3_open_v2(path.constData(), &handle_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // IMMEDIATE takes the write lock now; a plain BEGIN would wait for the first write.
    EXPECT_EQ(sqlite3_exec(handle_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
}

HeldWriteLock::~HeldWriteLock() {
    release();
}

void HeldWriteLock::release() {
    // Makes a second call harmless, such as the destructor's after an explicit release().
    if (!handle_) return;
    sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(handle_);
    handle_ = nullptr;
}

} // namespace quillet::app::testing
