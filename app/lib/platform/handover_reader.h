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
    // Takes the waiting hand-over: whatever it held, usable or not, it waits no longer. Absent when
    // there is none usable. A hand-over left while this one is taken waits for the next call.
    virtual std::optional<Handover> take() = 0;
};

} // namespace quillet::app
