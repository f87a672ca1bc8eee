// The canvas body's input on screen: keys and clicks on the real text field (slash and mention
// popup, typing rules, paste, format keys and shortcuts, taps, long press and right click), the
// accessory bar, and pictures of the popup, the bar and the edit menu. Any QML warning fails.
#include "editor/body/canvas_input_controller.h"
#include "editor/body/rich_canvas_text_view.h"
#include "support/canvas_body_fixture.h"
#include "support/canvas_editor_fixture.h"
#include "support/tab_walk.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

const QChar object(0xFFFC);

Person person(const char* id, const char* name, const char* phone = "") {
    Person p;
    p.id = id;
    p.name = name;
    p.phone = phone;
    return p;
}

class CanvasInputViewTest : public CanvasBodyFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CanvasBodyFixture::SetUp());
        input = view->property("inputController").value<CanvasInputController*>();
        ASSERT_TRUE(input);
        Goal sales;
        sales.id = "g1";
        sales.title = "Sales Plan";
        coordinator->setGoals({sales});
        coordinator->setPeople({person("p1", "Ana Putri", "6281234567890"), person("p2", "Budi Santoso")});
        AppleContactCandidate c;
        c.id = c.appleContactId = "c1";
        c.name = "Citra Lestari";
        c.org = "Kantor Pos";
        coordinator->setAppleContacts({c});
    }

    void focusAtEnd() {
        clickQuickItemAt(body, QPointF(body->width() - 10, body->height() - 10));
        ASSERT_TRUE(body->hasActiveFocus());
        body->setProperty("cursorPosition", coordinator->document()->characterCount() - 1);
        settle();
    }
    // A point of the text field in window coordinates: `dx` right of the character's left edge,
    // at half its height.
    QPoint at(int position, double dx = 2) {
        QRectF r;
        QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
        return body->mapToScene(QPointF(r.left() + dx, r.center().y())).toPoint();
    }
    void click(const QPoint& point, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window, button, {}, point);
        settle();
    }
    void screenshot(const QString& name) {
        settle();
        harness->saveScreenshot("canvas_input_" + name);
    }
    QStringList popupKeys() const {
        QStringList keys;
        for (const CanvasSlashEntry& e : input->currentSlashEntries()) keys << e.prefix + e.key;
        return keys;
    }

    // The accessory bar is shown, not folded away.
    bool barShown() {
        QQuickItem* bar = item("canvasAccessoryBar");
        return bar && bar->isVisible() && bar->height() > 0 && bar->property("shown").toBool();
    }
    QString focusedName() const {
        QQuickItem* focused = window->activeFocusItem();
        return focused ? focused->objectName() : QStringLiteral("<none>");
    }

    CanvasInputController* input = nullptr;
};

TEST_F(CanvasInputViewTest, SlashListOpensFiltersAndAppliesByKeysAndClicks) {
    setBody("Rapat ");
    focusAtEnd();
    QQuickItem* popup = item("slashPopup");
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->isVisible());

    typeText(window, "/");
    settle();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(input->currentSlashEntries().size(), 20u);
    EXPECT_DOUBLE_EQ(popup->height(), 257);
    EXPECT_DOUBLE_EQ(popup->width(), 286);
    // Under the caret.
    QRectF caret;
    QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, 7));
    EXPECT_GT(popup->y(), body->mapToItem(popup->parentItem(), caret.bottomLeft()).y());
    // The list is longer than the panel and still starts 6 below its top edge, its first pill
    // 1.5 further inside the row.
    QQuickItem* first = item("slashRow_0");
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->mapToItem(popup, QPointF(0, 0)).y(), 6);
    QQuickItem* pill = findQuickItem(first, "slashRowPill");
    ASSERT_TRUE(pill);
    EXPECT_DOUBLE_EQ(pill->mapToItem(popup, QPointF(0, 0)).y(), 7.5);
    screenshot("slash_list");

    // Hovering a row tints it; the first stays highlighted.
    QQuickItem* second = item("slashRow_1");
    ASSERT_TRUE(second);
    QTest::mouseMove(window, second->mapToScene(QPointF(40, 17)).toPoint());
    screenshot("slash_list_hovered");

    typeText(window, "di");
    settle();
    EXPECT_EQ(popupKeys(), (QStringList{"/h1", "/h2", "/divider"}));
    EXPECT_DOUBLE_EQ(popup->height(), 3 * 35 + 12);

    // Escape closes the list and nothing else; the body keeps the keyboard.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(body->hasActiveFocus());
    EXPECT_EQ(publishedBody(), "Rapat /di");

    // A click on a row applies it without taking the focus.
    typeText(window, "v");
    settle();
    ASSERT_TRUE(popup->isVisible());
    clickQuickItem(item("slashRow_0"));
    settle();
    EXPECT_EQ(publishedBody(), "Rapat " + QString(20, QChar(0x2500)) + "\n");
    EXPECT_TRUE(body->hasActiveFocus());
    EXPECT_FALSE(popup->isVisible());

    // Return applies the first row.
    QSignalSpy meta(coordinator, &RichCanvasTextView::slashMetaApplied);
    typeText(window, "/todo");
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(publishedBody(), "Rapat " + QString(20, QChar(0x2500)) + "\n[[tag:todo]] ");
    ASSERT_EQ(meta.size(), 1);
    EXPECT_EQ(meta[0][0].toString(), "todo");
    EXPECT_EQ(body->property("cursorPosition").toInt(), coordinator->document()->characterCount() - 1);
}

TEST_F(CanvasInputViewTest, MentionListAndPicker) {
    focusAtEnd();
    typeText(window, "@");
    settle();
    ASSERT_TRUE(item("slashPopup")->isVisible());
    EXPECT_EQ(popupKeys(), (QStringList{"@Ana Putri", "@Budi Santoso", "@Citra Lestari", "+ Pick Contact"}));
    EXPECT_EQ(input->currentSlashEntries()[2].desc, "Address Book · Kantor Pos");
    screenshot("mention_list");

    QSignalSpy picker(coordinator, &RichCanvasTextView::requestPersonPicker);
    typeText(window, "zz");
    settle();
    EXPECT_EQ(popupKeys(), (QStringList{"+ Search \"zz\""}));
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(publishedBody(), "");
    ASSERT_EQ(picker.size(), 1);
    EXPECT_EQ(picker[0][0].toString(), "zz");
}

// The keys of a desktop completion list, in both lists: the highlight moves (stopping at the ends)
// and stays in view, Return, Enter and Tab apply the highlighted row, Escape closes the list and
// keeps the typed text, and the body keeps the keyboard and its caret throughout.
TEST_F(CanvasInputViewTest, ListKeysMoveAndApplyTheHighlight) {
    // The slash rows: the nineteen commands in their table's order (important, urgent, done,
    // waiting, todo, pin, note, task, archive, h1, ...), then the goal: 20 rows, 7 in view.
    const struct {
        const char* typed;
        std::vector<Qt::Key> moves;
        Qt::Key apply;
        int highlighted;
        QString body;
        const char* picture;
    } cases[] = {
        {"/", {Qt::Key_Down, Qt::Key_Down}, Qt::Key_Return, 2, "[[tag:done]] ", "slash_list_moved"},
        {"/", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, Qt::Key_Enter, 1, "[[tag:urgent]] ", nullptr},
        {"/", {Qt::Key_Up}, Qt::Key_Return, 0, "[[tag:important]] ", nullptr},
        {"/", {Qt::Key_PageDown}, Qt::Key_Tab, 7, "[[tag:task]] ", nullptr},
        {"/", {Qt::Key_End, Qt::Key_Down}, Qt::Key_Tab, 19, "[[goal:g1|Sales Plan]] ", "slash_list_last_row"},
        {"/", {Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageUp}, Qt::Key_Return, 5, "[[tag:pin]] ",
         "slash_list_paged_up"},
        {"/", {Qt::Key_End, Qt::Key_Home}, Qt::Key_Return, 0, "[[tag:important]] ", nullptr},
        {"/", {Qt::Key_Down}, Qt::Key_Escape, 1, "/", nullptr},
        {"@", {Qt::Key_Down}, Qt::Key_Return, 1, "[[person:p2|Budi Santoso]] ", "mention_list_moved"},
        {"@bu", {Qt::Key_Down}, Qt::Key_Tab, 1, "", nullptr}, // the picker row, asked for with "bu"
    };
    QSignalSpy picker(coordinator, &RichCanvasTextView::requestPersonPicker);
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.typed) + " then " + std::to_string(t.moves.size()) + " moves to row " +
                     std::to_string(t.highlighted));
        setBody("");
        focusAtEnd();
        typeText(window, t.typed);
        settle();
        QQuickItem* popup = item("slashPopup");
        ASSERT_TRUE(popup->isVisible());
        const int caret = body->property("cursorPosition").toInt();
        for (Qt::Key k : t.moves) QTest::keyClick(window, k);
        settle();
        EXPECT_TRUE(body->hasActiveFocus());
        EXPECT_EQ(body->property("cursorPosition").toInt(), caret);
        EXPECT_EQ(publishedBody(), t.typed);
        // The highlighted row is drawn so, whole inside the panel.
        QQuickItem* row = item("slashRow_" + QString::number(t.highlighted));
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->property("highlighted").toBool());
        const QRectF shown = row->mapRectToItem(popup, QRectF(0, 0, row->width(), row->height()));
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), popup->height());
        if (QQuickItem* first = item("slashRow_0"); first && t.highlighted > 0) {
            EXPECT_FALSE(first->property("highlighted").toBool());
        }
        if (t.picture) screenshot(t.picture);

        const qsizetype asked = picker.size();
        QTest::keyClick(window, t.apply);
        settle();
        EXPECT_FALSE(popup->isVisible());
        EXPECT_TRUE(body->hasActiveFocus());
        EXPECT_EQ(publishedBody(), t.body);
        if (QString(t.typed) == "@bu") {
            ASSERT_EQ(picker.size(), asked + 1);
            EXPECT_EQ(picker.back()[0].toString(), "bu");
        }
    }
}

TEST_F(CanvasInputViewTest, TypingRulesThroughKeys) {
    QStringList asked;
    coordinator->onCreateInlineFile = [&](const QString& name) -> std::optional<Attachment> {
        asked << name;
        Attachment a;
        a.id = "att-1";
        a.fileName = name.toStdString();
        return a;
    };
    focusAtEnd();
    typeText(window, "notes.md ");
    settle();
    EXPECT_EQ(asked, QStringList{"notes.md"});
    EXPECT_EQ(publishedBody(), "[[file:att-1|notes.md]] ");
    EXPECT_EQ(body->property("cursorPosition").toInt(), 2);

    // An input method's committed blank counts as a typed one.
    setBody("");
    focusAtEnd();
    typeText(window, "plan.csv");
    QInputMethodEvent commit;
    commit.setCommitString(" ");
    QCoreApplication::sendEvent(body, &commit);
    settle();
    EXPECT_EQ(asked, (QStringList{"notes.md", "plan.csv"}));
    EXPECT_EQ(publishedBody(), "[[file:att-1|plan.csv]] ");

    setBody("");
    focusAtEnd();
    QTest::keyClick(window, Qt::Key_B);
    QTest::keyClick(window, Qt::Key_U);
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier); // list continuation needs a marker
    settle();
    EXPECT_EQ(publishedBody(), "bu\n");
    // "☐" is no Latin-1 key: it comes as the text of a key event.
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(QChar(0x2610)), Qt::NoModifier);
    typeText(window, " x");
    QTest::keyClick(window, Qt::Key_Return, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(publishedBody(), "bu\n☐ x\n☐ ");
    EXPECT_FALSE(coordinator->document()->toRawText().contains(QChar(0x2028)));
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(publishedBody(), "bu\n☐ x\n");
}

TEST_F(CanvasInputViewTest, PasteCopyAndShortcuts) {
    QSignalSpy places(coordinator, &RichCanvasTextView::pasteLocation);
    setBody("a [[file:att-1|x.md]] word");
    focusAtEnd();
    fixture.clipboard->setText("-6.2,106.816666");
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_EQ(places.size(), 1);
    EXPECT_EQ(publishedBody(), "a [[file:att-1|x.md]] word");

    // Cut the token with the keyboard, paste it back with Shift+Insert: still a file token.
    QMetaObject::invokeMethod(body, "select", Q_ARG(int, 2), Q_ARG(int, 3));
    QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
    settle();
    EXPECT_EQ(publishedBody(), "a  word");
    EXPECT_EQ(fixture.clipboard->text(), "[[file:att-1|x.md]]");
    QTest::keyClick(window, Qt::Key_Insert, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(publishedBody(), "a [[file:att-1|x.md]] word");
    EXPECT_EQ(coordinator->tokenAt(2), CanvasToken::file("att-1", "x.md"));

    QMetaObject::invokeMethod(body, "select", Q_ARG(int, 4), Q_ARG(int, 8));
    QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
    settle();
    EXPECT_EQ(publishedBody(), "a [[file:att-1|x.md]] **word**");
    EXPECT_EQ(body->property("selectedText").toString(), "word");
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    settle();
    EXPECT_EQ(publishedBody(), "a [[file:att-1|x.md]] ***word***");
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(fixture.clipboard->text(), "word");
}

TEST_F(CanvasInputViewTest, AccessoryBarKeys) {
    QQuickItem* bar = item("canvasAccessoryBar");
    ASSERT_TRUE(bar);
    EXPECT_FALSE(barShown());
    setBody("x");
    focusAtEnd();
    ASSERT_TRUE(barShown());
    const QStringList keys{"slash", "attach", "kontak", "lokasi", "check", "bullet", "h2", "bold", "italic", "code", "rapi"};
    for (const QString& key : keys) EXPECT_TRUE(item(key)) << key.toStdString();
    screenshot("accessory_bar");
    QTest::mouseMove(window, item("bold")->mapToScene(QPointF(8, 8)).toPoint());
    screenshot("accessory_bar_hovered");

    clickQuickItem(item("check"));
    settle();
    EXPECT_EQ(publishedBody(), "☐ x");
    EXPECT_TRUE(body->hasActiveFocus());
    EXPECT_EQ(body->property("cursorPosition").toInt(), 3);

    clickQuickItem(item("slash"));
    settle();
    EXPECT_EQ(publishedBody(), "☐ x /");
    EXPECT_TRUE(item("slashPopup")->isVisible());
    screenshot("accessory_bar_slash");

    QSignalSpy files(coordinator, &RichCanvasTextView::requestFilePicker);
    clickQuickItem(item("attach"));
    settle();
    EXPECT_EQ(files.size(), 1);
    EXPECT_FALSE(item("slashPopup")->isVisible());

    clickQuickItem(item("slash"));
    settle();
    ASSERT_TRUE(item("slashPopup")->isVisible());
    clickQuickItem(item("dismissKeyboard"));
    settle();
    EXPECT_FALSE(item("slashPopup")->isVisible());
    EXPECT_FALSE(body->hasActiveFocus());
    EXPECT_FALSE(barShown());
}

// Ctrl+Return (Ctrl+Enter on the keypad) ticks and unticks the checklist line under the caret,
// whatever the caret's place on it, and leaves every other line alone: no line break either.
TEST_F(CanvasInputViewTest, CtrlReturnTicksTheCaretsChecklistLine) {
    struct Case {
        const char* name;
        QString body;
        int caret;
        QString ticked;
    } cases[] = {
        {"open", "☐ telur\nsusu", 4, "☑ telur\nsusu"},
        {"done", "beli:\n  ☑ telur", 11, "beli:\n  ☐ telur"},
        {"caretBeforeTheMark", "☐ telur", 0, "☑ telur"},
        {"emptyItem", "a\n☐ ", 4, "a\n☑ "},
        {"plainLine", "☐ telur\nsusu", 10, "☐ telur\nsusu"},
        {"markInsideTheLine", "beli ☐ telur", 3, "beli ☐ telur"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBody(c.body);
        focusAtEnd();
        body->setProperty("cursorPosition", c.caret);
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        settle();
        EXPECT_EQ(publishedBody(), c.ticked);
        EXPECT_EQ(body->property("cursorPosition").toInt(), c.caret);
        QTest::keyClick(window, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        settle();
        EXPECT_EQ(publishedBody(), c.body);
    }
    // Ticked, the line is struck through as after a click on its mark.
    setBody("☐ telur");
    focusAtEnd();
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    settle();
    const QTextLayout* layout = coordinator->document()->firstBlock().layout();
    bool struck = false;
    for (const QTextLayout::FormatRange& range : layout->formats())
        struck = struck || (range.start <= 3 && range.start + range.length > 3 && range.format.fontStrikeOut());
    EXPECT_TRUE(struck);
    screenshot("ticked_by_keyboard");
}

// The bar's keys come after the body in the Tab order, each with its ring and a hint naming it and
// its keys (the checklist key tells how a line is ticked). A key pressed from the keyboard acts on
// the body's caret and selection as a click does, and gives the body the keyboard back.
TEST_F(CanvasInputViewTest, TabReachesTheBarsKeysWhichActOnTheBody) {
    setBody("☐ telur");
    focusAtEnd();
    QMetaObject::invokeMethod(body, "select", Q_ARG(int, 2), Q_ARG(int, 7));
    settle();
    const auto hint = [&](const QString& key) -> QObject* {
        QQuickItem* button = item(key);
        return button ? button->findChild<QObject*>("keyHint") : nullptr;
    };
    const QStringList keys{"slash", "attach", "kontak", "lokasi", "check", "bullet", "h2", "bold"};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        QTest::keyClick(window, Qt::Key_Tab);
        settle();
        ASSERT_EQ(focusedName(), key);
        EXPECT_TRUE(barShown());
        const QList<QQuickItem*> rings = shownFocusRings(window);
        ASSERT_EQ(rings.size(), 1);
        EXPECT_TRUE(item(key)->isAncestorOf(rings.first()));
        // Scrolled into the bar's sight, ring and all.
        QQuickItem* keysView = item("canvasAccessoryKeys");
        const QRectF ring = rings.first()->mapRectToItem(keysView, QRectF(0, 0, rings.first()->width(), rings.first()->height()));
        EXPECT_GE(ring.left(), 0);
        EXPECT_LE(ring.right(), keysView->width());
        ASSERT_TRUE(hint(key));
        EXPECT_TRUE(hint(key)->property("visible").toBool());
        if (key == u"check") {
            EXPECT_EQ(hint(key)->property("text").toString(), "Checklist · Ctrl+Return ticks the line");
            screenshot("accessory_bar_keyboard_check");
        }
    }
    // Space on B: the body's selection in bold, still selected, the keyboard back in the body.
    QTest::keyClick(window, Qt::Key_Space);
    settle();
    EXPECT_EQ(publishedBody(), "☐ **telur**");
    EXPECT_TRUE(body->hasActiveFocus());
    EXPECT_EQ(body->property("selectedText").toString(), "telur");
    EXPECT_FALSE(hint("bold")->property("visible").toBool());

    // Return on the checklist key toggles the caret's line's box.
    body->setProperty("cursorPosition", 4);
    for (int i = 0; i < 5; ++i) QTest::keyClick(window, Qt::Key_Tab);
    settle();
    ASSERT_EQ(focusedName(), "check");
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(publishedBody(), "**telur**");
    EXPECT_TRUE(body->hasActiveFocus());
    EXPECT_EQ(body->property("cursorPosition").toInt(), 2);
}

TEST_F(CanvasInputViewTest, TapsLongPressAndRightClick) {
    QSignalSpy people(coordinator, &RichCanvasTextView::tapPerson);
    QSignalSpy links(coordinator, &RichCanvasTextView::tapURL);
    QSignalSpy held(coordinator, &RichCanvasTextView::longPressPerson);
    QSignalSpy files(coordinator, &RichCanvasTextView::tapAttachment);
    // 0 ☐ ... | 11 person 12 " x" | 15 tag | 19 "see https://a.io/x now"
    setBody("☐ buy milk\n[[person:p1|Ana]] x\n[[tag:urgent]] y\nsee https://a.io/x now [[file:f1|a.md]]");
    focusAtEnd();
    const QString text = coordinator->document()->toPlainText();
    const int personAt = static_cast<int>(text.indexOf(object));
    const int tagAt = static_cast<int>(text.indexOf(object, personAt + 1));
    const int linkAt = static_cast<int>(text.indexOf("a.io"));
    const int fileAt = static_cast<int>(text.indexOf(object, tagAt + 1));

    const auto struck = [&] {
        const QTextLayout* layout = coordinator->document()->firstBlock().layout();
        for (const QTextLayout::FormatRange& range : layout->formats())
            if (range.start <= 3 && range.start + range.length > 3 && range.format.fontStrikeOut()) return true;
        return false;
    };
    EXPECT_FALSE(struck());
    click(at(0, -10)); // within 18 px left of the mark
    EXPECT_EQ(publishedBody().left(1), "☑");
    EXPECT_TRUE(struck());
    click(at(0));
    EXPECT_EQ(publishedBody().left(1), "☐");
    EXPECT_FALSE(struck());

    QRectF left;
    QRectF right;
    QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, left), Q_ARG(int, personAt));
    QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, right), Q_ARG(int, personAt + 1));
    // Just past the picture's right edge, a little below its middle.
    click(body->mapToScene(QPointF(right.left() + 1.5, right.center().y() + 4)).toPoint());
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0][0].toString(), "p1");
    EXPECT_EQ(fixture.haptics->impacts.back(), HapticStyle::light);

    click(at(tagAt, 4));
    click(at(linkAt, 3));
    EXPECT_EQ(people.size(), 1);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0][0].toUrl(), QUrl("https://a.io/x"));
    click(at(fileAt, 4));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0][0].toString(), "f1");
    EXPECT_EQ(publishedBody(), "☐ buy milk\n[[person:p1|Ana]] x\n[[tag:urgent]] y\nsee https://a.io/x now [[file:f1|a.md]]");

    // A long press on the person reports its offset; on the tag nothing. Neither is a tap.
    QTest::mousePress(window, Qt::LeftButton, {}, at(personAt, 4));
    fixture.scheduler->advance(CanvasInputController::longPressMs);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(personAt, 4));
    settle();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0][0].toInt(), personAt);
    EXPECT_EQ(held[0][1].toString(), "p1");
    EXPECT_EQ(fixture.haptics->impacts.back(), HapticStyle::medium);
    EXPECT_EQ(people.size(), 1);
    QTest::mousePress(window, Qt::LeftButton, {}, at(tagAt, 4));
    fixture.scheduler->advance(CanvasInputController::longPressMs);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(tagAt, 4));
    settle();
    EXPECT_EQ(held.size(), 1);

    // A right click: the person's long press on a person, the edit menu elsewhere.
    click(at(personAt, 4), Qt::RightButton);
    EXPECT_EQ(held.size(), 2);
    QObject* menu = harness->find("canvasEditMenu");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->property("opened").toBool());
    QMetaObject::invokeMethod(body, "select", Q_ARG(int, 2), Q_ARG(int, 5));
    click(at(3), Qt::RightButton);
    EXPECT_TRUE(menu->property("visible").toBool());
    screenshot("edit_menu");
    QQuickItem* copy = item("canvasEditCopy");
    ASSERT_TRUE(copy);
    clickQuickItem(copy);
    settle();
    EXPECT_EQ(fixture.clipboard->text(), "buy");
    EXPECT_TRUE(body->hasActiveFocus());
}

// Under the last line (and over the first) a tap finds what lies closest on that line: a token
// within 10 below or above its rectangle, a checkbox mark within 12, and nothing further away.
TEST_F(CanvasInputViewTest, TapsBesideTheFirstAndLastLineReachTheirTokensAndMarks) {
    QSignalSpy people(coordinator, &RichCanvasTextView::tapPerson);
    struct Case {
        const char* name;
        QString body;
        QChar target; // the character aimed at
        double dy;    // from the rectangle's bottom edge (positive) or top edge (negative)
        QString after;
        int personTaps;
    };
    const std::vector<Case> cases{
        {"person, 8 under", "[[person:p1|Ana]] x", object, 8, "[[person:p1|Ana]] x", 1},
        {"person, 11 under", "[[person:p1|Ana]] x", object, 11, "[[person:p1|Ana]] x", 0},
        {"mark, 11 under", "☐ a", QChar(0x2610), 11, "☑ a", 0},
        {"done mark, 11 under", "☑ a", QChar(0x2611), 11, "☐ a", 0},
        {"mark, 13 under", "☐ a", QChar(0x2610), 13, "☐ a", 0},
        {"mark on the second line, 11 under", "x\n☐ a", QChar(0x2610), 11, "x\n☑ a", 0},
        {"person on the first line, 3 over", "a [[person:p1|Ana]]", object, -3, "a [[person:p1|Ana]]", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBody(c.body);
        people.clear();
        const auto impacts = static_cast<std::ptrdiff_t>(fixture.haptics->impacts.size());
        const int position = static_cast<int>(coordinator->document()->toPlainText().indexOf(c.target));
        ASSERT_GE(position, 0);
        QRectF from;
        QRectF to;
        QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, from), Q_ARG(int, position));
        QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, to), Q_ARG(int, position + 1));
        const QRectF character = from.united(to);
        const double y = c.dy > 0 ? character.bottom() + c.dy : character.top() + c.dy;
        ASSERT_GE(y, 0);
        click(body->mapToScene(QPointF(character.center().x(), y)).toPoint());
        EXPECT_EQ(publishedBody(), c.after);
        EXPECT_EQ(people.size(), c.personTaps);
        const bool acted = c.personTaps > 0 || c.after != c.body;
        const std::vector<HapticStyle> expected = acted ? std::vector{HapticStyle::light} : std::vector<HapticStyle>{};
        EXPECT_EQ(std::vector(fixture.haptics->impacts.begin() + impacts, fixture.haptics->impacts.end()), expected);
    }
}

class CanvasInputEditorTest : public CanvasEditorFixture {
protected:
    CanvasInputEditorTest() : CanvasEditorFixture(QStringLiteral("canvas_input_")) {}
};

// In the whole editor: Escape closes the list before the cover, and bold over a file token keeps
// the file.
TEST_F(CanvasInputEditorTest, EscapeAndBoldOverAFile) {
    AppStore& store = f.store();
    const Item created =
        store.repo().createItem("Plan", "Plan", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    const auto file = store.addAttachment(QString::fromStdString(created.id), "x.md", "# x\n", "text/markdown");
    ASSERT_TRUE(file);
    const std::string body = "see [[file:" + file->id + "|x.md]] now";
    store.repo().updateItem(created.id, ItemPatch{.bodyMd = body});

    ASSERT_NO_FATAL_FAILURE(openItem(created));
    QObject* cover = harness->find("canvasCover");
    ASSERT_TRUE(cover && cover->property("opened").toBool());
    QQuickItem* view = findQuickItem(window, "canvasBody");
    ASSERT_TRUE(view);
    QQuickItem* edit = view->property("textEdit").value<QQuickItem*>();
    ASSERT_TRUE(edit);
    clickQuickItem(edit);
    ASSERT_TRUE(edit->hasActiveFocus());
    edit->setProperty("cursorPosition", edit->property("length").toInt());
    typeText(window, " /");
    QCoreApplication::processEvents();
    ASSERT_TRUE(findQuickItem(window, "slashPopup")->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(findQuickItem(window, "slashPopup")->isVisible());
    EXPECT_TRUE(cover->property("opened").toBool());

    QTest::keyClick(window, Qt::Key_Backspace);
    QTest::keyClick(window, Qt::Key_Backspace);
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QTest::keyClick(window, Qt::Key_Escape);
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(cover->property("opened").toBool());
    const Item saved = store.repo().getItem(created.id).value();
    EXPECT_EQ(saved.bodyMd, "**" + body + "**");
    ASSERT_EQ(saved.attachments.size(), 1u);
    EXPECT_EQ(saved.attachments[0].id, file->id);
}

} // namespace
} // namespace quillet::app::testing
