#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>

#include <optional>
#include <quillet/canvas_token.h>

namespace quillet::app {

// How a token kind is drawn: weight of its label, whether the label is underlined, the symbol
// before it ("" for none).
struct InlineTokenStyle {
    QFont::Weight weight = QFont::Medium;
    bool underline = false;
    QString symbol;
};

// The picture of one inline token: its label in its colour on a transparent ground, underlined
// for files, places and people, with a symbol before places and people. In a document the token
// is one U+FFFC whose image character format carries the token and names the picture.
class InlineTokenAttachment {
public:
    explicit InlineTokenAttachment(CanvasToken token) : token_(std::move(token)) {}

    const CanvasToken& token() const { return token_; }

    static InlineTokenStyle styleFor(CanvasToken::Kind kind);

    // Draws the picture with `baseFont` (the body font) at `devicePixelRatio` and sets image()
    // and bounds().
    void renderRetinaImage(const QFont& baseFont, qreal devicePixelRatio);
    // Sets bounds() alone, as renderRetinaImage would, without drawing.
    void measure(const QFont& baseFont);

    // In device pixels, with its device pixel ratio set; null before rendering.
    const QImage& image() const { return image_; }
    // Logical size; y is where the picture's bottom lies below the baseline (negative: below).
    QRectF bounds() const { return bounds_; }

    // The character format of the U+FFFC standing for the token, showing the document's image
    // resource `resourceName`; its font and colour are the body's, so text typed after it starts
    // plain.
    QTextCharFormat charFormat(const QString& resourceName, const QTextCharFormat& textFormat) const;

    // The token carried by the format of a U+FFFC; nothing for any other format.
    static std::optional<CanvasToken> tokenOf(const QTextFormat& format);
    // The markup written for the token of such a format.
    static QString markdownOf(const QTextFormat& format);

private:
    void render(const QFont& baseFont, qreal devicePixelRatio);

    CanvasToken token_;
    QImage image_;
    QRectF bounds_;
};

} // namespace quillet::app

Q_DECLARE_METATYPE(quillet::CanvasToken)
