/*
 * Opens the repository's private helpers to tests through static functions that pass their
 * arguments on and keep no state. Most are single calls; reading items with their links joins two.
 */
#pragma once

// The repository's private helpers, for tests only.

#include "quillet/repository.h"

namespace quillet {

struct RepositoryTestAccess {
    static std::string jsonString(const nlohmann::json& value) {
        return QuilletRepository::jsonString(value);
    }
    static std::string jsonString(const std::vector<std::string>& texts) {
        return QuilletRepository::jsonString(texts);
    }
    static std::vector<std::string> decodeStringArray(const std::optional<std::string>& text) {
        return QuilletRepository::decodeStringArray(text);
    }
    // The caller gives the base sequence and the time itself, so a test can queue an entry with
    // values of its own choosing.
    static void enqueueOutbox(QuilletRepository& repo, const std::string& tableName,
                              const std::string& recordId, const nlohmann::json& payload,
                              std::int64_t baseServerSeq, const std::string& now) {
        repo.enqueueOutbox(tableName, recordId, payload, baseServerSeq, now);
    }
    static std::string nowISO(const QuilletRepository& repo) { return repo.nowISO(); }
    // Does the repository's two steps in order: the items are read first, then their links are
    // filled into the same vector, which is passed by reference.
    static std::vector<Item> readHydrated(QuilletRepository& repo, const std::string& sql,
                                          const std::vector<SQLValue>& params) {
        std::vector<Item> items = repo.readItems(sql, params);
        repo.hydrateLinks(items);
        return items;
    }
    static void hydrateLinks(QuilletRepository& repo, std::vector<Item>& items) { repo.hydrateLinks(items); }
};

} // namespace quillet
