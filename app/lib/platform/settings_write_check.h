#pragma once

#include <QString>
#include <optional>

class QSettings;

namespace quillet::app {

// Whether what a QSettings holds reached its file: QSettings reports a failed write only through
// sync() and status(), so a folder left unwritable (one `sudo` run, a read-only home) would drop
// every setting without a word.
class SettingsWriteCheck {
public:
    SettingsWriteCheck() = delete;

    // Writes `settings` out now; none when its file holds them, else the sentence for the user,
    // naming the file and why: "Could not write <file> (<reason>)".
    static std::optional<QString> sync(QSettings& settings);
    // Why `path` cannot be written, as the system says it; empty when nothing in the way is found.
    static QString reasonFor(const QString& path);

private:
    // Whether `settings`' file, read afresh, gives back every value it holds.
    static bool fileHolds(const QSettings& settings);
};

} // namespace quillet::app
