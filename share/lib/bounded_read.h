#pragma once

#include "item_provider.h"

#include <QFile>

namespace quillet::share {

// No input is read beyond this: an input can be endless (a pipe, a device), and the hand-over
// file lives in memory.
inline constexpr qint64 maxInputBytes = 16LL * 1024 * 1024;

// Reads the open `file` to its end: the bytes, TooLarge past `limit`, nothing on a read error.
LoadedData readBounded(QFile& file, qint64 limit = maxInputBytes);
// The same for the file at `path` (which may be a FIFO or a device); nothing when it cannot be
// opened.
LoadedData readFileBounded(const QString& path, qint64 limit = maxInputBytes);

} // namespace quillet::share

namespace quillet::share {

// Standard input, bounded the same way.
LoadedData readStandardInput(qint64 limit = maxInputBytes);

} // namespace quillet::share
