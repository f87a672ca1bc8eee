// A pull reply body, read as the sync client reads it and applied to a small database.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>

#include "quillet/database.h"
#include "quillet/repository.h"
#include "sync_wire.h"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const nlohmann::json reply = wire::objectFromBody(body);
    const auto changes = wire::objectsAt(reply, "changes");
    if (changes.empty()) return 0;

    auto db = std::make_shared<QuilletDatabase>(":memory:", Clock::fixed(1741600000.0, "UTC"));
    // A few rows for links, subtasks and attachments to point at.
    db->execScript("INSERT INTO items (id, title, created_at, updated_at) VALUES ('i1', 'T', 'c', 'u');"
                   "INSERT INTO goals (id, title, created_at, updated_at) VALUES ('g1', 'G', 'c', 'u');"
                   "INSERT INTO people (id, name, created_at, updated_at) VALUES ('p1', 'P', 'c', 'u');"
                   "INSERT INTO categories (id, name, created_at, updated_at) VALUES ('c1', 'C', 'c', 'u');");
    QuilletRepository repo(db, Clock::fixed(1741600000.0, "UTC"));
    repo.setLogSink(nullptr);
    try {
        repo.applyRemoteChanges(changes);
    } catch (const std::exception&) {
        // A database error rolls the page back; that is an outcome, not a finding.
    }
    return 0;
}
