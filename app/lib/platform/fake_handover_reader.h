#pragma once

#include "platform/handover_reader.h"

namespace quillet::app {

// Test double: a hand-over set by the test; clear() drops it.
class FakeHandoverReader : public HandoverReader {
public:
    std::optional<Handover> read() override {
        ++readCount;
        return handover;
    }
    void clear() override {
        ++clearCount;
        handover.reset();
    }

    std::optional<Handover> handover;
    int readCount = 0;
    int clearCount = 0;
};

} // namespace quillet::app
