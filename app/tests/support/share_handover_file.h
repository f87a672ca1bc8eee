#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <quillet/clock.h>

namespace quillet::app::testing {

// Leaves a hand-over at `path` as the share helper does: the same bytes under each type, dated
// `writtenAt`, the file 0600.
void writeShareHandover(const QString& path, const QStringList& types, const QByteArray& data,
                        Instant writtenAt);

// The hand-over the reader at `path` took and keeps until it is settled.
QString keptShareHandoverPath(const QString& path);

} // namespace quillet::app::testing
