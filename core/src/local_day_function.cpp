#include "local_day_function.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>
#include <unicode/timezone.h>

#include "quillet/ids.h"
#include "quillet/text.h"

namespace quillet {

namespace {

// The zone of the last call: every call of one statement names the same zone.
struct ZoneCache {
    bool made = false;
    std::string id;
    std::unique_ptr<icu::TimeZone> zone; // null when `id` names no zone
};

void localDay(sqlite3_context* context, int, sqlite3_value** args) {
    auto* cache = static_cast<ZoneCache*>(sqlite3_user_data(context));
    const auto* zoneText = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    const std::string_view zoneId = zoneText ? std::string_view(zoneText) : std::string_view();
    if (!cache->made || cache->id != zoneId) {
        cache->made = true;
        cache->id = std::string(zoneId);
        std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(zoneId.data(), int32_t(zoneId.size())))));
        // ICU answers an unknown name with the "Etc/Unknown" zone (GMT rules): no zone at all here.
        cache->zone = zone && *zone != icu::TimeZone::getUnknown() ? std::move(zone) : nullptr;
    }
    if (!cache->zone) return sqlite3_result_null(context);
    // The text as a row read gives it to the item: up to its first NUL, made valid UTF-8.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const std::string stamp = text::sanitizeUtf8(bytes ? std::string_view(bytes, std::strlen(bytes)) : std::string_view());
    const std::string day = QuilletIDs::utcISOToLocalDate(stamp, *cache->zone);
    sqlite3_result_text(context, day.data(), int(day.size()), SQLITE_TRANSIENT);
}

} // namespace

bool registerLocalDayFunction(sqlite3* db) {
    auto* cache = new ZoneCache();
    return sqlite3_create_function_v2(db, localDayFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, cache, localDay,
                                      nullptr, nullptr,
                                      [](void* data) { delete static_cast<ZoneCache*>(data); }) == SQLITE_OK;
}

} // namespace quillet
