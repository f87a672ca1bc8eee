#pragma once

struct sqlite3;

namespace quillet {

// The SQL function quillet_local_day(stamp, zone_id): the local day of a stored timestamp in the
// named zone, exactly as QuilletIDs::utcISOToLocalDate reads the column's text; NULL when the zone
// is unknown. Lets a list narrow its candidates by day on an index, before reading any row.
inline constexpr const char* localDayFunction = "quillet_local_day";

// Registers it on `db`; false when SQLite refused.
bool registerLocalDayFunction(sqlite3* db);

} // namespace quillet
