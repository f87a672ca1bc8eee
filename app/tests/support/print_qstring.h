#pragma once

#include <QString>
#include <ostream>

// Readable failures: GoogleTest prints a QString as its text, not its bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
