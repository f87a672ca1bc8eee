/*
 * Turns a token into a picture that sits in the text like a word. Both measure and
 * renderRetinaImage go through render, which computes the bounds and, given a pixel ratio, also
 * paints the label with its optional symbol and underline. charFormat then puts the size, the
 * token and its markdown into an image format, from which tokenOf and markdownOf read the last two
 * back; it uses the latest bounds, so a measure or render has to come before it.
 */
#include "editor/body/inline_token_attachment.h"

#include "editor/body/canvas_color_from_hex.h"
#include "editor/body/canvas_fonts.h"
#include "theme/quillet_vector_icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextImageFormat>

#include <algorithm>
#include <cmath>

namespace quillet::app {

namespace {

constexpr int tokenProperty = QTextFormat::UserProperty + 0x51;
constexpr int markdownProperty = QTextFormat::UserProperty + 0x52;

QString fromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

InlineTokenStyle InlineTokenAttachment::styleFor(CanvasToken::Kind kind) {
    switch (kind) {
    case CanvasToken::Kind::file:
        return {QFont::Medium, true, {}};
    case CanvasToken::Kind::tag:
    case CanvasToken::Kind::goal:
        return {QFont::DemiBold, false, {}};
    case CanvasToken::Kind::location:
        return {QFont::Medium, true, QStringLiteral("mappin.and.ellipse")};
    case CanvasToken::Kind::person:
        return {QFont::Medium, true, QStringLiteral("person.fill")};
    }
    return {};
}

void InlineTokenAttachment::measure(const QFont& baseFont) { render(baseFont, 0); }

void InlineTokenAttachment::renderRetinaImage(const QFont& baseFont, qreal devicePixelRatio) {
    // A ratio of 0 or less would make render stop after measuring, so it becomes 1.
    render(baseFont, devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

// The size and place always; the picture only at a ratio above 0.
void InlineTokenAttachment::render(const QFont& baseFont, qreal devicePixelRatio) {
    const InlineTokenStyle style = styleFor(token_.kind());
    const double size = CanvasFonts::logicalSize(baseFont);
    const QFont font = CanvasFonts::system(size, style.weight);
    const QColor colour = canvasColorFromHex(fromStd(token_.colorHex()));
    const QString label = fromStd(token_.displayLabel());

    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(label);
    const double textHeight = metrics.height();
    const QFontMetricsF baseMetrics(baseFont);
    const double lineHeight = baseMetrics.lineSpacing();

    const bool hasSymbol = !style.symbol.isEmpty() && QuilletVectorIcon::isKnownName(style.symbol);
    // At size 15.5 a symbol is 12.5 wide and takes up 16 with its gap; its side does not fall
    // below 10.5.
    const double symbolSide = hasSymbol ? std::max(size - 3.0, 10.5) : 0.0;
    const double symbolWidth = hasSymbol ? symbolSide + 3.5 : 0.0;

    // The 3.0 is a margin of 1.5 on each side; painting starts at that same offset.
    const double width = std::ceil(textWidth + symbolWidth + 3.0);
    const double height = std::max(0.0, std::ceil(std::max({textHeight, lineHeight, symbolSide})));
    const double descender = -baseMetrics.descent();
    bounds_ = QRectF(0, descender - (height - lineHeight) / 2.0, width, height);
    if (devicePixelRatio <= 0) return;

    const qreal ratio = devicePixelRatio;
    // At least one pixel each way, since a QImage without pixels is null and cannot be painted on.
    QImage image(std::max(1, static_cast<int>(std::ceil(width * ratio))),
                 std::max(1, static_cast<int>(std::ceil(height * ratio))), QImage::Format_ARGB32_Premultiplied);
    // Lets the painter work in logical units, the same ones as the bounds.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The enclosing braces end the painter before the image it paints on is moved into image_.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (hasSymbol) {
            painter.save();
            painter.translate(1.5, (height - symbolSide) / 2.0);
            QuilletVectorIcon::paintNamed(painter, style.symbol, QSizeF(symbolSide, symbolSide), colour);
            painter.restore();
        }
        const double x = 1.5 + symbolWidth;
        const double baseline = (height - textHeight) / 2.0 + metrics.ascent();
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(x, baseline), label);
        if (style.underline && textWidth > 0) {
            QColor line = colour;
            line.setAlphaF(0.75f);
            const double thickness = std::max(1.0, metrics.lineWidth());
            painter.fillRect(QRectF(x, baseline + metrics.underlinePos(), textWidth, thickness), line);
        }
    }
    image_ = std::move(image);
}

QTextCharFormat InlineTokenAttachment::charFormat(const QString& resourceName, const QTextCharFormat& textFormat) const {
    QTextImageFormat format;
    // Merged first so that the settings below win over anything the text format brings along.
    format.merge(textFormat);
    format.setObjectType(QTextFormat::ImageObject);
    format.setName(resourceName);
    format.setWidth(bounds_.width());
    format.setHeight(bounds_.height());
    // The picture is one body line high: aligned to the line's bottom it reaches the descent below
    // the baseline and leaves the line as high as a line of text (the text field's renderer draws
    // no baseline alignment for pictures).
    format.setVerticalAlignment(QTextCharFormat::AlignBottom);
    format.setProperty(tokenProperty, QVariant::fromValue(token_));
    format.setProperty(markdownProperty, fromStd(token_.markdownString()));
    return format;
}

std::optional<CanvasToken> InlineTokenAttachment::tokenOf(const QTextFormat& format) {
    // An ordinary picture lacks the token property and gives nullopt.
    if (!format.isImageFormat() || !format.hasProperty(tokenProperty)) return std::nullopt;
    return format.property(tokenProperty).value<CanvasToken>();
}

QString InlineTokenAttachment::markdownOf(const QTextFormat& format) {
    // Without the property the QVariant is invalid and the result is an empty string.
    return format.property(markdownProperty).toString();
}

} // namespace quillet::app
