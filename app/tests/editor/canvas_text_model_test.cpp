// The canvas body over a bare QTextDocument: markdown in and out, token insertion and removal,
// the update cycle with its echo guard, auto-format and the placeholder state.
#include "editor/body/rich_canvas_text_view.h"
#include "platform/recorder_haptics.h"
#include "support/print_qstring.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

// U+FFFC, the character Qt keeps in the text for an inline object. A token takes up exactly one of
// these, so positions and lengths below count a token as 1, however long its markup is.
const QChar object(0xFFFC);

class CanvasTextModelTest : public ::testing::Test {
protected:
    // The document starts empty and no body is loaded here, so a test that skips load() sees the
    // view as it is straight after attach().
    void SetUp() override {
        view.setHaptics(haptics);
        view.attach(&document);
    }

    // Uses the same update() that delivers a body from outside, with no action beside it. Calling
    // it again replaces the earlier body, which the table-driven tests rely on to reuse one view.
    void load(const QString& markdown) { view.update(markdown, std::nullopt); }
    // Raw text keeps U+00A0 and shows a block break as U+2029; toPlainText() would turn them into
    // a blank and a line feed.
    QString text() const { return document.toRawText(); }
    // characterCount() includes the separator that ends the last block, so an empty document
    // reports 1 and has length 0 here.
    int length() const { return document.characterCount() - 1; }

    // An edit the user makes in the text field.
    void userTypes(int at, const QString& typed) {
        // The edit goes through a cursor of its own and not through the view, so the view can
        // learn of it only from the document.
        QTextCursor cursor(&document);
        cursor.setPosition(at);
        cursor.insertText(typed);
    }

    // Declared before the view so that it is destroyed after it; the view holds a pointer to it
    // from attach().
    QTextDocument document;
    RichCanvasTextView view;
    std::shared_ptr<RecorderHaptics> haptics = std::make_shared<RecorderHaptics>();
};

TEST_F(CanvasTextModelTest, TagTokenLoadsAsOneCharacterAndSerialisesBack) {
    const QString body = "a [[tag:urgent]] b";
    load(body);
    // Five characters: "a", a blank, the token at index 2, a blank and "b".
    EXPECT_EQ(text(), QString("a ") + object + " b");
    EXPECT_EQ(length(), 5);
    const auto token = view.tokenAt(2);
    ASSERT_TRUE(token);
    EXPECT_EQ(*token, CanvasToken::tag("urgent"));
    EXPECT_FALSE(view.tokenAt(1));
    EXPECT_EQ(view.serializeMarkdown().toUtf8(), body.toUtf8());
    // Loading also sets the last emitted text, although nothing was published by an edit.
    EXPECT_EQ(view.lastEmittedMarkdown(), body);
}

TEST_F(CanvasTextModelTest, BodiesRoundTripUnchanged) {
    const struct {
        const char* name;
        QString body;
        int tokens;
    } cases[] = {
        {"every token kind",
         "[[file:att-1|notes.pdf]] [[tag:urgent]] [[tag:due:2025-02-03]] [[goal:g-1|Work]] "
         "[[loc:Monas|-6.175392,106.827153]] [[loc:Kantor]] [[person:p-1|Ana]]",
         7},
        {"tokens side by side", "[[tag:urgent]][[tag:urgent]][[person:p-1|Ana]]", 3},
        {"no-break space", QString("a") + QChar(0x00A0) + "b " + QChar(0x00A0), 0},
        {"tabs", "\tx\t[[tag:todo]]\t", 1},
        {"surrogate pairs", QString::fromUtf8("😀 [[tag:urgent]] 👍🏽 end"), 1},
        {"Indonesian lines", QString::fromUtf8("Rapat besok jam 9 di kantor\n☐ beli susu\n☑ bayar listrik\n"), 0},
        {"markdown lines", "# Judul\n\n- satu\n- dua **tebal**\n> kutip\n---\n", 0},
        {"malformed markup", "[[tag: and [[file:x]] and [[person:|]", 0},
        {"orphan object character", QString("a") + object + "b", 0},
        {"line separator stays in its line", QString("a") + QChar(0x2028) + "b", 0},
        {"empty", "", 0},
        {"only line breaks", "\n\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.body);
        EXPECT_EQ(view.serializeMarkdown().toUtf8(), c.body.toUtf8());
        int tokens = 0;
        // Counting tokens matters because markup left as literal text would also round trip.
        // Malformed markup and a bare object character must come back unchanged while giving no
        // token.
        for (int i = 0; i < length(); ++i)
            if (view.tokenAt(i)) ++tokens;
        EXPECT_EQ(tokens, c.tokens);
    }
}

// The document keeps lines as blocks, so these line ends are written back as "\n".
TEST_F(CanvasTextModelTest, OtherLineBreaksComeBackAsLineFeeds) {
    const struct {
        const char* name;
        QString body;
    } cases[] = {
        {"CR LF", "a\r\nb"},
        {"lone CR", "a\rb"},
        {"paragraph separator", QString("a") + QChar(0x2029) + "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.body);
        // Each case ends up as two blocks, and the kind of break that separated them is lost. The
        // serialised text can therefore differ from the last emitted one straight after a load.
        EXPECT_EQ(view.serializeMarkdown(), "a\nb");
        // Nothing is published until the user edits.
        EXPECT_EQ(view.lastEmittedMarkdown(), c.body);
    }
}

TEST_F(CanvasTextModelTest, FilesGoOnANewLineAtTheEndWhenNotFocused) {
    load("x");
    QSignalSpy published(&view, &RichCanvasTextView::markdownEdited);
    // Without focus the files go to the end. "x" does not end in a line break, so one is added
    // first, and a blank follows each token.
    view.insertFileTokensAtCaret({{"a-1", "one.pdf"}, {"a-2", "two.txt"}});
    const QString expected = "x\n[[file:a-1|one.pdf]] [[file:a-2|two.txt]] ";
    EXPECT_EQ(view.serializeMarkdown(), expected);
    // Two files make one publication and, below, one light impact, not one for each file.
    ASSERT_EQ(published.count(), 1);
    EXPECT_EQ(published.at(0).at(0).toString(), expected);
    EXPECT_EQ(text(), QString("x") + QChar::ParagraphSeparator + object + " " + object + " ");
    // x, separator, token, blank, token, blank: the length is 6 and the caret stands at 6, after
    // the last blank.
    EXPECT_EQ(view.selectionStart(), length());
    EXPECT_EQ(view.selectionEnd(), length());
    EXPECT_EQ(haptics->impacts, std::vector<HapticStyle>{HapticStyle::light});

    // Undone in one step.
    document.undo();
    EXPECT_EQ(text(), "x");
}

TEST_F(CanvasTextModelTest, TokenInsertionStartsNoNewLineWhenNotNeeded) {
    // In both bodies the end is already the start of a line, so a further break would leave an
    // empty one.
    for (const QString& body : {QString(), QString("x\n")}) {
        SCOPED_TRACE(body.toStdString());
        load(body);
        view.insertTokenAtCaret(CanvasToken::person("p-1", "Ana"));
        EXPECT_EQ(view.serializeMarkdown(), body + "[[person:p-1|Ana]] ");
    }
}

TEST_F(CanvasTextModelTest, FocusedInsertionReplacesTheSelection) {
    load("hello big world");
    // Focus is what makes the insertion use the selection instead of the end of the text.
    view.setFocused(true);
    view.setSelection(6, 9);
    QSignalSpy moved(&view, &RichCanvasTextView::selectionRequested);
    view.insertTokenAtCaret(CanvasToken::location("Monas", "-6.175392,106.827153"));
    // "big" at 6 to 9 gives way to the token and its blank. The blank that stood before "world"
    // stays, hence two. The caret lands at 6 + 1 + 1 = 8.
    EXPECT_EQ(view.serializeMarkdown(), "hello [[loc:Monas|-6.175392,106.827153]]  world");
    EXPECT_EQ(view.selectionStart(), 8);
    EXPECT_EQ(view.selectionEnd(), 8);
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), 8);
}

TEST_F(CanvasTextModelTest, RemoveTokenAtOnlyRemovesATokenCharacter) {
    const QString body = "a [[tag:urgent]] [[person:p-1|Ana]]";
    // The body has 5 characters: "a" at 0, a blank at 1, the tag at 2, a blank at 3 and the person
    // at 4. When an expected token is given it must match the one found, so another id under the
    // same name refuses the removal. The blanks around a removed token stay.
    const struct {
        const char* name;
        int at;
        std::optional<CanvasToken> expected;
        bool removes;
        QString after;
    } cases[] = {
        {"the tag", 2, std::nullopt, true, "a  [[person:p-1|Ana]]"},
        {"the person checked", 4, CanvasToken::person("p-1", "Ana"), true, "a [[tag:urgent]] "},
        {"another person expected", 4, CanvasToken::person("p-2", "Ana"), false, body},
        {"a letter", 0, std::nullopt, false, body},
        {"a blank", 3, std::nullopt, false, body},
        {"before the text", -1, std::nullopt, false, body},
        {"at the end", 5, std::nullopt, false, body},
        {"far outside", 500, std::nullopt, false, body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(body);
        QSignalSpy published(&view, &RichCanvasTextView::markdownEdited);
        // The revision shows edits that equal text would hide, such as a removal put back again. A
        // refused call must not touch the document at all.
        const int revision = document.revision();
        EXPECT_EQ(view.removeTokenAt(c.at, c.expected), c.removes);
        EXPECT_EQ(view.serializeMarkdown(), c.after);
        EXPECT_EQ(published.count(), c.removes ? 1 : 0);
        if (!c.removes) {
            EXPECT_EQ(document.revision(), revision);
        }
    }
}

TEST_F(CanvasTextModelTest, AnOrphanObjectCharacterIsRemovedLikeAToken) {
    load(QString("a") + object + "b");
    // With no expected token given, the object character alone is enough, even though no token
    // stands behind it.
    EXPECT_TRUE(view.removeTokenAt(1));
    EXPECT_EQ(view.serializeMarkdown(), "ab");
}

TEST_F(CanvasTextModelTest, TheEditorsOwnTextComingBackChangesNothing) {
    load("first");
    view.insertTokenAtCaret(CanvasToken::tag("urgent"));
    const QString published = view.lastEmittedMarkdown();
    view.setSelection(2, 2);
    const int revision = document.revision();
    // The host hands back what the view last emitted. Reloading it would disturb the caret and the
    // undo history, so the call must leave revision, selection and undo untouched.
    view.update(published, std::nullopt);
    EXPECT_EQ(document.revision(), revision);
    EXPECT_EQ(view.selectionStart(), 2);
    EXPECT_TRUE(document.isUndoAvailable()); // not reloaded

    // Text that differs from the last emitted one is loaded and becomes the new text to compare
    // with.
    view.update("other", std::nullopt);
    EXPECT_EQ(text(), "other");
    EXPECT_EQ(view.lastEmittedMarkdown(), "other");
}

// A body from outside moves the caret and selection with the text they stood in, counted in the
// document's characters (a token is one).
TEST_F(CanvasTextModelTest, ABodyFromOutsideKeepsTheSelectionOnItsText) {
    // Worked in characters: "[[tag:urgent]] abc" is 5 long. "new" and its break add 4 above the
    // caret, 5 + 4 = 9. Appending " def" also gives 9, since a caret at the end stays at the end.
    // A person token and its blank shift the selection 2 to 5 by 2, to 4 to 7.
    const struct {
        const char* name;
        QString before;
        int start, end;
        QString after;
        int mappedStart, mappedEnd;
    } cases[] = {
        {"caret after a token, a line added above", "[[tag:urgent]] abc", 5, 5, "new\n[[tag:urgent]] abc", 9,
         9},
        {"caret at the end, text appended", "[[tag:urgent]] abc", 5, 5, "[[tag:urgent]] abc def", 9, 9},
        {"selection, token added before it", "x abc", 2, 5, "x [[person:p-1|Ana]] abc", 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.before);
        view.setSelection(c.start, c.end);
        QSignalSpy moved(&view, &RichCanvasTextView::selectionRequested);
        load(c.after);
        ASSERT_FALSE(moved.isEmpty());
        EXPECT_EQ(moved.last().at(0).toInt(), c.mappedStart);
        EXPECT_EQ(moved.last().at(1).toInt(), c.mappedEnd);
    }
}

TEST_F(CanvasTextModelTest, AnActionAndANewBodyInOneUpdatePerformOnlyTheAction) {
    load("x");
    QSignalSpy performed(&view, &RichCanvasTextView::pendingActionPerformed);
    // The body is dropped and the action works on the "x" already there; otherwise the token would
    // follow the replaced text.
    view.update("replaced from outside", CanvasEditorAction::insertPersonToken("p-1", "Ana"));
    // Performed on the next turn of the event loop.
    EXPECT_EQ(view.serializeMarkdown(), "x");
    QCoreApplication::processEvents();
    EXPECT_EQ(view.serializeMarkdown(), "x\n[[person:p-1|Ana]] ");
    EXPECT_EQ(performed.count(), 1);
    EXPECT_FALSE(view.pendingAction());
}

TEST_F(CanvasTextModelTest, PropertyWritesOfOneTurnAreOneUpdate) {
    load("x");
    // The setters only note the change, so the body and the action reach the view together and the
    // action wins. Position 0 holds a letter, so the removal does nothing and "x" stays.
    view.setMarkdownText("changed");
    view.setPendingAction(CanvasEditorAction::removeTokenAt(0));
    QCoreApplication::processEvents();
    // A second turn, because the gathered update may itself put off the action to the next one.
    QCoreApplication::processEvents();
    EXPECT_EQ(text(), "x");

    // With the earlier action done, a body set alone is loaded again.
    view.setMarkdownText("changed again");
    QCoreApplication::processEvents();
    EXPECT_EQ(text(), "changed again");
}

TEST_F(CanvasTextModelTest, AutoFormatOnlyActsOnAnUntidyBody) {
    load("• a");
    const int revision = document.revision();
    QSignalSpy published(&view, &RichCanvasTextView::markdownEdited);
    view.perform(CanvasEditorAction::autoFormat());
    EXPECT_EQ(document.revision(), revision);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_TRUE(haptics->impacts.empty());

    load("- a");
    view.perform(CanvasEditorAction::autoFormat());
    EXPECT_EQ(text(), QString::fromUtf8("• a"));
    // The spy has watched since before the second load, so a count of 1 also shows that loading
    // publishes nothing.
    ASSERT_EQ(published.count(), 1);
    EXPECT_EQ(published.at(0).at(0).toString(), QString::fromUtf8("• a"));
    EXPECT_EQ(haptics->impacts, std::vector<HapticStyle>{HapticStyle::light});
}

TEST_F(CanvasTextModelTest, ACaretBeyondAShortenedTextSitsAtItsEnd) {
    load("a\n\n\n\n\nb");
    // The caret starts at 7: two letters and five line breaks.
    view.setSelection(length(), length());
    view.perform(CanvasEditorAction::autoFormat());
    // Stops here if formatting did not shorten the text, as the old caret would then still be
    // valid and the checks below would prove nothing.
    ASSERT_LT(length(), 7);
    EXPECT_EQ(view.selectionStart(), length());
    EXPECT_EQ(view.selectionEnd(), length());
}

TEST_F(CanvasTextModelTest, UserEditsArePublishedAndDecideThePlaceholder) {
    EXPECT_TRUE(view.bodyEmpty());
    QSignalSpy published(&view, &RichCanvasTextView::markdownEdited);
    userTypes(0, "h");
    EXPECT_FALSE(view.bodyEmpty());
    ASSERT_EQ(published.count(), 1);
    EXPECT_EQ(published.at(0).at(0).toString(), "h");

    // Clearing the whole text must bring the placeholder state back and publish an empty body.
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    EXPECT_TRUE(view.bodyEmpty());
    EXPECT_EQ(published.last().at(0).toString(), "");
}

TEST_F(CanvasTextModelTest, TextTypedBesideATokenIsPlainText) {
    load("[[tag:urgent]]");
    // Text inserted by a cursor takes the format of the character before it, here the token's. The
    // typed " x" and object character land at 1 to 3, and the one at 3 must not pass for a second
    // tag.
    userTypes(1, QString(" x") + object);
    EXPECT_EQ(view.serializeMarkdown(), QString("[[tag:urgent]] x") + object);
    EXPECT_FALSE(view.tokenAt(3));
}

TEST_F(CanvasTextModelTest, ReplaceRangeWithPlainPublishesAndMovesTheCaret) {
    load("say /tod here");
    QSignalSpy published(&view, &RichCanvasTextView::markdownEdited);
    // The arguments are the text, the start and the length: "/tod" is the 4 characters from 4. The
    // caret ends after the new word, 4 + 5 = 9.
    view.replaceRangeWithPlain("hello", 4, 4);
    EXPECT_EQ(view.serializeMarkdown(), "say hello here");
    EXPECT_EQ(view.selectionStart(), 9);
    EXPECT_EQ(published.count(), 1);
}

TEST_F(CanvasTextModelTest, WithoutADocumentNothingHappens) {
    // Neither attach() nor setHaptics() is called on this view, so each call has to cope without a
    // document and without haptics being set.
    RichCanvasTextView detached;
    detached.insertTokenAtCaret(CanvasToken::tag("urgent"));
    EXPECT_FALSE(detached.removeTokenAt(0));
    detached.autoFormat();
    EXPECT_EQ(detached.serializeMarkdown(), "");
}

} // namespace
} // namespace quillet::app::testing
