#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

class QSettings;

namespace quillet::app {

// Whether what a QSettings holds reached its file: QSettings reports a failed write only through
// sync() and status(), so a folder left unwritable (one `sudo` run, a read-only home) would drop
// every setting without a word. On a full disk it even says NoError while its file is left empty or
// cut short; the file then gets its previous content back.
class SettingsWriteCheck {
public:
    SettingsWriteCheck() = delete;

    // Writes `settings` out now; none when its file holds them, else the sentence for the user,
    // naming the file and why: "Could not write <file> (<reason>)", followed by "; the file was left
    // as it was" when it was there before and still holds what it held. A write that left the file
    // holding less puts the previous file back, and `settings` then reads that file again: the
    // values that did not reach it are gone from it as well.
    static std::optional<QString> sync(QSettings& settings);
    // Why `path` cannot be written, as the system says it; empty when nothing in the way is found.
    static QString reasonFor(const QString& path);

private:
    // The file as it was before a write: a second name for it (which costs no space), or where
    // the file system has none, its bytes.
    struct Previous {
        QString file; // the file itself, links resolved; empty when there was none
        qint64 size = 0;
        quint64 inode = 0;
        quint64 device = 0;
        QString link;
        std::optional<QByteArray> bytes;
    };

    static Previous keep(const QString& path);
    // Puts the previous file back in place of what the write left; the system's reason when it
    // could not.
    static std::optional<QString> putBack(const QString& path, const Previous& previous);
    static void drop(const Previous& previous);
    // Whether the file Qt would have replaced is still the previous one, untouched.
    static bool stillInPlace(const Previous& previous);
    static QString failure(const QString& path, const QString& reason, bool leftAsItWas);
    // About how many bytes `settings`' file is to hold.
    static qint64 estimatedSize(QSettings& settings);
    // Whether `settings`' file, read afresh, gives back every value `settings` holds for it.
    static bool fileHolds(QSettings& settings);
    // Why a write of about `bytes` finds no room in `path`'s folder: the system's reason for a
    // trial write bigger than that; empty when that one went through.
    static QString reasonForNoRoom(const QString& path, qint64 bytes);
};

} // namespace quillet::app
