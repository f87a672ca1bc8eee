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

QuilletDatabaseError::QuilletDatabaseError(Kind kind, const std::string& message, bool fileDamaged)
    : std::runtime_error(prefixed(kind, message)), kind_(kind), message_(message), fileDamaged_(fileDamaged) {
}

QuilletDatabaseError QuilletDatabaseError::openFailed(const std::string& message, bool fileDamaged) {
    return QuilletDatabaseError(Kind::openFailed, message, fileDamaged);
}

QuilletDatabaseError QuilletDatabaseError::executeFailed(const std::string& message, bool fileDamaged) {
    return QuilletDatabaseError(Kind::executeFailed, message, fileDamaged);
}

QuilletDatabaseError QuilletDatabaseError::prepareFailed(const std::string& message, bool fileDamaged) {
    return QuilletDatabaseError(Kind::prepareFailed, message, fileDamaged);
}

} // namespace quillet
