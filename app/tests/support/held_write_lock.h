#pragma once

#include <QString>

struct sqlite3;

namespace quillet::app {
class AppStore;
}

namespace quillet::app::testing {

// Another program holding the store's database for writing: a second connection inside BEGIN
// IMMEDIATE until release(). The store's own connection is told to give up at once, as it does
// once its busy time-out has run out; its reads still work, as they do in WAL mode.
class HeldWriteLock {
public:
    explicit HeldWriteLock(AppStore& store);
    ~HeldWriteLock();
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

    void release();

private:
    sqlite3* handle_ = nullptr;
};

} // namespace quillet::app::testing
