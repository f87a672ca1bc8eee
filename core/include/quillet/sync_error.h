#pragma once

// Failures of the sync client's own steps. They are caught inside the client and turned into
// result texts; what() is the text shown.

#include <stdexcept>
#include <string>

namespace quillet {

class QuilletSyncError : public std::runtime_error {
public:
    enum class Kind { httpError, unauthorized, invalidURL };

    // "HTTP <code>: <detail>"
    static QuilletSyncError httpError(int statusCode, const std::string& detail);
    // "API Key rejected (401)."
    static QuilletSyncError unauthorized();
    // "Invalid Host URL."
    static QuilletSyncError invalidURL();

    Kind kind() const { return kind_; }
    int statusCode() const { return statusCode_; }
    const std::string& detail() const { return detail_; }

private:
    QuilletSyncError(Kind kind, const std::string& description, int statusCode, std::string detail);

    Kind kind_;
    int statusCode_;
    std::string detail_;
};

} // namespace quillet
