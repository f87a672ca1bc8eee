#pragma once

#include <map>
#include <string>

namespace quillet::testing {

// What the database file at `path` holds, by name: each table, index, trigger and view of its
// schema as "type", a table with its row count as "table <count>" (SQLite's own tables included).
// The tables whose names begin with `leftOut` are not listed, nor their indexes and triggers.
// Empty when the file cannot be read.
std::map<std::string, std::string> storedObjectsOf(const std::string& path, const std::string& leftOut);

} // namespace quillet::testing
