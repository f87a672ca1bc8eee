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
    static void enqueueOutbox(QuilletRepository& repo, const std::string& tableName,
                              const std::string& recordId, const nlohmann::json& payload,
                              std::int64_t baseServerSeq, const std::string& now) {
        repo.enqueueOutbox(tableName, recordId, payload, baseServerSeq, now);
    }
    static std::string nowISO(const QuilletRepository& repo) { return repo.nowISO(); }
    static std::vector<Item> hydrateItems(QuilletRepository& repo, const std::vector<SQLRow>& rows) {
        return repo.hydrateItems(rows);
    }
};

} // namespace quillet
