// The pictures of inline tokens and the editor's colour reading.
#include "editor/body/canvas_color_from_hex.h"
#include "editor/body/canvas_fonts.h"
#include "editor/body/inline_token_attachment.h"
#include "support/print_qstring.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>
#include <cmath>

namespace quillet::app::testing {
namespace {

TEST(CanvasColorFromHexTest, ReadsTheLow24BitsOfTheLeadingHexNumber) {
    const struct {
        QString text;
        QColor expected;
    } cases[] = {
        {"#ECEEF2", QColor(236, 238, 242)},
        {"7D9EC2", QColor(0x7D, 0x9E, 0xC2)},
        {"#7D9EC2", QColor(0x7D, 0x9E, 0xC2)},
        {"  #7D9EC2 ", QColor(0x7D, 0x9E, 0xC2)},
        {"blue", QColor(0, 0, 11)},
        {"", QColor(0, 0, 0)},
        {"#", QColor(0, 0, 0)},
        {"#FFF", QColor(0, 0x0F, 0xFF)},           // no length check
        {"#11223344", QColor(0x22, 0x33, 0x44)},   // low 24 bits
        {"0x7D9EC2", QColor(0x7D, 0x9E, 0xC2)},
        {"FFFFFFFFFFFFFFFFFFFF", QColor(255, 255, 255)}, // saturates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(canvasColorFromHex(c.text), c.expected);
    }
}

// Extent of what was drawn, in image pixels. The edges stay at -1 when no pixel counts as ink, so
// a test can tell a blank picture from one with ink in column 0.
struct Ink {
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    // Longest run of ink on one row.
    int longestRow = 0;
    // True once one fully opaque pixel matches the asked colour; partly covered edge pixels do not
    // count.
    bool hasColour = false;
};

// Scans each pixel once, row by row from the top, and gathers the extent, the longest unbroken row
// and the colour match in the same pass.
Ink inkOf(const QImage& image, const QColor& colour) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Faint edge pixels count as blank, so smoothing neither widens the extent nor joins
            // two letters into one run. The run also starts again at 0 on each new row.
            if (pixel.alpha() < 40) {
                run = 0;
                continue;
            }
            ++run;
            ink.longestRow = std::max(ink.longestRow, run);
            // The left edge needs its own test for "unset": a plain minimum would stay at -1 for
            // good. The right edge can use a maximum, since any x is above -1.
            if (ink.left < 0 || x < ink.left) ink.left = x;
            ink.right = std::max(ink.right, x);
            // Rows come top down, so the first inked row is the top and the last one to write its
            // y is the bottom.
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
            // Only opaque pixels are compared, because partly covered ones may carry a blended
            // colour. A difference of 2 per channel is let through for rounding.
            if (pixel.alpha() == 255 && std::abs(pixel.red() - colour.red()) <= 2 &&
                std::abs(pixel.green() - colour.green()) <= 2 && std::abs(pixel.blue() - colour.blue()) <= 2)
                ink.hasColour = true;
        }
    }
    return ink;
}

double lineHeight() { return QFontMetricsF(CanvasFonts::base()).lineSpacing(); }

// Measures with the body size and the given weight, apart from the attachment, so the expected
// widths do not come from the code under test.
double labelWidth(const QString& label, QFont::Weight weight) {
    return QFontMetricsF(CanvasFonts::system(CanvasFonts::bodySize, weight)).horizontalAdvance(label);
}

// An attachment has to be rendered before its bounds and image are read; this does both steps and
// hands back the finished one.
InlineTokenAttachment rendered(const CanvasToken& token, qreal ratio = 1) {
    InlineTokenAttachment attachment(token);
    attachment.renderRetinaImage(CanvasFonts::base(), ratio);
    return attachment;
}

TEST(InlineTokenImageTest, UrgentTagIsASemiboldRoseLabelWithoutUnderline) {
    const auto urgent = rendered(CanvasToken::tag("URGENT"));
    // The token is made from upper-case text while the width is measured for "#urgent", so the
    // exact match below also depends on the label being lowered and prefixed.
    const double width = labelWidth("#urgent", QFont::DemiBold);
    // The side margins add 3 in all and the sum is rounded up to a whole unit: a label 48.2 wide
    // gives 51.2, so bounds of 52.
    EXPECT_EQ(urgent.bounds().width(), std::ceil(width + 3));
    EXPECT_GT(width, labelWidth("#urgent", QFont::Normal)); // semibold is wider
    const Ink ink = inkOf(urgent.image(), QColor(0xB8, 0x78, 0x78));
    EXPECT_TRUE(ink.hasColour);
    EXPECT_GE(ink.left, 1);
    // No row is inked across the label.
    EXPECT_LT(ink.longestRow, width * 0.6);
}

TEST(InlineTokenImageTest, PersonLabelIsUnderlinedAfterThePersonSymbol) {
    const auto person = rendered(CanvasToken::person("p-1", "Ana"));
    const auto text = rendered(CanvasToken::goal("g-1", "Ana")); // same label, no symbol
    // The symbol is 3 smaller than the body font but at least 10.5, and 3.5 more comes before the
    // label. A body size of 15 would give 12 + 3.5 = 15.5, a size of 12 would give 10.5 + 3.5 =
    // 14.
    const double symbolWidth = std::max(CanvasFonts::bodySize - 3, 10.5) + 3.5;
    const double label = labelWidth("@Ana", QFont::Medium);
    EXPECT_EQ(person.bounds().width(), std::ceil(label + symbolWidth + 3));
    const Ink ink = inkOf(person.image(), QColor(0x96, 0x8E, 0xB0));
    EXPECT_TRUE(ink.hasColour);
    EXPECT_LE(ink.left, 4); // the symbol starts at the left margin
    EXPECT_GE(ink.longestRow, static_cast<int>(label * 0.9)); // the underline
    // The ink has to reach the end of the label after it was moved right by the symbol, so the
    // symbol takes its own room instead of covering letters.
    EXPECT_GE(ink.right, static_cast<int>(symbolWidth + label * 0.9));
    EXPECT_TRUE(inkOf(text.image(), QColor(0x78, 0x94, 0xB8)).hasColour);
}

TEST(InlineTokenImageTest, AnEmptyFileNameLeavesOnlyTheMargins) {
    const auto file = rendered(CanvasToken::file("a-1", ""));
    // Without a label the width is ceil(0 + 3) = 3, while the height stays a full line.
    EXPECT_EQ(file.bounds().width(), 3);
    EXPECT_EQ(file.bounds().height(), std::ceil(lineHeight()));
    EXPECT_EQ(file.image().width(), 3);
    // No pixel counts as ink, so the right edge is still -1. The colour passed in plays no part
    // here.
    EXPECT_EQ(inkOf(file.image(), Qt::white).right, -1);
}

TEST(InlineTokenImageTest, ALongPlaceLabelIsNeverCut) {
    const QString label = "Jalan Jenderal Sudirman Kav. 52-53, Senayan, Kebayoran Baru, Jakarta Selatan";
    const auto place = rendered(CanvasToken::location(label.toStdString(), ""));
    const double width = labelWidth(label, QFont::Medium);
    // Bounds are rounded up, so they may exceed the measured width plus margins but not fall below
    // it, as a shortened label would.
    EXPECT_GE(place.bounds().width(), width + 3);
    const Ink ink = inkOf(place.image(), QColor(0x7D, 0x9E, 0xC2));
    // Wide bounds alone do not show that the text was drawn to its end, so the last ink must lie
    // within about 4 pixels of the right edge.
    EXPECT_GE(ink.right, static_cast<int>(place.bounds().width() - 4));
    EXPECT_LT(ink.right, place.image().width());
}

TEST(InlineTokenImageTest, PicturesAreDrawnAtTheDevicePixelRatio) {
    const auto one = rendered(CanvasToken::tag("urgent"), 1);
    const auto two = rendered(CanvasToken::tag("urgent"), 2);
    EXPECT_EQ(two.bounds().size(), one.bounds().size());
    EXPECT_EQ(two.image().devicePixelRatio(), 2);
    // Bounds are in logical units and stay the same at both ratios; only the pixel count doubles.
    // They are whole numbers, so the product converts to int without loss.
    EXPECT_EQ(two.image().width(), static_cast<int>(one.bounds().width() * 2));
    EXPECT_EQ(two.image().height(), static_cast<int>(one.bounds().height() * 2));
    // A picture one line high sits on the baseline like the text around it.
    EXPECT_NEAR(one.bounds().y(), -QFontMetricsF(CanvasFonts::base()).descent(), 0.51);
}

TEST(InlineTokenImageTest, TheFormatCarriesTheToken) {
    const auto goal = rendered(CanvasToken::goal("g-1", "Work"));
    // This name says nothing about the token, so tokenOf and markdownOf can only read it from what
    // the format itself holds.
    const QTextCharFormat format = goal.charFormat("quillet-token:1", QTextCharFormat());
    EXPECT_TRUE(format.isImageFormat());
    EXPECT_EQ(InlineTokenAttachment::tokenOf(format), CanvasToken::goal("g-1", "Work"));
    EXPECT_EQ(InlineTokenAttachment::markdownOf(format), "[[goal:g-1|Work]]");
    EXPECT_FALSE(InlineTokenAttachment::tokenOf(QTextCharFormat()));
}

} // namespace
} // namespace quillet::app::testing
