#pragma once

#include "platform/console_log.h"

#include <QStringList>

namespace quillet::app {

// Test double: keeps the lines.
class RecordingConsoleLog : public ConsoleLog {
public:
    void line(const QString& text) override { lines << text; }
    // The lines that begin with `prefix`.
    QStringList linesStartingWith(const QString& prefix) const {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }
    QStringList lines;
};

} // namespace quillet::app
