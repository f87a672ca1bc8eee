#pragma once

#include "platform/handover_reader.h"

#include <QByteArray>
#include <optional>
#include <quillet/clock.h>

namespace quillet::app {

// The hand-over file's text:
//   {"writtenAt": "2025-01-01T10:00:00.000Z", "items": {"text/vcard": "<base64>", ...}}
// read in one pass that stops at the first name or value over `maxNamesAndValues`, so a file of
// millions of tiny entries costs no more than a few. Absent when the text is not of that shape,
// is too old or dated too far ahead, or holds a payload that is not base64 text.
class HandoverJson {
public:
    struct Limits {
        double maxAgeSeconds;
        double maxAheadSeconds;
        int maxNamesAndValues;
    };

    static std::optional<Handover> parse(const QByteArray& bytes, Instant now, const Limits& limits);
};

} // namespace quillet::app
