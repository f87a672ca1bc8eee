#pragma once

#include <QString>

namespace quillet::app {

// One line per failure, "[Quillet <operation> error] <message>".
class ConsoleLog {
public:
    virtual ~ConsoleLog() = default;
    virtual void line(const QString& text) = 0;
};

} // namespace quillet::app
