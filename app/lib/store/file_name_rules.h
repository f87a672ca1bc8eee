#pragma once

#include <QString>
#include <quillet/clock.h>

namespace quillet::app {

// How the app names and types the files it keeps: attachment names and incoming files.
class FileNameRules {
public:
    FileNameRules() = delete;

    // Trimmed, with "/", "\" and ":" turned into "_"; a blank name becomes "berkas_" and the
    // whole seconds of `now`. Nothing else changes and there is no length limit.
    static QString sanitizeFileName(const QString& name, Instant now);
    // The part after the last "." ("" when none, or when the only "." starts the name).
    static QString extension(const QString& name);
    // The name without "." and its extension.
    static QString withoutExtension(const QString& name);
    // The MIME type the system's database gives the name's extension; `fallback` when the name has
    // no extension or the database knows none for it.
    static QString mimeTypeForName(const QString& name, const QString& fallback);
};

} // namespace quillet::app
