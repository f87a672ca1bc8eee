/*
 * Builds the errors a sync run throws, pairing a kind that handlers can branch on with a readable
 * text for what().
 */
#include "quillet/sync_error.h"

#include <utility>

namespace quillet {

QuilletSyncError::QuilletSyncError(Kind kind, const std::string& description, int statusCode,
                                   std::string detail)
    : std::runtime_error(description), kind_(kind), statusCode_(statusCode), detail_(std::move(detail)) {}

// The detail is kept apart and also joined into the text: 500 with "Push gagal" reads "HTTP 500:
// Push gagal".
QuilletSyncError QuilletSyncError::httpError(int statusCode, const std::string& detail) {
    return QuilletSyncError(Kind::httpError, "HTTP " + std::to_string(statusCode) + ": " + detail, statusCode,
                            detail);
}

QuilletSyncError QuilletSyncError::unauthorized() {
    return QuilletSyncError(Kind::unauthorized, "API Key rejected (401).", 401, {});
}

QuilletSyncError QuilletSyncError::invalidURL() {
    return QuilletSyncError(Kind::invalidURL, "Invalid Host URL.", 0, {});
}

} // namespace quillet
