// A person, a goal, an item title, a place label and a file name that hold markup, shown on the
// screens and sheets that show them: every text drawing them draws plain text, and a server the
// markup's image points at is never asked for it. Any QML warning fails.
#include "editor/canvas_place_and_person_actions.h"
#include "home/home_view_model.h"
#include "support/fake_host_pc.h"
#include "support/home_window_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

constexpr const char* today = "2025-01-02";

// Walks the tree depth first, a parent before its children. An invisible item ends its branch at
// once, so texts under a hidden screen are left out.
void collectTexts(QQuickItem* item, QList<QQuickItem*>& texts) {
    if (!item || !item->isVisible()) return;
    // Matching by class name along the inheritance chain avoids Qt's private headers and also
    // takes in types built on these three, such as Label, TextArea and TextField.
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput"))
        texts << item;
    for (QQuickItem* child : item->childItems()) collectTexts(child, texts);
}

// One set of records shares the same `marked` string, which SetUp puts in every name and
// expectShownPlain later looks for in the window's texts.
class OutsideTextScreens : public HomeWindowFixture {
protected:
    // The order matters: the person and the goal come before the item that refers to them, and the
    // attachment after it, as it needs the item's id. The records go straight to the repo, so the
    // store is reloaded before the window loads.
    void SetUp() override {
        const QString image = QString::fromStdString(server.baseURL()) + "/x";
        marked = QStringLiteral("<img src=\"%1\"> <b>x</b>").arg(image);
        person = f.store().repo().createPerson(("Budi " + marked).toStdString(), "", "", {}, "", "");
        goal = f.store().repo().createGoal(("Kantor " + marked).toStdString(), {"kantor"}, std::nullopt, "");
        // The body carries the place label, between "loc:" and the "|" before the coordinates.
        item = f.store().repo().createItem(("Rapat " + marked).toStdString(), "Rapat", ItemKind::task,
                                           ItemStatus::todo, ItemPriority::normal,
                                           ("Di [[loc:Kopi " + marked + "|-6.2,106.8]]").toStdString(), today,
                                           std::nullopt, {goal.id}, {person.name});
        f.store().repo().addAttachment("a1", item.id, ("nota " + marked + ".pdf").toStdString(), std::nullopt,
                                       "application/pdf", 3, "", "");
        f.store().reloadAll();
        load();
    }

    // grabWindow forces a frame to be rendered, so the texts are laid out and drawn before
    // anything is checked.
    void settle() override {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        window->grabWindow();
    }
    // Gives false at once when nothing has that name. Otherwise either property is enough, so an
    // object without `opened` is judged by `visible` alone.
    bool waitOpen(const QString& name) {
        QObject* p = harness->find(name);
        return p && QTest::qWaitFor([&] { return p->property("opened").toBool() || p->property("visible").toBool(); });
    }

    // The texts now shown that hold the markup: each must draw plain text; at least one is there.
    void expectShownPlain(const QString& screen, const QString& shown) {
        settle();
        QList<QQuickItem*> texts;
        collectTexts(window->contentItem(), texts);
        int found = 0;
        for (QQuickItem* text : texts) {
            const QString value = text->property("text").toString();
            if (!value.contains(marked)) continue;
            ++found;
            // TextInput has no format: it always draws plain text.
            const QVariant format = text->property("textFormat");
            // 0 is PlainText in Qt's numbering. Rich text is 1 and the automatic format 2, so a
            // text left at its default fails here even if it fetched nothing.
            EXPECT_TRUE(!format.isValid() || format.toInt() == 0)
                << screen.toStdString() << ": " << text->metaObject()->className() << " '"
                << text->objectName().toStdString() << "' draws '" << value.toStdString() << "' as format "
                << format.toInt();
        }
        // `found` can be met by any marked text still visible behind a sheet. This asks for the
        // expected one: with "Budi ", a title starting "Rapat " does not count. A suffix such as
        // ".pdf" does no harm, as `contains` is used.
        bool exact = false;
        for (QQuickItem* text : texts) exact = exact || text->property("text").toString().contains(shown + marked);
        EXPECT_GT(found, 0) << screen.toStdString() << " shows none of the marked texts";
        EXPECT_TRUE(exact) << screen.toStdString() << " does not show \"" << (shown + marked).toStdString() << "\"";
    }

    FakeHostPc server;
    QString marked;
    Person person;
    Goal goal;
    Item item;
};

} // namespace

// All the screens are visited in one window against one server, so the request list read at the
// end covers the whole visit.
TEST_F(OutsideTextScreens, MarkupInNamesIsShownAsTypedAndFetchesNothing) {
    expectShownPlain("home list", "Rapat ");
    harness->saveScreenshot("outside_text_home_list");

    home->chooseGoal(QString::fromStdString(goal.id));
    expectShownPlain("goal's list", "Kantor ");
    home->chooseToday();

    home->openDrawer();
    ASSERT_TRUE(waitOpen("drawerCover"));
    expectShownPlain("drawer", "Kantor ");
    home->drawerOpenPeople();
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->showPeople(); }));
    expectShownPlain("people", "Budi ");
    home->editPersonId(QString::fromStdString(person.id));
    expectShownPlain("person editor", "Budi ");
    // Both people sheets are closed before the item is opened from the home screen.
    home->closePersonEditor();
    home->setShowPeople(false);
    settle();

    home->openItemId(QString::fromStdString(item.id));
    settle();
    QObject* presentations = harness->find("canvasPlaceAndPersonPresentations");
    ASSERT_TRUE(presentations);
    expectShownPlain("editor", "nota ");
    presentations->setProperty("animated", false);
    auto* actions = qobject_cast<CanvasPlaceAndPersonActions*>(presentations->property("actions").value<QObject*>());
    ASSERT_TRUE(actions);
    actions->requestLocationPicker();
    settle();
    typeText(window, "kopi");
    // Time is moved by hand on the fixture's scheduler, after the typing and before the place
    // search is answered.
    f.scheduler->advance(400);
    f.placeSearch->answer({PlaceSuggestion{"Kopi " + marked, "Jalan " + marked, true, -6.2, 106.8}});
    expectShownPlain("location picker", "Kopi ");
    harness->saveScreenshot("outside_text_location_picker");

    // The server hears of an image only from a text that reads markup: this one, made last. It is
    // answered with a whole image: a failed fetch still ending as the window goes warns in Qt.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_ARGB32).save(&buffer, "PNG");
    FakeHostPc::Reply image = FakeHostPc::Reply::answer(200, png.toStdString());
    image.contentType = "image/png";
    // The reply is set before the text exists, since creating it can start the fetch.
    server.script("GET", "/sentinel", image);
    QQmlComponent sentinel(&harness->engine());
    // The URL only names the component and gives it a base; the source is the string passed here.
    sentinel.setData(QStringLiteral("import QtQuick\nText { textFormat: Text.StyledText; text: '<img src=\"%1/sentinel\">' }")
                         .arg(QString::fromStdString(server.baseURL()))
                         .toUtf8(),
                     QUrl(QStringLiteral("file:///sentinel.qml")));
    std::unique_ptr<QObject> made(sentinel.create());
    ASSERT_TRUE(made);
    // The visual parent puts the text in the window's scene but does not own it; `made` still
    // deletes it.
    qobject_cast<QQuickItem*>(made.get())->setParentItem(window->contentItem());
    window->grabWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests("GET", "/sentinel").empty(); }, 10000));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    // The comparison is exact: an image fetched by an earlier screen would add "/x" to the list
    // and fail, and so would a second request for the sentinel.
    EXPECT_EQ(paths, std::vector<std::string>{"/sentinel"});
}
