#pragma once

#include "platform/haptics.h"

#include <vector>

namespace quillet::app {

// Test double: remembers every impact in order.
class RecorderHaptics : public Haptics {
public:
    void impact(HapticStyle style) override { impacts.push_back(style); }
    std::vector<HapticStyle> impacts;
};

} // namespace quillet::app
