#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

#include <optional>
#include <quillet/canvas_token.h>

class QQmlEngine;

namespace quillet::app {

// Token pictures drawn when they are first shown rather than when the body is loaded: a body of
// thousands of tokens then draws only the few on screen. A picture is named by an image URL that
// carries its token, so the text field's image loading (through this provider of the QML engine)
// or any document's resource lookup can draw it from the name alone.
class InlineTokenImageProvider : public QQuickImageProvider {
public:
    InlineTokenImageProvider();

    // Drawn for the sharpest screen of the system, so it stays sharp on any of them.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // "image://quillettoken/<kind>/<field>/<field>", the fields in base64url.
    static QString resourceName(const CanvasToken& token);
    // The token of such a name; nothing for any other name.
    static std::optional<CanvasToken> tokenOfName(const QString& name);
    // The token's picture at `devicePixelRatio`, with the body font.
    static QImage render(const CanvasToken& token, qreal devicePixelRatio);
    // Gives `engine` the provider unless it has one.
    static void installInto(QQmlEngine& engine);
};

} // namespace quillet::app
