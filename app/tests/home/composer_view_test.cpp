// The composer on screen: typing, Return, chips, toggles, send and suggestions through QTest, and
// pictures of its main states. Any QML warning fails (the harness checks).
#include "home/composer_model.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"
#include "theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

// A Sunday, so "besok" (tomorrow) in the typed texts is the 3rd and its chip reads "Mon, 3 Feb
// 2025". Another instant would change the expected chip texts.
constexpr Instant febSecondNoon = 1738472400; // 2025-02-02 12:00 in Jakarta

// The composer property is required, so the window loads only when SetUp passes one in. The
// composer sits along the bottom edge, which leaves the top left corner free as a place to park
// the pointer.
constexpr auto windowQml = R"(
import QtQuick
import QtQuick.Window
import Quillet
import "qrc:/Quillet/qml/home"

Window {
    id: window
    required property ComposerModel composer
    width: 430
    height: 300
    color: Theme.qlBgCanvas
    BottomComposer {
        objectName: "bottomComposer"
        anchors.bottom: parent.bottom
        width: parent.width
        composer: window.composer
    }
}
)";

// Each channel may differ by at most 9: red 100 matches 109 but not 110. Alpha is not compared.
bool near(QRgb pixel, const QColor& colour) {
    return qAbs(qRed(pixel) - colour.red()) < 10 && qAbs(qGreen(pixel) - colour.green()) < 10 &&
           qAbs(qBlue(pixel) - colour.blue()) < 10;
}

AppleContactCandidate contact(const QString& id, const QString& name, const QString& phone,
                              const QString& org = {}) {
    AppleContactCandidate c;
    c.id = id;
    c.name = name;
    c.phone = phone;
    c.org = org;
    return c;
}

// Each test gets its own store, model and window. The tests act through the window and then check
// both ends: the model and the repository on one side, the items on screen on the other. The
// harness is declared after the store, the model and the QML file it uses, so it is also destroyed
// before them.
class ComposerViewTest : public ::testing::Test {
protected:
    // The order matters: the clock is set before the store is made, and rows written straight to
    // the repository reach the store only through reloadAll, which runs before the model is built
    // on it. A failed assertion here skips the test body, so the tests may use window and field
    // without checking them.
    void SetUp() override {
        fixture.setNow(febSecondNoon);
        store = fixture.makeStore();
        // The keyword "kantor" is what turns that word in a typed text into the "Work" chip.
        work = store->repo().createGoal("Work", {"kantor"}, 2, "");
        store->repo().createPerson("Ana", "6281200000001", "Quillet", {}, "", "");
        for (const char* name : {"Bayu", "Citra", "Dewi", "Eko", "Fitri", "Gilang", "Hana", "Indah"})
            store->repo().createPerson(name, "", "", {}, "", "");
        store->reloadAll();
        composer = std::make_unique<ComposerModel>(*store);
        composer->setAppleContactsCache({
            contact("dev-1", "Ana Putri", "6281200000001"), // Ana by phone
            contact("dev-2", "Joko Widodo", "6281300000002", "Kebun"),
            contact("dev-3", "Kartika", "6281300000003"),
        });
        // The window holds a plain pointer to the model, so the model has to outlive the harness.
        harness = std::make_unique<QmlHarness>(store.get());
        window = harness->load(qmlFile.url(),
                               {{"composer", QVariant::fromValue(static_cast<QObject*>(composer.get()))}});
        ASSERT_TRUE(window);
        field = item("composerField");
        ASSERT_TRUE(field);
    }

    void TearDown() override {
        harness.reset(); // checks for warnings
    }

    // Lays out and renders what changed, so positions and pixels are current.
    QImage settle() { return window->grabWindow(); }

    QQuickItem* item(const QString& name) { return findQuickItem(window, name); }

    // Rendering first matters because the click goes to the target's current position, which an
    // earlier step may have moved. A failed assertion leaves only this helper, not the test that
    // called it.
    void click(const QString& name) {
        settle();
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        clickQuickItem(target);
    }

    // The field is clicked only when it lacks the keyboard, so a text typed in several calls goes
    // on from the cursor.
    void type(const QString& text) {
        if (!field->hasActiveFocus()) click("composerField");
        typeText(window, text);
    }

    // Walks chip_0, chip_1 and so on up to the first index with no item, so the numbering must
    // have no gaps. A hidden chip is skipped without ending the walk, and a chip inside a hidden
    // row counts as hidden too.
    QStringList chipTexts() {
        settle();
        QStringList out;
        for (int i = 0;; ++i) {
            QQuickItem* chip = item(QString("chip_%1").arg(i));
            if (!chip) break;
            if (chip->isVisible()) out << chip->property("text").toString();
        }
        return out;
    }

    void screenshot(const QString& name) { harness->saveScreenshot("composer_" + name); }

    // Asks the repository on each call, so the result shows what was really stored and not what
    // the model or the view holds.
    std::vector<Item> storedItems() {
        return store->repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true);
    }

    StoreFixture fixture;
    std::unique_ptr<AppStore> store;
    Goal work;
    std::unique_ptr<ComposerModel> composer;
    TestQmlFile qmlFile{"composer_window.qml", windowQml};
    std::unique_ptr<QmlHarness> harness;
    // Both pointers belong to what the harness loaded and are not valid once TearDown has reset
    // it.
    QQuickWindow* window = nullptr;
    QQuickItem* field = nullptr;
};

TEST_F(ComposerViewTest, TypingShowsChipsAndReturnCaptures) {
    type("rapat besok jam 9");
    EXPECT_EQ(composer->composerText(), "rapat besok jam 9");
    EXPECT_TRUE(composer->composerFocused());
    EXPECT_EQ(chipTexts(), (QStringList{"Mon, 3 Feb 2025 · 09:00", "#meeting"}));
    EXPECT_EQ(item("segmentTask")->property("selected").toBool(), true);

    QTest::keyClick(window, Qt::Key_Return);
    // Asserted, not just expected, because front() on an empty vector is undefined.
    ASSERT_EQ(storedItems().size(), 1u);
    EXPECT_EQ(storedItems().front().targetTime, std::optional<std::string>("09:00"));
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_TRUE(field->hasActiveFocus()); // the keyboard stays
    EXPECT_FALSE(item("liveChips")->isVisible());

    type("ide baru");
    // Key_Enter is the keypad's key, a different code from Key_Return, and it has to save as well.
    QTest::keyClick(window, Qt::Key_Enter);
    EXPECT_EQ(storedItems().size(), 2u);
    EXPECT_EQ(store->toast()->message, "Note saved");

    // Blank: Return does nothing.
    type("   ");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(storedItems().size(), 2u);
    EXPECT_EQ(composer->composerText(), "   ");
}

TEST_F(ComposerViewTest, ChipClicksRemoveFindings) {
    type("kirim laporan kantor besok #errand penting");
    EXPECT_EQ(chipTexts(), (QStringList{"Work", "Mon, 3 Feb 2025", "Important", "#errand"}));
    click("chip_0");
    EXPECT_EQ(chipTexts(), (QStringList{"Mon, 3 Feb 2025", "Important", "#errand"}));
    // The chips are numbered anew after each removal: with "Work" gone, chip_1 is "Important" and
    // no longer the date.
    click("chip_1");
    EXPECT_EQ(chipTexts(), (QStringList{"Mon, 3 Feb 2025", "#errand"}));
    EXPECT_TRUE(composer->dismissedPriority());
    EXPECT_EQ(composer->composerText(), "kirim laporan kantor besok #errand penting"); // text untouched
}

TEST_F(ComposerViewTest, TogglesAndSend) {
    click("segmentNote");
    EXPECT_EQ(composer->effectiveKind(), ItemKind::note);
    EXPECT_TRUE(item("segmentNote")->property("selected").toBool());
    EXPECT_EQ(field->property("placeholderText").toString(), "Write a note...");
    click("segmentTask");
    EXPECT_EQ(composer->effectiveKind(), ItemKind::task);

    click("waitingToggle");
    EXPECT_TRUE(composer->quickWaiting());
    EXPECT_EQ(chipTexts(), QStringList{});  // no text, no chips row
    EXPECT_FALSE(field->hasActiveFocus()); // the toggles leave the keyboard alone

    // Empty: the send button only focuses, on indigo with the wave.
    QImage image = settle();
    QQuickItem* circle = item("sendCircle");
    // Taken 6 pixels below the top edge instead of at the centre, where an icon would hide the
    // fill. The same point is read again once there is text.
    QPoint middle = circle->mapToScene(QPointF(circle->width() / 2, 6)).toPoint();
    EXPECT_TRUE(near(image.pixel(middle), themePalette().qlAccentIndigo));
    EXPECT_EQ(item("sendIcon")->property("name").toString(), "wave");
    click("sendButton");
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(composer->composerFocused());
    EXPECT_TRUE(storedItems().empty());

    type("cek laporan");
    // The pointer leaves the button, whose hover tint would lighten the colour.
    QTest::mouseMove(window, QPoint(1, 1));
    image = settle();
    EXPECT_TRUE(near(image.pixel(middle), themePalette().qlAccent));
    EXPECT_EQ(chipTexts(), QStringList{"Waiting"});
    click("sendButton");
    ASSERT_EQ(storedItems().size(), 1u);
    EXPECT_EQ(storedItems().front().status, ItemStatus::waiting);
    EXPECT_FALSE(composer->quickWaiting());
}

// A pasted line break is one blank, on screen and in the stored title; pasting it a second time
// over the same text still takes the break out of the field.
TEST_F(ComposerViewTest, PastedLineBreaksBecomeBlanks) {
    click("composerField");
    QGuiApplication::clipboard()->setText("a\nb");
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->property("text").toString(), "a b");
    EXPECT_EQ(composer->composerText(), "a b");

    // With everything selected the paste replaces "a b" by a text that cleans up to the same "a
    // b". The model's value ends as it began, so the field cannot count on a change of value to be
    // corrected.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->property("text").toString(), "a b");
    screenshot("pasted_lines");

    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(storedItems().size(), 1u);
    EXPECT_EQ(storedItems().front().title, "a b");
}

// Goes both ways: the model moves the keyboard focus, and a click in the field reports back to the
// model. No events are processed between setting and checking, so the focus has to move at once.
TEST_F(ComposerViewTest, FocusFollowsTheModel) {
    composer->setComposerFocused(true);
    EXPECT_TRUE(field->hasActiveFocus());
    composer->setComposerFocused(false);
    EXPECT_FALSE(field->hasActiveFocus());
    click("composerField");
    EXPECT_TRUE(composer->composerFocused());
}

TEST_F(ComposerViewTest, SuggestionsPickPeopleAndContacts) {
    type("telpon @");
    settle();
    QQuickItem* strip = item("mentionStrip");
    EXPECT_TRUE(strip->isVisible());
    EXPECT_GT(strip->height(), 20);
    screenshot("mention_strip");
    click("suggestion_0");
    // Picking takes out the "@" but leaves the blank before it, so the next mention can be typed
    // straight on.
    EXPECT_EQ(composer->composerText(), "telpon ");
    EXPECT_EQ(chipTexts(), QStringList{"@Ana"});
    EXPECT_FALSE(item("mentionStrip")->isVisible());
    EXPECT_EQ(item("mentionStrip")->height(), 0);

    type("@jo");
    click("suggestion_0"); // the device contact Joko
    EXPECT_EQ(composer->composerText(), "telpon ");
    EXPECT_EQ(chipTexts(), (QStringList{"@Ana", "@Joko Widodo"}));
    EXPECT_EQ(store->toast()->message, "Saved & synced @Joko Widodo");
}

TEST_F(ComposerViewTest, MentionStripShowsPeopleThenDeviceContacts) {
    type("@k"); // Eko, then Joko Widodo of Kebun and Kartika from the address book
    settle();
    // The match is not limited to the start of a name: "k" finds Eko.
    EXPECT_EQ(composer->suggestions().size(), 3u);
    EXPECT_TRUE(item("suggestion_2")->isVisible());
    screenshot("mention_strip_people_and_contacts");
}

TEST_F(ComposerViewTest, Screenshots) {
    screenshot("empty");
    click("composerField");
    screenshot("empty_focused");
    type("selesai kirim laporan kantor besok jam 9 #errand penting @ana");
    // Six chips from nine words, since "besok jam 9" makes a single one and "kirim" and "laporan"
    // make none.
    EXPECT_EQ(chipTexts().size(), 6);
    screenshot("chips_goal_person_date_done_important_category");
    composer->setComposerText("");
    type("urgent cek server");
    click("waitingToggle");
    screenshot("chips_urgent_waiting");
    composer->setComposerText("");
    type("jam 9");
    screenshot("chip_time_only");
    composer->setComposerText("");
    composer->setQuickWaiting(false);
    composer->selectKind(ItemKind::note); // a tap would show the 160 ms change half way
    screenshot("note_selected");
}

} // namespace
} // namespace quillet::app::testing
