#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "damaged_file_scan.h"
#include "quillet/clock.h"
#include "quillet/database_recovery_report.h"
#include "recovery_sql.h"

namespace quillet {

class DatabaseFilePages;
class FileRecord;

// One recovery: the damaged file's rows read page by page into a new file of the current schema,
// which the caller holds open in a transaction. Of two copies of one row, the one read from its own
// tree wins; between two from pages no tree reached, the newer. Items whose rows are lost come
// back from the search index's copy, rows that name a lost parent go, the outbox goes on past every
// id it gave out, and where it took damage the file is marked for its first sync to compare it with
// the Host PC. The search index is filled once, at the end.
class RecoveryCopier {
public:
    RecoveryCopier(const DatabaseFilePages& pages, sqlite3* target, const Clock& clock, std::stop_token stop);

    DatabaseRecoveryReport run();

private:
    RecoveryCopier(const DatabaseFilePages& pages, sqlite3* target, const Clock& clock, std::stop_token stop,
                   const std::vector<TableShape>& shapes);

    // The insert of `fields` fields of rows of `shape`, and whether the row it writes is trusted.
    struct Insert {
        recoverySql::Statement statement{nullptr, sqlite3_finalize};
        // Per parameter: the record's field, or -1 for the row id.
        std::vector<int> fields;
        // The parameter that says whether the row comes from a page known to be current.
        int trustedParameter = 0;
        // Where the row's key is, for the table of rows no tree reached: the record's field, -1 for
        // the row id, none when the table has no key of its own.
        std::optional<int> keyField;
    };

    void checkStop() const;
    bool hasItem(const std::string& id);
    Insert& insertFor(const TableShape& shape, int fields);
    void copyRow(const TableShape& shape, std::int64_t rowid, const FileRecord& record, DamagedFileScan::RowAge age);
    // Takes out a row copied earlier whose overflow pages were another row's.
    void dropRow(const TableShape& shape, std::int64_t rowid, const FileRecord& record);
    void itemsFromIndex(DatabaseRecoveryReport& report);
    void dropOrphans(bool keepAside);
    void keepOutboxCounter(DatabaseRecoveryReport& report);
    void restoreDefaultCategories();
    // The outbox met damage, or holds rows that may be a freed page's: the file cannot show which
    // changes are still waiting.
    bool outboxDamaged() const;

    sqlite3* target_;
    const Clock& clock_;
    std::stop_token stop_;
    DamagedFileScan scan_;
    // The tables copied, in the order the report names them.
    std::vector<std::string> order_;
    std::map<std::string, std::set<std::string>> targetColumns_;
    std::map<std::pair<const TableShape*, int>, Insert> inserts_;
    std::map<std::string, DatabaseRecoveryReport::Table> tables_;
    DatabaseRecoveryReport::Table indexCopy_;
    recoverySql::Statement hasItem_{nullptr, sqlite3_finalize};
    recoverySql::Statement markUntrusted_{nullptr, sqlite3_finalize};
    recoverySql::Statement markTrusted_{nullptr, sqlite3_finalize};
    recoverySql::Statement fromIndex_{nullptr, sqlite3_finalize};
    // Rows from pages no tree reached, by table.
    std::map<std::string, std::int64_t> untrusted_;
    // The highest outbox id the damaged file gave out, where its counter was read.
    std::optional<std::int64_t> outboxCounter_;
};

} // namespace quillet
