/*
 * Writes each line to stderr as UTF-8, flushed at once so that none waits in a buffer.
 */
#pragma once

#include "platform/console_log.h"

#include <cstdio>

namespace quillet::app {

class StderrConsoleLog : public ConsoleLog {
public:
    void line(const QString& text) override {
        std::fputs(text.toUtf8().append('\n').constData(), stderr);
        std::fflush(stderr);
    }
};

} // namespace quillet::app
