#pragma once

namespace quillet::app {

enum class HapticStyle { light, medium };

// Impact feedback after some actions; desktops have none.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void impact(HapticStyle style) = 0;
};

// The desktop's haptics: nothing to feel.
class NoHaptics : public Haptics {
public:
    void impact(HapticStyle) override {}
};

} // namespace quillet::app
