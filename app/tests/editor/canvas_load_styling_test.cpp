// Loading a whole body at once (the editor opening, an update from the store) builds the same
// document and styling as the text arriving the ordinary way: characters, token formats, block
// formats, and the display formats of every line equal to those the per-line pass gives the same
// text typed in.
#include "editor/body/canvas_text_attributes.h"
#include "editor/body/inline_token_attachment.h"
#include "editor/body/rich_canvas_text_view.h"
#include "support/print_qstring.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cctype>

#include <quillet/canvas_formatter.h>

namespace quillet::app::testing {
namespace {

const QChar object(0xFFFC);

struct Body {
    const char* name;
    QString markdown;
};

const Body bodies[] = {
    {"every token kind",
     "a [[person:p-1|Ana Putri]] b [[tag:urgent]] [[file:att-1|laporan.pdf]]\n"
     "[[loc:Kantor|-6.2,106.8]] and [[goal:g-1|Tujuan]]"},
    {"headings", "# Satu\n## Dua [[tag:todo]]\n### Tiga **tebal**\n#Tanpa spasi **x**"},
    {"quotes and lists",
     "> kutipan *miring* [[person:p-2|Budi]]\n- satu\n* dua\n• tiga [[tag:urgent]]\n1. nomor `kode`\n12. lagi"},
    {"checkboxes", QString::fromUtf8("☑ selesai **x** [[tag:todo]]\n☐ belum **y** ~~z~~\n  ☐ menjorok")},
    {"inline spans",
     "**tebal** *miring* ~~coret~~ `kode` https://contoh.id/a?b=c [[file:att-2|f.pdf]] "
     "http://x.y/z **a [[tag:urgent]] b** `c [[tag:todo]]`"},
    {"dividers", QString::fromUtf8("---\n───\n***\n - - -\n--- x")},
    {"line breaks of every kind",
     QString("satu\r\ndua [[tag:urgent]]\rtiga") + QChar(0x2029) + "empat" + QChar(0x2028) + "lima\r\n[[tag:todo]]"},
    {"odd characters",
     QString("a") + QChar(0x00A0) + "b\t" + object + " [[tag:\n" + QString::fromUtf8("😀 **é**\n\n")},
};

void PrintTo(const Body& body, std::ostream* out) { *out << body.name; }

// The display formats of a block, as comparable text.
QString shown(const QTextBlock& block) {
    QString out;
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        out += QString("[%1+%2").arg(range.start).arg(range.length);
        const auto properties = range.format.properties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            out += QString(" %1=%2").arg(it.key()).arg(it.value().toString() + it.value().typeName());
        out += "]";
    }
    return out;
}

void expectSameStyling(const QTextDocument& actual, const QTextDocument& expected) {
    ASSERT_EQ(actual.toRawText(), expected.toRawText());
    QTextBlock a = actual.begin();
    QTextBlock e = expected.begin();
    for (; a.isValid() && e.isValid(); a = a.next(), e = e.next()) {
        SCOPED_TRACE(::testing::Message() << "line " << a.blockNumber() << ": " << a.text().toStdString());
        EXPECT_EQ(shown(a), shown(e));
        // Equal formats, not just equal properties: the same colours, fonts and lines.
        const auto actualRanges = a.layout()->formats();
        const auto expectedRanges = e.layout()->formats();
        ASSERT_EQ(actualRanges.size(), expectedRanges.size());
        for (qsizetype i = 0; i < actualRanges.size(); ++i) EXPECT_TRUE(actualRanges[i] == expectedRanges[i]);
    }
    EXPECT_FALSE(a.isValid() || e.isValid());
}

class CanvasLoadStylingTest : public ::testing::TestWithParam<Body> {};

// Loaded at once, or the editor opened on it, against the same text typed into an empty editor
// (each line styled by the ordinary per-line pass).
TEST_P(CanvasLoadStylingTest, LinesAreStyledAsTheOrdinaryPassStylesThem) {
    const Body& body = GetParam();
    QTextDocument loaded;
    RichCanvasTextView loader;
    loader.attach(&loaded);
    loader.update(body.markdown, std::nullopt);

    QTextDocument opened;
    RichCanvasTextView opener;
    opener.setMarkdownText(body.markdown);
    opener.attach(&opened);

    QTextDocument typed;
    RichCanvasTextView typist;
    typist.attach(&typed);
    QTextCursor(&typed).insertText(loaded.toRawText());

    {
        SCOPED_TRACE("loaded");
        expectSameStyling(loaded, typed);
    }
    {
        SCOPED_TRACE("opened");
        expectSameStyling(opened, typed);
    }
}

// Every text character in the text attributes, every token its own picture format, every line
// the editor's block format: what inserting the body piece by piece gave.
TEST_P(CanvasLoadStylingTest, CharactersTokensAndLinesKeepTheirFormats) {
    const Body& body = GetParam();
    QTextDocument document;
    RichCanvasTextView view;
    view.attach(&document);
    view.update(body.markdown, std::nullopt);

    std::vector<CanvasToken> expectedTokens;
    for (const CanvasSegment& segment : QuilletCanvasFormatter::parseSegments(body.markdown.toStdString()))
        if (const auto* token = std::get_if<CanvasToken>(&segment.value)) expectedTokens.push_back(*token);

    const QTextCharFormat text = CanvasTextAttributes::text();
    const QTextBlockFormat lineFormat = CanvasTextAttributes::block();
    std::vector<CanvasToken> tokens;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        SCOPED_TRACE(::testing::Message() << "line " << block.blockNumber());
        EXPECT_EQ(block.blockFormat().lineHeight(), lineFormat.lineHeight());
        EXPECT_EQ(block.blockFormat().lineHeightType(), lineFormat.lineHeightType());
        EXPECT_EQ(block.blockFormat().bottomMargin(), lineFormat.bottomMargin());
        EXPECT_TRUE(block.charFormat() == text);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (const auto token = InlineTokenAttachment::tokenOf(format)) {
                // Equal tokens side by side share a fragment: every character counts.
                for (const QChar c : fragment.text()) {
                    EXPECT_EQ(c, object);
                    tokens.push_back(*token);
                }
                EXPECT_TRUE(document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name())).isValid());
            } else {
                EXPECT_TRUE(format == text) << fragment.text().toStdString();
            }
        }
    }
    EXPECT_EQ(tokens, expectedTokens);
}

INSTANTIATE_TEST_SUITE_P(Bodies, CanvasLoadStylingTest, ::testing::ValuesIn(bodies),
                         [](const ::testing::TestParamInfo<Body>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
} // namespace quillet::app::testing
