#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace quillet {

// The repository's own failure; its only case is an empty title or name, thrown before anything
// is written. Failed statements reach callers as QuilletDatabaseError instead.
class QuilletRepositoryError : public std::runtime_error {
public:
    enum class Kind { emptyTitle };

    static QuilletRepositoryError emptyTitle();

    Kind kind() const { return kind_; }
    std::string errorDescription() const { return what(); }

    friend bool operator==(const QuilletRepositoryError& a, const QuilletRepositoryError& b) {
        return a.kind_ == b.kind_;
    }

private:
    explicit QuilletRepositoryError(Kind kind);

    Kind kind_;
};

} // namespace quillet

template <> struct std::hash<quillet::QuilletRepositoryError> {
    std::size_t operator()(const quillet::QuilletRepositoryError& error) const {
        return static_cast<std::size_t>(error.kind());
    }
};
