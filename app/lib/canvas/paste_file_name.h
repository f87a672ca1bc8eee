#pragma once

#include <QString>
#include <QStringView>

#include <quillet/clock.h>

namespace quillet::app {

// Names of files made from pasted or captured pictures: "Paste_" and the local second of the
// clock in its zone as "yyyyMMdd_HHmmss" (ASCII digits whatever the locale), then the extension.
struct PasteFileName {
    PasteFileName() = delete;

    // "20261214_093005" for the clock's current local time.
    static QString stamp(const Clock& clock);
    // "Paste_20261214_093005.jpg" for extension "jpg".
    static QString make(const Clock& clock, QStringView extension);
};

} // namespace quillet::app
