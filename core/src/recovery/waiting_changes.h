#pragma once

#include <string>

struct sqlite3;

namespace quillet {

// The changes a recovered file still owes the Host PC. Every waiting change whose row was read
// whole is kept. Where the outbox took damage, the file cannot show which of its rows hold changes
// the Host PC lacks, and a clock cannot tell it either: the file is marked, and its first sync
// compares it with the Host PC's records before it sends (QuilletRepository::finishRecheck).
class WaitingChanges {
public:
    WaitingChanges() = delete;

    // Makes in `target` (the new file, before its tables are read) the table the mark is kept in,
    // and its copy, so that a mark the damaged file holds from a recovery before is copied like any
    // row.
    static void makeMarkTable(sqlite3* target);
    // Puts the rows read of the mark's copy with those of the mark, so that the loss of a page of
    // either takes nothing the other holds.
    static void joinCopies(sqlite3* target);
    // Marks `target` (the new file with its rows copied, the recovery's tables of rows from pages no
    // tree reached and of items read from the search index beside them) for that comparison, before
    // the outbox's counter may renew the device: with the file's last pull and device, and the
    // items that came back from the search index. A mark a recovery before left is kept as it
    // was, so a second one adds nothing twice. `lost`: both copies of a mark took damage and none
    // was read, so what it held (the items from the index, the values reset) is not known.
    static void markForRecheck(sqlite3* target, bool lost);
    // Notes in the mark of `target` that its waiting changes were given out under a device id the
    // file no longer holds: the Host PC would not know one it took already as sent twice.
    static void markRenewed(sqlite3* target);
    // Leaves in `target`, not marked for the comparison, a mark that only pulls every record again
    // and keeps the file's last pull, unless one from a recovery before holds it already: a later
    // recovery that marks the file judges what it holds by that pull, not by the pull from the
    // beginning this one starts.
    static void markForPull(sqlite3* target);
    // Before rows of `table` whose `column` names a lost parent (`missing`, an SQL condition on the
    // table's row) are cleared (`cleared`) or dropped: the value cleared, or the row set aside, so
    // that the comparison never sends the one and may still send the other.
    static void keepAside(sqlite3* target, const std::string& table, const std::string& column,
                          const std::string& missing, bool cleared);
    // Drops kept changes from pages no tree reached that are older than their row's version: a
    // freed page's copy of a change the Host PC took already, which would otherwise be sent again
    // over what came after it.
    static void dropStale(sqlite3* target);
    // Whether `target` is marked for the comparison; a file without a mark of either kind is left
    // without the tables, as any other file, and one with a mark holds it twice.
    static bool marked(sqlite3* target);
};

} // namespace quillet
