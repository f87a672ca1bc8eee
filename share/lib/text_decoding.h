#pragma once

#include <QByteArray>
#include <QString>

namespace quillet::share {

// Contact text, told apart as the app's contact importer tells it: UTF-16 when the bytes begin
// with a byte-order mark (little or big end), or when NUL bytes on one side of the code units
// show it and the units decode cleanly; else UTF-8 when the bytes are valid UTF-8; else ISO
// Latin-1 (which reads any bytes).
QString decodeContactText(const QByteArray& bytes);
// The same text as UTF-8 bytes: valid UTF-8 that is not UTF-16 passes unchanged.
QByteArray contactTextAsUtf8(const QByteArray& bytes);

} // namespace quillet::share
