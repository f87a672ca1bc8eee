// The canvas body on screen: the placeholder, typing, the screen's one-shot actions, and pictures
// of its states. Runs at scale 1 and, as a second ctest entry, at scale 2. Any QML warning fails.
#include "editor/body/rich_canvas_text_view.h"
#include "support/canvas_body_fixture.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

// One line for each block rule, with all five token kinds and the inline styles among them. Tests
// compare the serialized body with this exact text, so each line must be in the form the
// serializer writes.
const QString everyKind = QString::fromUtf8(
    "# Rapat mingguan\n"
    "## Agenda tim\n"
    "### Catatan kecil\n"
    "Bahas [[tag:urgent]] dengan [[person:p-1|Ana Putri]] untuk [[goal:g-1|Kantor baru]].\n"
    "Lampiran [[file:a-1|laporan-q1.pdf]] dan lokasi [[loc:Monas|-6.175392,106.827153]]\n"
    "> kutipan dengan *miring* dan **tebal**\n"
    "☐ kirim **laporan** ke `finance`\n"
    "☑ bayar listrik ~~kemarin~~\n"
    "- satu butir\n"
    "• butir titik\n"
    "12. langkah dua belas\n"
    "───\n"
    "Lihat https://contoh.id/rapat dan ~~coret~~ biasa.");

class CanvasViewTest : public CanvasBodyFixture {
protected:
    // Queued events run first so that bindings and posted updates take effect; grabbing the window
    // then forces a frame, which brings layout and item geometry up to date before a test reads
    // them.
    void settle() override {
        QCoreApplication::processEvents();
        window->grabWindow();
    }
    bool placeholderShown() { return item("canvasPlaceholder")->isVisible(); }
    // The suffix keeps the pictures of the scale 2 run from overwriting those of the scale 1 run,
    // which uses the same names.
    void screenshot(const QString& name) {
        const bool scale2 = qFuzzyCompare(window->devicePixelRatio(), 2.0);
        harness->saveScreenshot("canvas_" + name + (scale2 ? "@2x" : ""));
    }
};

TEST_F(CanvasViewTest, PlaceholderShowsWhileTheBodyIsEmpty) {
    settle();
    EXPECT_TRUE(placeholderShown());
    EXPECT_EQ(item("canvasPlaceholder")->property("text").toString(),
              QString::fromUtf8("Write anything, type / for commands…"));
    screenshot("empty");

    // Keys are sent to the window and reach whichever item has focus, so the typing below means
    // nothing unless the click gave focus to the body.
    clickQuickItem(body);
    ASSERT_TRUE(body->hasActiveFocus());
    typeText(window, "h");
    settle();
    EXPECT_FALSE(placeholderShown());
    EXPECT_EQ(publishedBody(), "h");
    screenshot("typing");

    QTest::keyClick(window, Qt::Key_Backspace);
    settle();
    EXPECT_TRUE(placeholderShown());
    EXPECT_EQ(publishedBody(), "");
}

TEST_F(CanvasViewTest, ShowsEveryTokenKindAndLineRule) {
    setBody(everyKind);
    EXPECT_FALSE(placeholderShown());
    // The document shows tokens as pictures, yet the Markdown read back must equal the input
    // character for character.
    EXPECT_EQ(coordinator->serializeMarkdown(), everyKind);
    // Pictures follow the window's pixel ratio.
    EXPECT_EQ(coordinator->devicePixelRatio(), window->devicePixelRatio());
    screenshot("tokens_and_rules");

    // Select a word with the keyboard, focused.
    clickQuickItem(body);
    // Ctrl+Shift+Right extends the selection from here by a word. More than 3 selected characters
    // rules out a step of a single character.
    body->setProperty("cursorPosition", 2);
    QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    settle();
    EXPECT_GT(body->property("selectedText").toString().size(), 3);
    screenshot("selection");
}

TEST_F(CanvasViewTest, TypingAfterATokenStaysPlainAndKeepsTheCaret) {
    setBody("[[tag:urgent]]");
    clickQuickItem(body);
    // A token takes one position in the document however long its Markdown is, so 1 is just behind
    // it. Three typed characters then put the caret at 4.
    body->setProperty("cursorPosition", 1);
    typeText(window, " ok");
    settle();
    // Typed text normally takes the format of the character before the caret, here the token's.
    // Plain text after the closing brackets shows that it was not carried on.
    EXPECT_EQ(publishedBody(), "[[tag:urgent]] ok");
    EXPECT_EQ(body->property("cursorPosition").toInt(), 4);
}

TEST_F(CanvasViewTest, PendingActionsArePerformedOnceAndCleared) {
    setBody("x");
    // The body has no focus yet, so the tokens go on a line of their own after the existing "x"
    // and not at a caret.
    window->setProperty("action", QVariant::fromValue(CanvasEditorAction::insertFileTokens(
                                      {{"a-1", "one.pdf"}, {"a-2", "two.txt"}})));
    settle();
    // The second round gives an action that was not cleared a chance to run again, which the count
    // of 1 below rules out.
    settle();
    EXPECT_EQ(publishedBody(), "x\n[[file:a-1|one.pdf]] [[file:a-2|two.txt]] ");
    EXPECT_EQ(window->property("performed").toInt(), 1);
    // An invalid QVariant is the cleared state of the property.
    EXPECT_FALSE(window->property("action").isValid());
    EXPECT_EQ(store->services().haptics.get(), fixture.haptics.get());
    // Two tokens go in with one action, so there is one light impact and not one for each token.
    EXPECT_EQ(fixture.haptics->impacts, std::vector<HapticStyle>{HapticStyle::light});

    window->setProperty("action", QVariant::fromValue(CanvasEditorAction::focusBody()));
    settle();
    settle();
    EXPECT_TRUE(body->hasActiveFocus());
    // Focused now: the token goes in at the caret.
    body->setProperty("cursorPosition", 1);
    window->setProperty("action", QVariant::fromValue(CanvasEditorAction::insertPersonToken("p-1", "Ana")));
    settle();
    settle();
    EXPECT_EQ(publishedBody(), "x[[person:p-1|Ana]] \n[[file:a-1|one.pdf]] [[file:a-2|two.txt]] ");
    // "x" takes position 0, the token 1 and the space added after it 2, which leaves the caret at
    // 3, ready for typing.
    EXPECT_EQ(body->property("cursorPosition").toInt(), 3);
    screenshot("after_actions");
}

TEST_F(CanvasViewTest, ALongBodyScrolls) {
    QString text = everyKind;
    for (int i = 0; i < 4; ++i) text += "\n" + everyKind;
    setBody(text);
    clickQuickItemAt(body, QPointF(100, 40));
    // Only the caret is moved; the flickable has to follow it by itself for contentY to rise above
    // 0.
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_GT(item("canvasBodyFlick")->property("contentY").toDouble(), 0);
    screenshot("scrolled_to_end");
}

// A body too long to build whole is built only where it is in view, as the text field does for a
// long text set through its own property; a short one again whole.
TEST_F(CanvasViewTest, AVeryLongBodyBuildsOnlyTheLinesInView) {
    // A Qt Quick item with this flag is told when the visible area changes, which it needs in
    // order to build only the lines in view. The test reads the flag as the sign of that mode.
    auto inViewOnly = [&] { return body->flags().testFlag(QQuickItem::ItemObservesViewport); };
    QString text = everyKind;
    while (text.size() < 20000) text += "\n" + everyKind;
    const struct {
        QString body;
        bool inViewOnly;
    } steps[] = {{everyKind, false}, {text, true}, {everyKind, false}, {text, true}};
    // Short and long bodies take turns in the same item, so the mode has to be chosen anew on each
    // load, in both directions, and not just once.
    for (const auto& step : steps) {
        setBody(step.body);
        EXPECT_EQ(inViewOnly(), step.inViewOnly) << step.body.size();
    }
    clickQuickItemAt(body, QPointF(100, 40));
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_GT(item("canvasBodyFlick")->property("contentY").toDouble(), 0);
    screenshot("long_body_at_end");
    // Lines that were not built for the screen are still in the document, so the whole text must
    // come back. The last step left the long body loaded.
    EXPECT_EQ(coordinator->serializeMarkdown(), text);
}

} // namespace
} // namespace quillet::app::testing
