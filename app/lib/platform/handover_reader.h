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

// The hand-over from the share helper. One is taken at a time and kept until it is settled, so
// that nothing it holds is lost while it waits for storage or for the user.
class HandoverReader {
public:
    virtual ~HandoverReader() = default;
    // The hand-over taken before and not settled yet (also by an earlier run of the app), else the
    // waiting one, which is taken now. Absent when there is none usable; one that is not usable
    // is removed at once. A hand-over left while one is taken waits for a take after settle().
    virtual std::optional<Handover> take() = 0;
    // The taken hand-over is done with (what it held is stored, or the user turned it down): it is
    // removed for good.
    virtual void settle() = 0;
};

} // namespace quillet::app
