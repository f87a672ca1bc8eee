#include "editor/body/canvas_text_attributes.h"

#include "editor/body/canvas_color_from_hex.h"
#include "editor/body/canvas_fonts.h"

namespace quillet::app {

QColor CanvasTextAttributes::textColor() { return canvasColorFromHex(u"#ECEEF2"); }

QTextCharFormat CanvasTextAttributes::text() {
    QTextCharFormat format;
    // Only what differs from the default font: every property in a format is compared again
    // whenever the layout merges the line styling over it.
    format.setFont(CanvasFonts::base(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(textColor());
    return format;
}

QTextBlockFormat CanvasTextAttributes::block() {
    QTextBlockFormat format;
    format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setBottomMargin(paragraphSpacing);
    return format;
}

} // namespace quillet::app
