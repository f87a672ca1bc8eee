#pragma once

#include <stdexcept>
#include <string>

namespace quillet {

// A failure of the local database. what() is the prefixed message shown to the user.
class QuilletDatabaseError : public std::runtime_error {
public:
    enum class Kind { openFailed, executeFailed, prepareFailed };

    // `fileDamaged`: SQLite found the file damaged (corrupt, or not a database at all).
    static QuilletDatabaseError openFailed(const std::string& message, bool fileDamaged = false);
    static QuilletDatabaseError executeFailed(const std::string& message, bool fileDamaged = false);
    static QuilletDatabaseError prepareFailed(const std::string& message, bool fileDamaged = false);

    Kind kind() const { return kind_; }
    bool fileDamaged() const { return fileDamaged_; }
    // The message without its prefix.
    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

private:
    QuilletDatabaseError(Kind kind, const std::string& message, bool fileDamaged);

    Kind kind_;
    std::string message_;
    bool fileDamaged_;
};

} // namespace quillet
