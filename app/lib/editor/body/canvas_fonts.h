#pragma once

#include <QFont>

namespace quillet::app {

// The editor's fonts. Sizes are the app's logical pixels; QFont takes whole pixels only, so they
// are set as points at the screen's logical density.
struct CanvasFonts {
    CanvasFonts() = delete;

    static constexpr double bodySize = 15.5;
    static constexpr double monoSize = 13.5;

    // The system font at `size` logical pixels.
    static QFont system(double size, QFont::Weight weight = QFont::Normal, bool italic = false);
    // System 15.5 regular: the body text and the size of the token images.
    static QFont base();
    // "Menlo" 13.5 when installed, else the system fixed font at 13.5 (code spans).
    static QFont mono();
    // The logical pixel size of a font made here.
    static double logicalSize(const QFont& font);
};

} // namespace quillet::app
