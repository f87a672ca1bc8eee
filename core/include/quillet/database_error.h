#pragma once

#include <stdexcept>
#include <string>

namespace quillet {

// A failure of the local database. what() is the prefixed message shown to the user.
class QuilletDatabaseError : public std::runtime_error {
public:
    enum class Kind { openFailed, executeFailed, prepareFailed };
    // What SQLite and the system told of why it failed.
    enum class Cause {
        unknown,
        // The file is damaged: corrupt, or not a database at all.
        fileDamaged,
        // No room is left to write: the disk is full, or the system refused a write for its size.
        diskFull,
    };

    static QuilletDatabaseError openFailed(const std::string& message, Cause cause = Cause::unknown);
    static QuilletDatabaseError executeFailed(const std::string& message, Cause cause = Cause::unknown);
    static QuilletDatabaseError prepareFailed(const std::string& message, Cause cause = Cause::unknown);

    Kind kind() const { return kind_; }
    Cause cause() const { return cause_; }
    bool fileDamaged() const { return cause_ == Cause::fileDamaged; }
    bool diskFull() const { return cause_ == Cause::diskFull; }
    // The message without its prefix.
    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

private:
    QuilletDatabaseError(Kind kind, const std::string& message, Cause cause);

    Kind kind_;
    std::string message_;
    Cause cause_;
};

} // namespace quillet
