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
    return message;
}

} // namespace

QuilletDatabaseError::QuilletDatabaseError(Kind kind, const std::string& message)
    : std::runtime_error(prefixed(kind, message)), kind_(kind), message_(message) {}

QuilletDatabaseError QuilletDatabaseError::openFailed(const std::string& message) {
    return QuilletDatabaseError(Kind::openFailed, message);
}

QuilletDatabaseError QuilletDatabaseError::executeFailed(const std::string& message) {
    return QuilletDatabaseError(Kind::executeFailed, message);
}

QuilletDatabaseError QuilletDatabaseError::prepareFailed(const std::string& message) {
    return QuilletDatabaseError(Kind::prepareFailed, message);
}

} // namespace quillet
