/*
 * Builds the database layer's exceptions: each factory fixes the kind, and the constructor puts
 * that kind's prefix before the message for what(), while the bare message, the kind and the cause
 * are stored beside it.
 */
#include "quillet/database_error.h"

namespace quillet {

namespace {

std::string prefixed(QuilletDatabaseError::Kind kind, const std::string& message) {
    switch (kind) {
    case QuilletDatabaseError::Kind::openFailed:
        return "SQLite open gagal: " + message;
    case QuilletDatabaseError::Kind::executeFailed:
        return "SQLite execute gagal: " + message;
    case QuilletDatabaseError::Kind::prepareFailed:
        return "SQLite prepare gagal: " + message;
    }
    // A kind without a case above keeps its message unprefixed.
    return message;
}

} // namespace

// The base class gets the prefixed text and `message_` the text as passed in, so the two differ
// for each kind that has a prefix.
QuilletDatabaseError::QuilletDatabaseError(Kind kind, const std::string& message, Cause cause)
    : std::runtime_error(prefixed(kind, message)), kind_(kind), message_(message), cause_(cause) {}

QuilletDatabaseError QuilletDatabaseError::openFailed(const std::string& message, Cause cause) {
    return QuilletDatabaseError(Kind::openFailed, message, cause);
}

QuilletDatabaseError QuilletDatabaseError::executeFailed(const std::string& message, Cause cause) {
    return QuilletDatabaseError(Kind::executeFailed, message, cause);
}

QuilletDatabaseError QuilletDatabaseError::prepareFailed(const std::string& message, Cause cause) {
    return QuilletDatabaseError(Kind::prepareFailed, message, cause);
}

} // namespace quillet
