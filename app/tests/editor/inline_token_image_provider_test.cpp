// Token pictures drawn on demand: the names that carry their tokens, and pictures equal to the
// ones drawn at once.
#include "editor/body/canvas_fonts.h"
#include "editor/body/inline_token_attachment.h"
#include "editor/body/inline_token_image_provider.h"
#include "editor/body/rich_canvas_text_view.h"
#include "support/print_qstring.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include <quillet/canvas_formatter.h>

namespace quillet::app::testing {
namespace {

// The reference picture: the token is rendered directly, without a name, a document or a provider
// in between.
QImage drawnAtOnce(const CanvasToken& token, qreal ratio) {
    InlineTokenAttachment attachment(token);
    attachment.renderRetinaImage(CanvasFonts::base(), ratio);
    return attachment.image();
}

TEST(InlineTokenImageProviderTest, NamesCarryTheirTokensThroughTheUrlAndTheEngine) {
    const std::string long_(500, 'x');
    // The texts hold characters that have a meaning in a URL or in token Markdown, such as / ? # %
    // & + | and ], besides non-ASCII, empty, blank and very long parts. A name must bring each of
    // them back unchanged.
    const CanvasToken tokens[] = {
        CanvasToken::file("att-1", "laporan/final|v2].pdf"),
        CanvasToken::file("a", ""),
        CanvasToken::tag("urgent"),
        CanvasToken::tag("pin", "besok pagi"),
        CanvasToken::goal("g-1", "Rumah 100% baru"),
        CanvasToken::location("Kafé ☕ Monas", "https://maps.example/?q=-6.17,106.82&z=1#x"),
        CanvasToken::location("Kantor", ""),
        CanvasToken::person(" ", "Budi"),
        CanvasToken::person("p-" + long_, "Ana + Putri = ?/"),
    };
    InlineTokenImageProvider provider;
    for (const CanvasToken& token : tokens) {
        const QString name = InlineTokenImageProvider::resourceName(token);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(InlineTokenImageProvider::tokenOfName(name), token);
        // A document resolves the name as a URL; the engine hands its provider the part after it.
        const QUrl url(name);
        // QUrl may rewrite a string when it parses and prints it, so the name has to survive that
        // trip too.
        EXPECT_EQ(InlineTokenImageProvider::tokenOfName(url.toString()), token);
        QSize size;
        const QImage image =
            provider.requestImage(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1), &size, QSize());
        EXPECT_EQ(image, drawnAtOnce(token, qGuiApp->devicePixelRatio()));
        EXPECT_EQ(size, image.size());
    }
    // Distinct tokens, distinct names.
    EXPECT_NE(InlineTokenImageProvider::resourceName(CanvasToken::goal("g", "ab")),
              InlineTokenImageProvider::resourceName(CanvasToken::location("g", "ab")));

    // Each name breaks one rule: another scheme, an unknown kind, characters that cannot be
    // decoded, a missing part, another provider.
    for (const QString name : {"quillet-token:1", "image://quillettoken/9/YQ/YQ", "image://quillettoken/0/!!/YQ",
                               "image://quillettoken/0/YQ", "image://other/0/YQ/YQ"}) {
        EXPECT_FALSE(InlineTokenImageProvider::tokenOfName(name)) << name.toStdString();
        QSize size;
        // Only the path is passed on. For "quillet-token:1" the path is "1", so the provider is
        // asked for an empty id and must still return a picture.
        const QImage image = provider.requestImage(QUrl(name).path().mid(1), &size, QSize());
        EXPECT_FALSE(image.isNull()) << name.toStdString(); // the text field warns about an empty one
    }

    QQmlEngine engine;
    InlineTokenImageProvider::installInto(engine);
    QQmlImageProviderBase* installed = engine.imageProvider(QStringLiteral("quillettoken"));
    ASSERT_TRUE(installed);
    // A second install must keep the provider that is there, because the engine owns it and may
    // already be using it; the same pointer has to come back.
    InlineTokenImageProvider::installInto(engine);
    EXPECT_EQ(engine.imageProvider(QStringLiteral("quillettoken")), installed);
}

// The load only measures: every token's picture, asked for later, is the one drawn at once, in the
// place and size the layout gave it, at the editor's pixel ratio as it is then.
TEST(InlineTokenImageProviderTest, PicturesAskedForLaterMatchTheOnesDrawnAtOnce) {
    // Seven tokens in all. One person occurs twice, and another has the same label under a
    // different id, so a lookup by label alone would mix them up.
    const QString body = QString::fromUtf8(
        "## [[goal:g-1|Rumah]] dan [[person:p-1|Ana Putri]]\n"
        "☐ [[file:a-1|laporan.pdf]] [[tag:urgent]] di [[loc:Monas|-6.17,106.82]]\n"
        "[[person:p-2|Ana Putri]] [[person:p-1|Ana Putri]]");
    QTextDocument document;
    RichCanvasTextView view;
    view.setDevicePixelRatio(1);
    view.attach(&document);
    view.loadMarkdown(body);

    for (const qreal ratio : {1.0, 2.0}) {
        // The body is loaded once, at ratio 1. Only the ratio changes here, so pictures at ratio 2
        // have to come from a fresh request and not from the load.
        view.setDevicePixelRatio(ratio);
        int seen = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // Qt joins neighbouring characters of equal format into one fragment. The tokens here
            // have other text or a block end between them, so each is a fragment of its own.
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                const std::optional<CanvasToken> token = InlineTokenAttachment::tokenOf(format);
                if (!token) continue;
                ++seen;
                SCOPED_TRACE(InlineTokenAttachment::markdownOf(format).toStdString());
                InlineTokenAttachment atOnce(*token);
                // The base font is used for the token in the heading as well: a token's picture
                // does not grow with its line.
                atOnce.renderRetinaImage(CanvasFonts::base(), ratio);
                const QTextImageFormat image = format.toImageFormat();
                // The layout size is in logical units, so it must be the same at both ratios
                // although the pictures differ in pixels.
                EXPECT_EQ(image.width(), atOnce.bounds().width());
                EXPECT_EQ(image.height(), atOnce.bounds().height());
                // Asks the document by the name in the format, the way the layout finds a picture.
                const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(image.name()));
                EXPECT_EQ(picture.value<QImage>(), atOnce.image());
                EXPECT_EQ(picture.value<QImage>().devicePixelRatio(), ratio);
            }
        }
        // Without this count the checks above would also pass if no token were found.
        EXPECT_EQ(seen, 7);
    }
    // Asking for pictures and changing the ratio must leave the text as it was loaded.
    EXPECT_EQ(view.serializeMarkdown(), body);
}

} // namespace
} // namespace quillet::app::testing
