#pragma once

#include "platform/handover_reader.h"

#include <utility>

namespace quillet::app {

// Test double: a hand-over set by the test, kept as taken until settled.
class FakeHandoverReader : public HandoverReader {
public:
    std::optional<Handover> take() override {
        ++takeCount;
        if (!taken) taken = std::exchange(handover, std::nullopt);
        return taken;
    }
    void settle() override {
        ++settleCount;
        taken.reset();
    }

    // Waiting to be taken.
    std::optional<Handover> handover;
    // Taken and not settled.
    std::optional<Handover> taken;
    int takeCount = 0;
    int settleCount = 0;
};

} // namespace quillet::app
