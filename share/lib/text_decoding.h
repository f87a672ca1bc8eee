#pragma once

#include <QByteArray>
#include <QString>

namespace quillet::share {

// Contact text as UTF-8 when the bytes are valid UTF-8, else as ISO Latin-1 (which reads any
// bytes).
QString decodeContactText(const QByteArray& bytes);
// The same text as UTF-8 bytes: valid UTF-8 passes unchanged.
QByteArray contactTextAsUtf8(const QByteArray& bytes);

} // namespace quillet::share
