#pragma once

#include "platform/handover_reader.h"

#include <utility>

namespace quillet::app {

// Test double: a hand-over set by the test, gone once taken.
class FakeHandoverReader : public HandoverReader {
public:
    std::optional<Handover> take() override {
        ++takeCount;
        return std::exchange(handover, std::nullopt);
    }

    std::optional<Handover> handover;
    int takeCount = 0;
};

} // namespace quillet::app
