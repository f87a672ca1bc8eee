// The canvas body's input rules over a bare document: typed file names, smart Return, the slash
// and mention rows and what applying them does, the popup's placement, paste, copy and cut as
// markup, and the format keys. The pointer and the real text field are in canvas_input_view_test.
#include "editor/body/attachment_stamp.h"
#include "editor/body/canvas_input_controller.h"
#include "editor/body/canvas_slash_popup_placement.h"
#include "editor/body/canvas_slash_rows.h"
#include "editor/body/rich_canvas_text_view.h"
#include "support/store_fixture.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

// U+FFFC, the object replacement character. A token takes one such character in the document,
// however long its markup is, and the caret positions below count it as one.
const QChar object(0xFFFC);
const QString divider = QString(20, QChar(0x2500));

Goal goal(const char* id, const char* title) {
    Goal g;
    g.id = id;
    g.title = title;
    return g;
}

// An empty phone or contact id means the person has none, so no contact can be matched to it by
// that field.
Person person(const char* id, const char* name, const char* phone = "", const char* contactId = "") {
    Person p;
    p.id = id;
    p.name = name;
    p.phone = phone;
    p.appleContactId = contactId;
    return p;
}

// The id doubles as the address book id, which is what a person's appleContactId is compared with
// in the mention tests.
AppleContactCandidate contact(const QString& id, const QString& name, const QString& phone = {}) {
    AppleContactCandidate c;
    c.id = id;
    c.name = name;
    c.phone = phone;
    c.appleContactId = id;
    return c;
}

Attachment attachment(const char* id, const QString& fileName) {
    Attachment a;
    a.id = id;
    a.fileName = fileName.toStdString();
    return a;
}

// Drives the controller without a text field: load sets up a body and type plays the field's part.
// The members are declared in order of use, so the view and controller are destroyed before the
// document and store they work on.
class CanvasInputControllerTest : public ::testing::Test {
protected:
    // Focus is set here because the popup opens only while the body is focused; without it the row
    // tests would see empty lists.
    void SetUp() override {
        view.setStore(&f.store());
        view.attach(&document);
        view.setFocused(true);
        input.setEditor(&view);
        // Notes the name before answering, so a test can tell "not asked" from "asked, but no file
        // made".
        view.onCreateInlineFile = [this](const QString& name) -> std::optional<Attachment> {
            createdNames << name;
            if (!createFiles) return std::nullopt;
            return attachment("att-1", name);
        };
    }

    // The body as `markdown`, caret at `caret` (the end when -1).
    void load(const QString& markdown, int caret = -1) {
        view.loadMarkdown(markdown);
        const int at = caret < 0 ? length() : caret;
        view.setSelection(at, at);
        // No text field is there to report the new caret, so the popup has to be brought up to
        // date by hand.
        input.refreshSlashPopup();
    }
    // One typed character: the controller's rules first, else the text field inserts it.
    void type(const QString& text) {
        for (const QChar c : text) {
            // Read again for each character, because a rule may have moved the caret or replaced
            // text on the one before.
            const int start = view.selectionStart();
            const int end = view.selectionEnd();
            // False means the controller has dealt with the character itself; inserting it as well
            // would double it.
            if (!input.shouldChangeText(start, end - start, QString(c))) continue;
            QTextCursor cursor(&document);
            cursor.setPosition(start);
            // Keeping the anchor selects start to end, so the insert replaces a selection as a
            // text field would.
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.insertText(QString(c));
            view.setSelection(cursor.position(), cursor.position());
            input.refreshSlashPopup();
        }
    }
    // Tokens show as single object characters here, whereas markdown() spells them out; positions
    // belong to this form.
    QString text() const { return document.toPlainText(); }
    QString markdown() const { return view.serializeMarkdown(); }
    // Qt counts the paragraph separator that ends the document, so an empty body has a
    // characterCount of 1 and a length of 0.
    int length() const { return document.characterCount() - 1; }
    // The start of the selection, which is the caret only while nothing is selected.
    int caret() const { return view.selectionStart(); }
    QStringList rowIds() const {
        QStringList ids;
        for (const CanvasSlashEntry& e : input.currentSlashEntries()) ids << e.id;
        return ids;
    }
    QStringList rowKeys() const {
        QStringList keys;
        for (const CanvasSlashEntry& e : input.currentSlashEntries()) keys << e.key;
        return keys;
    }

    StoreFixture f;
    QTextDocument document;
    RichCanvasTextView view;
    CanvasInputController input;
    // Watches the row model through each test and aborts on a broken model rule, such as rows
    // changed without the matching signals. It is declared after input because it needs that
    // model.
    QAbstractItemModelTester modelTester{input.slashEntries(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QStringList createdNames;
    // Set to false to make the callback return nothing, as when a file could not be made.
    bool createFiles = true;
};

// --- Typed file names and Return -----------------------------------------------------------------

TEST_F(CanvasInputControllerTest, TypedFileNamesBecomeTheirTokens) {
    // The blank after the name triggers the rule and is kept after the token. A .pdf name, a name
    // after a slash, one starting with "http" and the tail of a link stay plain text and never
    // reach the callback.
    const struct {
        const char* line;
        const char* typed;
        QStringList asked;   // names handed to onCreateInlineFile
        QString markdown;    // the body afterwards
    } cases[] = {
        {"", "notes.md ", {"notes.md"}, "[[file:att-1|notes.md]] "},
        {"", "NOTES.MD ", {"NOTES.MD"}, "[[file:att-1|NOTES.MD]] "},
        {"see ", "log.txt ", {"log.txt"}, "see [[file:att-1|log.txt]] "},
        {"", "report.pdf ", {}, "report.pdf "},
        {"", "see/notes.md ", {}, "see/notes.md "},
        {"", "httpdocs.md ", {}, "httpdocs.md "},
        {"go https://a.io/", "notes.md ", {}, "go https://a.io/notes.md "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + c.typed);
        createdNames.clear();
        load(c.line);
        type(c.typed);
        EXPECT_EQ(createdNames, c.asked);
        EXPECT_EQ(markdown(), c.markdown);
    }

    // Eighty-one characters before the extension are no file name.
    createdNames.clear();
    load("");
    type(QString(81, u'a') + ".md ");
    EXPECT_TRUE(createdNames.isEmpty());
}

TEST_F(CanvasInputControllerTest, FileTokenTakesTheCaretAfterItsBlankAndOneHaptic) {
    load("");
    // Nine typed characters shrink to two, the token and its blank, which puts the caret at 2.
    type("notes.md ");
    EXPECT_EQ(text(), QString(object) + " ");
    EXPECT_EQ(caret(), 2);
    EXPECT_EQ(view.tokenAt(0), CanvasToken::file("att-1", "notes.md"));
    EXPECT_EQ(f.haptics->impacts, std::vector<HapticStyle>{HapticStyle::light});
    // The view must also have sent the new body out, not just changed the document.
    EXPECT_EQ(view.lastEmittedMarkdown(), "[[file:att-1|notes.md]] ");
}

TEST_F(CanvasInputControllerTest, NoFileMadeTypesTheBlank) {
    // The callback is still asked, but the name stays as typed: eight characters and the blank put
    // the caret at 9.
    createFiles = false;
    load("");
    type("notes.md ");
    EXPECT_EQ(createdNames, QStringList{"notes.md"});
    EXPECT_EQ(markdown(), "notes.md ");
    EXPECT_EQ(caret(), 9);
}

TEST_F(CanvasInputControllerTest, ReturnContinuesEndsOrBreaksLines) {
    // A continued line adds a break and a two-character marker: "☐ buy" is 5 long, so the caret
    // lands at 5 + 1 + 2 = 8. A bullet with nothing after it is removed instead, and no break is
    // added. For the file name, marker 2, token 1 and break 1 give 4.
    const struct {
        const char* name;
        QString body;
        int caret; // -1: the end
        QString after;
        int caretAfter;
    } cases[] = {
        {"checkbox continues", "☐ buy", -1, "☐ buy\n☐ ", 8},
        {"bullet continues", "• milk", -1, "• milk\n• ", 9},
        {"lone bullet ends the list", "a\n• ", -1, "a\n", 2},
        {"mid-line is a plain break", "☐ buy", 3, "☐ b\nuy", 4},
        {"plain line", "word", -1, "word\n", 5},
        {"typed file name: token and break, no list", "☐ notes.md", -1, "☐ [[file:att-1|notes.md]]\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.body, c.caret);
        type("\n");
        EXPECT_EQ(markdown(), c.after);
        EXPECT_EQ(caret(), c.caretAfter);
    }
}

TEST_F(CanvasInputControllerTest, ShouldChangeTextLeavesOtherChangesToTheField) {
    load("☐ buy");
    EXPECT_TRUE(input.shouldChangeText(5, 0, "x"));
    // Position 2 with length 3 is the word "buy". The Return rule applies to a bare caret, so the
    // field is left to do the replacing.
    EXPECT_TRUE(input.shouldChangeText(2, 3, "\n")); // a selection is replaced as usual
    EXPECT_TRUE(input.shouldChangeText(2, 3, " "));
    // Asking must not edit: after three answers of true the body is as loaded.
    EXPECT_EQ(markdown(), "☐ buy");
}

// --- Slash and mention rows ----------------------------------------------------------------------

TEST_F(CanvasInputControllerTest, SlashListsCommandsThenGoalsAndFilters) {
    view.setGoals({goal("g1", "Sales Plan"), goal("g2", "Diet"), goal("g3", "Audit Q3")});
    load("x ");
    type("/");
    ASSERT_TRUE(input.popupVisible());
    const QStringList all = rowIds();
    // Nineteen commands and the three goals: nine rows up to index 8, ten more from 9 to 18, goals
    // from 19.
    ASSERT_EQ(all.size(), 22);
    EXPECT_EQ(all.mid(0, 3), (QStringList{"important", "urgent", "done"}));
    EXPECT_EQ(all.mid(9, 10),
              (QStringList{"h1", "h2", "bullet", "check", "quote", "divider", "file", "location", "contact", "tidy"}));
    EXPECT_EQ(all.mid(19), (QStringList{"goal:g1", "goal:g2", "goal:g3"}));
    // The key is the title in lower case with a dash for the blank, so it can be typed after the
    // slash without ending the query.
    EXPECT_EQ(input.currentSlashEntries()[19].key, "sales-plan");
    EXPECT_EQ(input.currentSlashEntries()[19].desc, "Goal: Sales Plan");
    EXPECT_EQ(input.currentSlashEntries()[16].desc, "Insert Maps pin");
    ASSERT_TRUE(input.activeSlashMatch());
    // The offset of the slash itself: "x " takes positions 0 and 1.
    EXPECT_EQ(input.activeSlashMatch()->utf16Location, 2);

    // The query matches inside words, as in "Audit Q3". The h1 and h2 rows have no "di" in their
    // ids, so more than the id is searched.
    type("di");
    EXPECT_EQ(rowIds(), (QStringList{"h1", "h2", "divider", "goal:g2", "goal:g3"}));

    // The dash is found in the key "sales-plan"; the title has a blank there.
    load("/sales-p");
    EXPECT_EQ(rowIds(), QStringList{"goal:g1"});

    // With no row left the popup closes and the match is dropped too, so Return is an ordinary
    // Return again.
    load("/zzz");
    EXPECT_FALSE(input.popupVisible());
    EXPECT_TRUE(input.currentSlashEntries().empty());
    EXPECT_FALSE(input.activeSlashMatch());

    // Only with the body focused and no selection.
    load("/");
    EXPECT_TRUE(input.popupVisible());
    // Losing focus hides the popup without a refresh, unlike the selection below, which is
    // followed by one.
    view.setFocused(false);
    EXPECT_FALSE(input.popupVisible());
    view.setFocused(true);
    view.setSelection(0, 1);
    input.refreshSlashPopup();
    EXPECT_FALSE(input.popupVisible());
}

TEST_F(CanvasInputControllerTest, ApplyingSlashRows) {
    view.setGoals({goal("g1", "Sales Plan")});
    QSignalSpy meta(&view, &RichCanvasTextView::slashMetaApplied);
    QSignalSpy files(&view, &RichCanvasTextView::requestFilePicker);
    QSignalSpy pickers(&view, &RichCanvasTextView::requestPersonPicker);

    load("a ");
    type("/todo\n");
    EXPECT_EQ(markdown(), "a [[tag:todo]] ");
    EXPECT_EQ(caret(), 4);
    EXPECT_FALSE(input.popupVisible());
    ASSERT_EQ(meta.size(), 1);
    EXPECT_EQ(meta[0][0].toString(), "todo");
    // A tag has nothing more to report, so the second argument is an invalid QVariant; for a goal
    // it is the goal's id.
    EXPECT_FALSE(meta[0][1].isValid());

    load("");
    type("/sales\n");
    EXPECT_EQ(markdown(), "[[goal:g1|Sales Plan]] ");
    ASSERT_EQ(meta.size(), 2);
    EXPECT_EQ(meta[1][0].toString(), "goal");
    EXPECT_EQ(meta[1][1].toString(), "g1");

    // A slash row puts its marker where the slash was, even in mid-line ("abc # "), while the
    // format keys put it at the start of the line. The file and contact rows insert nothing: they
    // take the typed command out and ask for a picker.
    const struct {
        const char* name;
        QString body;
        const char* typed;
        QString after;
    } lines[] = {
        {"h1 mid-line", "abc ", "/h1\n", "abc # "},
        {"h2", "", "/h2\n", "## "},
        {"divider", "", "/divider\n", divider + "\n"},
        {"check", "x ", "/check\n", "x ☐ "},
        {"file", "x ", "/file\n", "x "},
        {"contact", "x ", "/contact\n", "x "},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.name);
        load(c.body);
        type(c.typed);
        EXPECT_EQ(markdown(), c.after);
        EXPECT_FALSE(input.popupVisible());
    }
    EXPECT_EQ(meta.size(), 2); // only tags and goals report
    EXPECT_EQ(files.size(), 1);
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_EQ(pickers[0][0].toString(), "");
}

TEST_F(CanvasInputControllerTest, MentionListsPeopleSixUnlistedContactsAndThePicker) {
    // Ana is linked to contact c-ana and shares her number with c-x, so both contacts are left out
    // as already listed.
    Person ana = person("p1", "Ana Putri", "6281234567890", "c-ana");
    ana.org = "Kantor";
    ana.aliases = {"nana"};
    view.setPeople({ana, person("p2", "Budi"), person("p3", "Citra", "", "")});
    QList<AppleContactCandidate> contacts{contact("c-ana", "Ana (book)"), contact("c-x", "Ana again", "6281234567890")};
    // Eight unlisted contacts for six places: c6 and c7 must not show.
    for (int i = 0; i < 8; ++i) contacts << contact(QString("c%1").arg(i), QString("Kontak %1").arg(i));
    view.setAppleContacts(contacts);

    load("hi ");
    type("@");
    ASSERT_TRUE(input.popupVisible());
    EXPECT_EQ(rowIds(), (QStringList{"person:p1", "person:p2", "person:p3", "apple:c0", "apple:c1", "apple:c2",
                                     "apple:c3", "apple:c4", "apple:c5", "person_picker:"}));
    // Organisation and number are joined, the number with its country code split off; a person
    // with neither gets the general text of the next check.
    EXPECT_EQ(input.currentSlashEntries()[0].desc, "Kantor · +62 812-3456-7890");
    EXPECT_EQ(input.currentSlashEntries()[1].desc, "Quillet Contact");
    EXPECT_EQ(input.currentSlashEntries()[3].desc, "Address Book Contact");
    // With no query the row offers to pick; once something is typed it becomes a search for that
    // text. Both keys begin with a blank.
    EXPECT_EQ(input.currentSlashEntries().back().key, " Pick Contact");
    EXPECT_EQ(input.currentSlashEntries().back().desc, "Address Book & Quillet Contacts");

    type("nana");
    // Her name does not contain "nana", so the alias must be searched. The picker row stays when
    // people and contacts are filtered out.
    EXPECT_EQ(rowIds(), (QStringList{"person:p1", "person_picker:nana"})); // found by alias

    load("hi @an");
    EXPECT_EQ(rowKeys(), (QStringList{"Ana Putri", " Search \"an\""}));
}

// The mention list matches in any case, and its picker row hands the query over as typed: it is
// the name a new person made from it gets.
TEST_F(CanvasInputControllerTest, TheMentionPickerRowKeepsTheTypedCase) {
    view.setPeople({person("p1", "Ana Putri"), person("p2", "DEWI Sari"), person("p3", "\u00E9lodie")});
    view.setAppleContacts({contact("c1", "dewi kontak")});
    QSignalSpy pickers(&view, &RichCanvasTextView::requestPersonPicker);
    // In the third case the token is one character in the document but 14 in the markup, so the
    // "@" is at 4 in one and 17 in the other; mixing the two would cut the query wrongly. The last
    // case needs case folding beyond ASCII, É against é.
    const struct {
        const char* body;
        QStringList ids;
        QString typed;
    } cases[] = {
        {"hi @Dewi", {"person:p2", "apple:c1", "person_picker:Dewi"}, "Dewi"},
        {"hi @dEWI", {"person:p2", "apple:c1", "person_picker:dEWI"}, "dEWI"},
        {"[[tag:urgent]] x @Dewi", {"person:p2", "apple:c1", "person_picker:Dewi"}, "Dewi"},
        {"hi @\u00C9lo", {"person:p3", "person_picker:\u00C9lo"}, "\u00C9lo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        load(QString::fromUtf8(c.body));
        ASSERT_EQ(rowIds(), c.ids);
        EXPECT_EQ(rowKeys().back(), " Search \"" + c.typed + "\"");
        pickers.clear();
        // The picker row comes last, so its index follows from the number of rows.
        input.applySlashRow(int(c.ids.size()) - 1);
        ASSERT_EQ(pickers.size(), 1);
        EXPECT_EQ(pickers[0][0].toString(), c.typed);
    }
}

TEST_F(CanvasInputControllerTest, ApplyingMentionRows) {
    view.setPeople({person("p1", "Ana Putri")});
    view.setAppleContacts({contact("c1", "Andi")});
    QSignalSpy pickers(&view, &RichCanvasTextView::requestPersonPicker);
    // Captured by reference: empty for the first try, which plays a failed save, and filled in
    // later for the second.
    std::optional<Person> promoted;
    QList<AppleContactCandidate> asked;
    view.onPromoteAppleContact = [&](const AppleContactCandidate& c) {
        asked << c;
        return promoted;
    };

    load("hi @an");
    input.applySlashRow(0);
    EXPECT_EQ(markdown(), "hi [[person:p1|Ana Putri]] ");

    // A contact that could not be saved leaves what was typed.
    load("hi @an");
    // Fixes the order first, because rows are applied by index: 1 is the contact and 2 the picker.
    ASSERT_EQ(rowIds(), (QStringList{"person:p1", "apple:c1", "person_picker:an"}));
    input.applySlashRow(1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].id, "c1");
    EXPECT_EQ(markdown(), "hi @an");
    // The popup closes even though nothing was inserted.
    EXPECT_FALSE(input.popupVisible());

    promoted = person("p9", "Andi");
    load("hi @an");
    input.applySlashRow(1);
    // The token carries the id of the saved person, p9, and not the contact's c1.
    EXPECT_EQ(markdown(), "hi [[person:p9|Andi]] ");

    load("hi @an");
    // The typed "@an" leaves the body and travels on as the picker's query.
    input.applySlashRow(2);
    EXPECT_EQ(markdown(), "hi ");
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_EQ(pickers[0][0].toString(), "an");
}

TEST(CanvasSlashPopupPlacementTest, SizeAndPlace) {
    const QRectF caret(40, 100, 2, 20);
    // The expected numbers fit these sums: height is 35 a row plus 12, for at most 7 rows (2 give
    // 82, 7 give 257). Width is the container less 28, held between 220 and 286. The left edge
    // follows the caret but keeps 14 from either side, the left side winning: at 320 wide it is
    // 320 - 286 - 14 = 20. The top is 6 under the caret (120 + 6 = 126) or 6 above it (600 - 6 -
    // 257 = 337), and no less than 8.
    const struct {
        const char* name;
        QRectF caret;
        QSizeF container;
        int rows;
        QRectF expected;
    } cases[] = {
        {"two rows under the caret", caret, {400, 700}, 2, {40, 126, 286, 82}},
        {"seven rows", caret, {400, 700}, 7, {40, 126, 286, 257}},
        {"more than seven scroll", caret, {400, 700}, 30, {40, 126, 286, 257}},
        {"narrow container", caret, {240, 700}, 2, {14, 126, 220, 82}},
        {"middle width", caret, {300, 700}, 2, {14, 126, 272, 82}},
        {"320 wide", caret, {320, 700}, 2, {20, 126, 286, 82}},
        {"caret at the left edge", QRectF(2, 100, 2, 20), {400, 700}, 2, {14, 126, 286, 82}},
        {"near the bottom: above", QRectF(40, 600, 2, 20), {400, 700}, 7, {40, 337, 286, 257}},
        {"little room but high caret: below, pulled up", QRectF(40, 50, 2, 20), {400, 200}, 7, {40, 8, 286, 257}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CanvasSlashPopupPlacement::place(c.caret, c.container, c.rows), c.expected);
    }
}

// --- Clipboard -----------------------------------------------------------------------------------

TEST_F(CanvasInputControllerTest, PasteImagesLocationsAndText) {
    QSignalSpy files(&view, &RichCanvasTextView::pasteFile);
    QSignalSpy places(&view, &RichCanvasTextView::pasteLocation);
    f.setNow(1797215405); // 2026-12-14 09:30:05 in Jakarta
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);

    load("x ");
    // Text that reads as a coordinate pair goes out as a location, and the body is left alone.
    f.clipboard->setText("-6.2,106.816666");
    input.paste();
    EXPECT_EQ(markdown(), "x ");
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0][1].toString(), "-6.2,106.816666");

    f.clipboard->setImage(image);
    input.paste();
    ASSERT_EQ(files.size(), 1);
    // The name holds the local time of the fixture's clock, so the fixed instant above makes it
    // predictable.
    EXPECT_EQ(files[0][1].toString(), "Paste_20261214_093005.jpg");
    EXPECT_EQ(files[0][2].toString(), "image/jpeg");
    // QBuffer works on the array through a pointer, so the bytes need a variable that outlives the
    // reader.
    QByteArray bytes = files[0][0].toByteArray();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // Read from the bytes themselves: the picture must really have been encoded as JPEG, not just
    // named .jpg.
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.read().size(), QSize(4, 3));
    EXPECT_EQ(markdown(), "x ");

    // A picture with words: the words win.
    auto* both = new QMimeData;
    both->setImageData(image);
    both->setText("hello");
    f.clipboard->setMimeData(both);
    input.paste();
    EXPECT_EQ(files.size(), 1);
    EXPECT_EQ(markdown(), "x hello");

    both = new QMimeData;
    both->setImageData(image);
    // Blanks and line breaks do not count as words, so this time the picture is sent and the count
    // goes to 2.
    both->setText("  \n ");
    f.clipboard->setMimeData(both);
    input.paste();
    EXPECT_EQ(files.size(), 2);
}

TEST_F(CanvasInputControllerTest, CutTokenPastesBackAsToken) {
    load("a [[file:att-1|x.md]] b [[person:p1|Ana]]");
    // The token is one character at position 2, so this selection holds it and neither of the
    // blanks around it.
    view.setSelection(2, 3);
    input.cut();
    EXPECT_EQ(f.clipboard->text(), "[[file:att-1|x.md]]");
    EXPECT_EQ(markdown(), "a  b [[person:p1|Ana]]");
    EXPECT_EQ(caret(), 2);
    // The clipboard holds markup as plain text, and pasting has to parse it back; tokenAt below
    // shows a real token and not just the same letters.
    input.paste();
    EXPECT_EQ(markdown(), "a [[file:att-1|x.md]] b [[person:p1|Ana]]");
    EXPECT_EQ(view.tokenAt(2), CanvasToken::file("att-1", "x.md"));

    // Lines and several tokens copy as the body's markup.
    load("one [[tag:urgent]]\ntwo [[person:p1|Ana]]!");
    // "one " fills 0 to 3, so the selection starts at the tag token and runs over the line break
    // to the end.
    view.setSelection(4, length());
    input.copy();
    EXPECT_EQ(f.clipboard->text(), "[[tag:urgent]]\ntwo [[person:p1|Ana]]!");
    EXPECT_EQ(markdown(), "one [[tag:urgent]]\ntwo [[person:p1|Ana]]!");
}

TEST(PasteStampTest, LocalSecondInTheClocksZone) {
    // One instant in three zones: 02:30:05 in UTC is 09:30:05 in Jakarta and still the evening
    // before in New York, so the date changes as well. The fraction .9 is dropped, not rounded up
    // to second 06.
    const struct {
        Instant now;
        const char* zone;
        const char* name;
    } cases[] = {
        {1797215405, "Asia/Jakarta", "Paste_20261214_093005.jpg"},
        {1797215405, "UTC", "Paste_20261214_023005.jpg"},
        {1797215405.9, "America/New_York", "Paste_20261213_213005.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QStringLiteral("Paste_") + attachmentStamp(Clock::fixed(c.now, c.zone)) + QStringLiteral(".jpg"), c.name);
}

// --- Format keys ---------------------------------------------------------------------------------

TEST_F(CanvasInputControllerTest, LineMarkerKeysToggle) {
    // The caret moves with the text by the length of the marker, 2 for a check or bullet and 3 for
    // "## ". A caret at 1 stands inside the marker being removed and stops at 0. Another kind of
    // marker or an indent is kept behind the new one.
    const struct {
        const char* name;
        QString body;
        int caret;
        const char* key;
        QString after;
        int caretAfter;
    } cases[] = {
        {"check adds", "x", 1, "check", "☐ x", 3},
        {"check removes", "☐ x", 3, "check", "x", 1},
        {"check removes, caret at the line start", "☐ x", 1, "check", "x", 0},
        {"check before a bullet", "• y", 3, "check", "☐ • y", 5},
        {"bullet on the second line", "a\nb", 3, "bullet", "a\n• b", 5},
        {"heading", "t", 0, "h2", "## t", 3},
        {"indented line gets it in front", "  x", 3, "check", "☐   x", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.body, c.caret);
        input.applyFormatButton(c.key);
        EXPECT_EQ(markdown(), c.after);
        EXPECT_EQ(caret(), c.caretAfter);
    }
}

TEST_F(CanvasInputControllerTest, SpanKeysWrapAndKeepTheSelection) {
    load("");
    input.applyFormatButton("bold");
    EXPECT_EQ(markdown(), "****");
    // With nothing selected the caret goes between the two pairs, ready for typing.
    EXPECT_EQ(caret(), 2);

    load("a word b");
    view.setSelection(2, 6);
    input.applyFormatButton("bold");
    EXPECT_EQ(markdown(), "a **word** b");
    // The same word stays selected, moved by the two asterisks in front (2 to 4, 6 to 8), so the
    // next key wraps it again.
    EXPECT_EQ(view.selectionStart(), 4);
    EXPECT_EQ(view.selectionEnd(), 8);
    input.applyFormatButton("italic");
    EXPECT_EQ(markdown(), "a ***word*** b"); // never unwraps
    // Three asterisks now stand before the word, which puts it at 5 to 9.
    view.setSelection(5, 9);
    input.applyFormatButton("code");
    EXPECT_EQ(markdown(), "a ***`word`*** b");
}

TEST_F(CanvasInputControllerTest, BoldOverATokenKeepsTheToken) {
    load("see [[file:att-1|x.md]] now");
    view.setSelection(0, length());
    input.applyFormatButton("bold");
    EXPECT_EQ(markdown(), "**see [[file:att-1|x.md]] now**");
    // It was at 4 and moves by the two asterisks. The marks must go in around the text, since
    // rewriting the selection as plain text would lose the token.
    EXPECT_EQ(view.tokenAt(6), CanvasToken::file("att-1", "x.md"));
    EXPECT_EQ(view.lastEmittedMarkdown(), "**see [[file:att-1|x.md]] now**");
}

TEST_F(CanvasInputControllerTest, SlashKeyOpensTheList) {
    // A blank is put before the slash if a word ends there, but not at the start of a line or
    // after a blank. A selection is replaced by the slash.
    const struct {
        QString body;
        int start, end;
        QString after;
    } cases[] = {
        {"", 0, 0, "/"},
        {"x", 1, 1, "x /"},
        {"x ", 2, 2, "x /"},
        {"a\n", 2, 2, "a\n/"},
        {"a word", 2, 6, "a /"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after.toStdString());
        load(c.body);
        view.setSelection(c.start, c.end);
        input.applyFormatButton("slash");
        EXPECT_EQ(markdown(), c.after);
        EXPECT_TRUE(input.popupVisible());
        // No goals are set here, so these are the nineteen commands alone.
        EXPECT_EQ(input.currentSlashEntries().size(), 19u);
    }
}

TEST_F(CanvasInputControllerTest, PickerKeysCloseThePopupFirst) {
    QSignalSpy files(&view, &RichCanvasTextView::requestFilePicker);
    QSignalSpy places(&view, &RichCanvasTextView::requestLocationPicker);
    QSignalSpy people(&view, &RichCanvasTextView::requestPersonPicker);
    QSignalSpy dismissed(&input, &CanvasInputController::keyboardDismissRequested);
    for (const char* key : {"attach", "lokasi", "kontak", "dismiss"}) {
        SCOPED_TRACE(key);
        load("/");
        ASSERT_TRUE(input.popupVisible());
        // Starts as true, so the check below also fails if the signal never comes.
        bool openWhenAsked = true;
        // Looks at the popup at the moment of the signal; checking afterwards could not tell which
        // came first.
        auto probe = [&] { openWhenAsked = input.popupVisible(); };
        QMetaObject::Connection a = QObject::connect(&view, &RichCanvasTextView::requestFilePicker, probe);
        QMetaObject::Connection b = QObject::connect(&view, &RichCanvasTextView::requestLocationPicker, probe);
        QMetaObject::Connection c = QObject::connect(&view, &RichCanvasTextView::requestPersonPicker, probe);
        QMetaObject::Connection d = QObject::connect(&input, &CanvasInputController::keyboardDismissRequested, probe);
        if (QString(key) == "dismiss")
            input.dismissKeyboard();
        else
            input.applyFormatButton(key);
        // The probe refers to variables of this round, so a connection left over would use them
        // after their end in the next one.
        for (const auto& connection : {a, b, c, d}) QObject::disconnect(connection);
        EXPECT_FALSE(openWhenAsked);
        EXPECT_FALSE(input.popupVisible());
        // Closing the popup this way keeps the typed slash, while the slash rows for file and
        // contact remove it.
        EXPECT_EQ(markdown(), "/");
    }
    // The spies span all four rounds, so a count of 1 also shows that no key set off another key's
    // signal.
    EXPECT_EQ(files.size(), 1);
    EXPECT_EQ(places.size(), 1);
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0][0].toString(), "");
    EXPECT_EQ(dismissed.size(), 1);
}

TEST_F(CanvasInputControllerTest, TidyKeyOnTidyBodyDoesNothing) {
    load("hello world");
    // Created after the load, so just what the key causes is counted.
    QSignalSpy edits(&view, &RichCanvasTextView::markdownEdited);
    input.applyFormatButton("rapi");
    // A body that is already tidy must not be sent out as an edit, nor give a haptic for a change
    // that did not happen.
    EXPECT_EQ(edits.size(), 0);
    EXPECT_TRUE(f.haptics->impacts.empty());
    EXPECT_EQ(markdown(), "hello world");
}

} // namespace
} // namespace quillet::app::testing
