#pragma once

#include <QString>

namespace quillet::app {

// One line per failure, "[Quillet <operation> error] <message>".
class ConsoleLog {
public:
    virtual ~ConsoleLog() = default;
    virtual void line(const QString& text) = 0;

    // The failure line of `operation`.
    void error(const QString& operation, const QString& message) {
        line(QStringLiteral("[Quillet ") + operation + QStringLiteral(" error] ") + message);
    }
};

} // namespace quillet::app
