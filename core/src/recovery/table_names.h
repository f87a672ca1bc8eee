#pragma once

#include <string>

namespace quillet::tableNames {

// The search index's own copy of each live item's id, title, raw text and body, as c0 to c3.
inline constexpr const char* indexCopy = "items_fts_content";
// The index of every item's id, kind, status and removal.
inline constexpr const char* itemStates = "ix_items_id_state";
// What a recovery leaves for the first sync to compare; a file holds it only after a recovery.
inline constexpr const char* recheckMark = "sync_recheck";
// The same rows again, in a tree of their own: the loss of one page leaves one of the two whole.
inline constexpr const char* recheckMarkCopy = "sync_recheck_copy";
// SQLite's table of each AUTOINCREMENT table's highest id given out.
inline constexpr const char* sequences = "sqlite_sequence";

inline bool isRecheckMark(const std::string& table) {
    return table == recheckMark || table == recheckMarkCopy;
}

// Tables that mirror the items, links and people (the search index, the tallies and goal counts,
// the name keys), which triggers fill from the rows, and SQLite's own.
inline bool isMirror(const std::string& table) {
    return table.starts_with("sqlite_") || table.starts_with("items_fts") || table == "item_tallies" ||
           table == "goal_item_counts" || table == "person_keys";
}

} // namespace quillet::tableNames
