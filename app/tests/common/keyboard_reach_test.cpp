// The screens and sheets over the home screen walked by Tab alone in the app's window: each control
// the pointer can use is reached, with its focus ring drawn while it has the focus, and Shift+Tab
// walks the same round back. A picture of each stop is written as "reach_<screen>_<stop>_<control>.png".
#include "editor/blank_canvas_view_model.h"
#include "editor/canvas_date_sheet_model.h"
#include "editor/canvas_place_and_person_actions.h"
#include "home/home_view_model.h"
#include "support/contact_fixtures.h"
#include "support/home_window_fixture.h"
#include "support/tab_walk.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

class KeyboardReachTest : public HomeWindowFixture {
public:
    KeyboardReachTest() : HomeWindowFixture(ActiveWindow::yes) {}

    // The content of the open popup called `name`.
    QQuickItem* content(const QString& name) {
        QObject* popup = harness->find(name);
        EXPECT_TRUE(popup && popup->property("opened").toBool()) << name.toStdString();
        return popup ? popup->property("contentItemLoaded").value<QQuickItem*>() : nullptr;
    }

    // An urgent, waiting, pinned task with a goal, a person and a file the body does not place:
    // every chip of the editor's header and the strip.
    Item richItem() {
        const Goal goal = f.store().repo().createGoal("Lari pagi", {}, std::nullopt, "");
        f.store().repo().createPerson("Budi", "081234567890", "", {}, "", "");
        const Item created = f.store().repo().createItem(
            "Laporan bulanan", "Laporan", ItemKind::task, ItemStatus::waiting, ItemPriority::urgent, "Isi catatan",
            std::string("2025-02-03"), std::nullopt, {goal.id}, {"Budi"}, std::nullopt, {}, true);
        EXPECT_TRUE(
            f.store().addAttachment(QString::fromStdString(created.id), "laporan.pdf", "pdf", "application/pdf"));
        return created;
    }

    BlankCanvasViewModel* openEditor(const Item& item) {
        f.store().reloadAll();
        load();
        home->openItemId(QString::fromStdString(item.id));
        settle();
        QQuickItem* canvas = content("canvasCover");
        return canvas ? canvas->property("viewModel").value<BlankCanvasViewModel*>() : nullptr;
    }

    // The editor over the rich item, with the picker `request` asks for, called `name`.
    QQuickItem* editorPicker(const std::function<void(CanvasPlaceAndPersonActions&)>& request, const QString& name) {
        BlankCanvasViewModel* vm = openEditor(richItem());
        if (!vm) return nullptr;
        item("canvasPlaceAndPersonPresentations")->setProperty("animated", false);
        request(*vm->placeAndPersonActions());
        settle();
        return content(name);
    }

    void showIncomingFile() {
        for (const char* title : {"Quarterly report", "Meeting notes"})
            f.store().repo().createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal);
        f.store().reloadAll();
        load();
        f.store().setIncomingSharedFile(IncomingSharedFile{
            .id = "f1", .fileName = "report.pdf", .data = QByteArray(10, 'x'), .mimeType = "application/pdf"});
        settle();
    }
};

// A stop's name for its picture: rows are named by their record's id, which each run makes anew.
QString stableName(QString name) {
    return name.remove(QRegularExpression(QStringLiteral("_[0-9a-f]{8}-[0-9a-f-]{27}"))).replace('/', '_');
}

struct ReachCase {
    const char* name;
    // Shows the screen or sheet and gives its content.
    std::function<QQuickItem*(KeyboardReachTest&)> show;
    QStringList arrowGroups{};
    QStringList keyless{};
};

const ReachCase reachCases[] = {
    {"editor",
     // The accessory bar's keys, shown while the body has the keyboard, follow it.
     [](KeyboardReachTest& t) {
         t.openEditor(t.richItem());
         return t.content("canvasCover");
     }},
    {"date_sheet",
     [](KeyboardReachTest& t) -> QQuickItem* {
         BlankCanvasViewModel* vm = t.openEditor(t.richItem());
         if (!vm) return nullptr;
         vm->dateSheet()->openDateSheet();
         t.settle();
         return t.content("datePopoverSheet");
     },
     {"dateCalendar"}},
    {"contacts",
     [](KeyboardReachTest& t) {
         t.f.store().repo().createPerson("Ana", "081234567890", "Kantor", {}, "", "");
         t.f.store().repo().createPerson("Budi", "", "", {}, "", "");
         t.f.store().reloadAll();
         t.load();
         t.home->setShowPeople(true);
         t.settle();
         return t.content("peopleSheet");
     }},
    {"contacts_file_import",
     [](KeyboardReachTest& t) -> QQuickItem* {
         t.load();
         t.home->setShowPeople(true);
         t.settle();
         QQuickItem* people = t.content("peopleSheet");
         if (!people) return nullptr;
         const QString path = t.f.homePath() + QStringLiteral("/kontak.vcf");
         QFile file(path);
         EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(twoContactsVCard) > 0);
         file.close();
         QMetaObject::invokeMethod(people->property("people").value<QObject*>(), "importContactsFile",
                                   Q_ARG(QUrl, QUrl::fromLocalFile(path)));
         t.settle();
         return t.content("fileImportSheet");
     }},
    {"incoming_file_attach",
     [](KeyboardReachTest& t) {
         t.showIncomingFile();
         return t.content("incomingFileSheet");
     }},
    {"incoming_file_new_item",
     [](KeyboardReachTest& t) {
         t.showIncomingFile();
         QQuickItem* sheet = t.content("incomingFileSheet");
         if (sheet) sheet->property("sheetModel").value<QObject*>()->setProperty("mode", 1);
         t.settle();
         return sheet;
     }},
    {"drawer",
     [](KeyboardReachTest& t) {
         t.richItem();
         t.f.store().reloadAll();
         t.load();
         t.home->openDrawer();
         t.settle();
         return t.content("drawerCover");
     }},
    {"person_editor",
     [](KeyboardReachTest& t) {
         const Person budi = t.f.store().repo().createPerson("Budi", "081234567890", "Kantor", {}, "", "");
         t.f.store().reloadAll();
         t.load();
         t.home->editPersonId(QString::fromStdString(budi.id));
         t.settle();
         return t.content("personEditorSheet");
     }},
    {"person_picker",
     [](KeyboardReachTest& t) {
         return t.editorPicker([](CanvasPlaceAndPersonActions& a) { a.requestPersonPicker(""); }, "personPickerSheet");
     }},
    {"location_picker",
     [](KeyboardReachTest& t) {
         return t.editorPicker([](CanvasPlaceAndPersonActions& a) { a.requestLocationPicker(); },
                               "locationPickerSheet");
     }},
    {"new_goal",
     [](KeyboardReachTest& t) {
         t.load();
         t.home->setShowNewGoalSheet(true);
         t.settle();
         return t.content("newGoalSheet");
     }},
};

class KeyboardReach : public KeyboardReachTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(KeyboardReach, TabReachesEveryControlWithItsRing) {
    const ReachCase& c = GetParam();
    QQuickItem* scope = c.show(*this);
    ASSERT_TRUE(scope);
    // The pointer rests outside the window, so no hover tint stands for a ring.
    QTest::mouseMove(window, QPoint(-10, -10));
    ASSERT_FALSE(pointerControls(scope).isEmpty());
    const TabWalk walk = walkByTab({.window = window,
                                    .scope = scope,
                                    .settle = [this] { settle(); },
                                    .arrowGroups = c.arrowGroups,
                                    .keyless = c.keyless,
                                    .atStop = [&](int stop, const QString& name) {
                                        harness->saveScreenshot(QStringLiteral("reach_%1_%2_%3")
                                                                    .arg(QLatin1String(c.name))
                                                                    .arg(stop, 2, 10, QLatin1Char('0'))
                                                                    .arg(stableName(name)));
                                    }});
    expectEveryControlReached(walk);
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyboardReach, ::testing::ValuesIn(reachCases),
                         [](const ::testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

} // namespace
