#pragma once

#include <cstdint>
#include <map>
#include <string>

struct sqlite3;

namespace quillet {

// The changes a recovered file sends the Host PC at its first sync, which pushes them before it
// pulls every record again from the beginning. Every waiting change whose row was read whole is
// kept. Where the outbox took damage, the file can no longer show which of its records the Host PC
// already has, and the first pull would write the Host PC's older version over each newer row whose
// change was lost: each record that the file cannot show the Host PC holds is then queued again
// whole, after the changes kept, so that the Host PC ends on the file's version of it.
class WaitingChanges {
public:
    WaitingChanges() = delete;

    // Queues again, in `target` (the new file with its rows copied, the recovery's tables of rows
    // from pages no tree reached and of items read from the search index beside them), each
    // record that:
    // - never reached the Host PC (no server sequence),
    // - was changed or removed after the last sync ended (a sync pushes every change made before it
    //   and pulls the records back; what another device wrote since is the Host PC's to keep),
    // - or is named by a kept change that may be a freed page's older copy of one the Host PC took
    //   already, and would otherwise be the last word on it.
    // An item that came back only from the search index is partial: only its removal is queued.
    // The number of records queued, by table.
    static std::map<std::string, std::int64_t> queueAgain(sqlite3* target);
};

} // namespace quillet
