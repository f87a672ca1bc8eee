#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillet {

// What a recovery read from a damaged database file and wrote into the new one.
struct DatabaseRecoveryReport {
    struct Table {
        std::string name;
        // Rows read from the damaged file.
        std::int64_t read = 0;
        // Rows read that the new file refused: a link or part of an item that was not read, a value
        // its rules do not take.
        std::int64_t refused = 0;
        // A damaged page was met in the table, or a lost commit of the file's log wrote one of its
        // pages: some of its rows may not have been read, or be older than the file's last change.
        bool damageMet = false;
    };

    // Live items whose own row was read.
    std::int64_t itemsFromRows = 0;
    // Live items whose row was lost, brought back with their title, text and body from the search
    // index's copy of them.
    std::int64_t itemsFromIndex = 0;
    // Live items the file's indexes name whose text could be read nowhere.
    std::int64_t itemsLost = 0;
    // Every table copied, parents before the tables that refer to them; the items' table counts
    // its rows alone.
    std::vector<Table> tables;
    // The sync state was read: the new file is the same device to the Host PC.
    bool deviceKept = false;
    // The highest id the outbox gave out could not be read: the new file is a new device to the Host
    // PC, so that none of its changes goes under an id the Host PC already holds for this one.
    bool deviceRenewed = false;
    // The file's table of its tables was damaged: tables were found by the shape of their rows.
    bool schemaDamaged = false;
    // The outbox took damage, or commits of the file's log may be lost, so the file cannot show which
    // of its changes the Host PC lacks. The first sync pulls the Host PC's records before it sends
    // anything, and sends what the file holds that the Host PC lacks or holds older; where another
    // device changed an item since, its version stays and this computer's title and body are kept
    // beside it as a copy.
    bool firstSyncCompares = false;
    // The file syncs with a Host PC, which the next sync pulls everything from again.
    bool syncs = false;
    // The new file; "" when nothing could be read, and then none was written.
    std::string recoveredPath;

    bool nothingRead() const {
        if (itemsFromIndex > 0) return false;
        for (const Table& table : tables)
            if (table.read > 0) return false;
        return true;
    }
    // The table called `name`; an empty one when it was not copied.
    Table table(const std::string& name) const {
        for (const Table& table : tables)
            if (table.name == name) return table;
        return Table{name};
    }
};

} // namespace quillet
