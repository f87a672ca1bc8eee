#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace quillet::app {

// What the share helper left for the app: payloads by type ("application/x-quillet-vcard",
// "text/csv", "text/vcard").
struct Handover {
    QMap<QString, QByteArray> items;
};

// The hand-over from the share helper.
class HandoverReader {
public:
    virtual ~HandoverReader() = default;
    // The waiting hand-over, absent when there is none usable.
    virtual std::optional<Handover> read() = 0;
    // Drops the hand-over.
    virtual void clear() = 0;
};

} // namespace quillet::app
