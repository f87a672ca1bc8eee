// Sheets and menus are made the first time they are needed. Each one, shown for the first time in
// a freshly loaded window, must lay out exactly as on its later showings.
#include "home/home_view_model.h"
#include "support/contact_fixtures.h"
#include "support/home_window_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Makes `count` candidates with different numbers: the first is Budi Santoso with 628123456780,
// the next Orang 1 with 628123456781. A count of 0 gives an empty hand-over.
IncomingContactsImport contactsHandOver(const QString& id, int count) {
    IncomingContactsImport contacts{.id = id, .sourceTitle = "card.vcf", .candidates = {}};
    for (int i = 0; i < count; ++i) {
        AppleContactCandidate c;
        c.id = QString::number(i);
        c.name = i == 0 ? QStringLiteral("Budi Santoso") : QStringLiteral("Orang %1").arg(i);
        c.phone = QStringLiteral("62812345678%1").arg(i);
        contacts.candidates << c;
    }
    return contacts;
}

// Measures popups as text: buttons() turns what is shown into a list of names and places, so two
// showings compare with a plain equality and a failure prints the button that moved. The helpers
// are public because the case table's lambdas work on the fixture from outside.
class FirstShowingTest : public HomeWindowFixture {
public:
    QObject* popup(const QString& name) { return harness->find(name); }
    // "x,y wxh" in the window.
    static QString sceneRect(const QQuickItem* it) {
        // Mapped to the window, so a popup that opens in another place differs even when its inner
        // layout is the same.
        const QRectF r = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // Every shown button of the popup, by name (or type) and place in the window.
    QStringList buttons(const QString& popupName) {
        // The list runs depth first in childItems order, so a change of order counts as a
        // difference too. A popup that is not found gives one marker entry with its name instead
        // of an empty list.
        QStringList found;
        QObject* p = popup(popupName);
        auto* content = p ? qvariant_cast<QQuickItem*>(p->property("contentItem")) : nullptr;
        if (!content) return {"<no popup " + popupName + ">"};
        // A std::function captured by reference, since the lambda has to call itself.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            // Leaving here skips the whole branch: children of a hidden item are not visible
            // either.
            if (!it->isVisible()) return;
            // Checked by class name because the type is declared in Qt's private headers. The walk
            // goes on below a button, so buttons nested in it are listed as well.
            if (it->inherits("QQuickAbstractButton"))
                found << (it->objectName().isEmpty() ? it->metaObject()->className() : it->objectName()) +
                             " " + sceneRect(it);
            for (QQuickItem* child : it->childItems())
                walk(child);
        };
        walk(content);
        return found;
    }
};

// The app just started and the first contacts hand-over arrives: its sheet saves the person.
TEST_F(FirstShowingTest, FirstContactsHandOverSavesThePerson) {
    load();
    f.store().setIncomingContactsImport(contactsHandOver("h1", 1));
    settle();
    ASSERT_TRUE(isOpen("contactsImportSheet"));
    // Taken before measuring, because rendering a frame runs the layouts' pending polish.
    harness->saveScreenshot("first_showing_contacts_handover");
    // The place expected below fits a sheet 430 wide (16 + 398 + 16) that ends at 900 (844 + 46 +
    // 10), so another window size changes that string.
    QQuickItem* button = item("importButton");
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->property("text").toString(), "Import & Sync (1)");
    // Across the sheet's bottom, 16 in from each side and 10 up from the edge.
    EXPECT_EQ(sceneRect(button), "16,844 398x46");
    click("importButton");
    // Polls while events run, as the import may end after click() returns. The ASSERT also keeps
    // front() off an empty list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.store().people().size() == 1; }));
    EXPECT_EQ(f.store().people().front().name, "Budi Santoso");
    EXPECT_FALSE(isOpen("contactsImportSheet"));
}

// One row of the table: `name` labels traces and pictures, `popup` is the object that must be open
// after `show`. `show` runs twice in the same window, so it must work again after the popup was
// closed.
struct Presentation {
    const char* name;
    const char* popup;
    // Brings the popup up; `showing` counts from 1.
    std::function<void(FirstShowingTest&, int showing)> show;
};

// Each sheet and menu, shown first in a fresh window and then once more, puts every button in the
// same place both times, and none of them collapsed.
TEST_F(FirstShowingTest, EverySheetAndMenuLaysOutOnItsFirstShowingAsLater) {
    const Item task = f.store().repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                                  ItemPriority::normal, "", std::string("2025-01-02"));
    f.store().reloadAll();
    const QString textFile = f.homePath() + "/notes.txt";
    {
        // The block closes the file, which flushes it to disk before a window reads it.
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("baris satu\nbaris dua\n");
    }
    const QString csvFile = f.homePath() + "/kontak.csv";
    {
        QFile file(csvFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(oneContactCSV);
    }
    const QString taskId = QString::fromStdString(task.id);
    // Makes a `show` for a popup that a button in the editor opens. Only the first showing opens
    // the editor; closing the popup leaves it up, so the second just clicks again.
    const auto inEditor = [taskId](const char* button) {
        return [taskId, button](FirstShowingTest& t, int showing) {
            if (showing == 1) {
                t.home->openItemId(taskId);
                // The view model may not exist yet or may still be loading, so the wait checks for
                // both before the button is clicked.
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    QObject* canvas = t.harness->find("canvasViewModel");
                    return canvas && canvas->property("loaded").toBool();
                }));
                // Its own flag: the picker sheets would rise for a quarter second.
                t.harness->find("canvasPlaceAndPersonPresentations")->setProperty("animated", false);
            }
            t.click(button);
        };
    };

    const std::vector<Presentation> cases{
        {"drawer", "drawerCover", [](FirstShowingTest& t, int) { t.home->openDrawer(); }},
        {"people", "peopleSheet", [](FirstShowingTest& t, int) { t.home->setShowPeople(true); }},
        {"person_editor", "personEditorSheet",
         [](FirstShowingTest& t, int) {
             // Set directly on the view model, so this person needs no row in the repository.
             t.home->setEditingPerson(Person{.id = "p", .name = "Ana", .phone = "6281234567890"});
         }},
        {"goal_editor", "newGoalSheet", [](FirstShowingTest& t, int) { t.home->setShowNewGoalSheet(true); }},
        {"settings", "settingsSheet", [](FirstShowingTest& t, int) { t.home->setShowSettings(true); }},
        {"file_preview", "filePreview",
         [textFile](FirstShowingTest& t, int) { t.home->presentPreviewFile(QUrl::fromLocalFile(textFile)); }},
        {"incoming_file", "incomingFileSheet",
         [](FirstShowingTest& t, int showing) {
             // The id is the showing's number, "1" then "2", so the second file is a new hand-over
             // and not a repeat of the first.
             t.f.store().setIncomingSharedFile(IncomingSharedFile{.id = QString::number(showing),
                                                                  .fileName = "report.pdf",
                                                                  .data = "x",
                                                                  .mimeType = "application/pdf"});
         }},
        {"contacts_import_one", "contactsImportSheet",
         [](FirstShowingTest& t, int showing) {
             t.f.store().setIncomingContactsImport(contactsHandOver(QString::number(showing), 1));
         }},
        {"contacts_import_four", "contactsImportSheet",
         [](FirstShowingTest& t, int showing) {
             t.f.store().setIncomingContactsImport(contactsHandOver(QString::number(showing), 4));
         }},
        {"people_file_import", "fileImportSheet",
         [csvFile](FirstShowingTest& t, int showing) {
             // People stays open under the import sheet, so it is opened only once.
             if (showing == 1) {
                 t.home->setShowPeople(true);
                 t.settle();
             }
             // Called by name. If the call does not go through, nothing opens and the wait below
             // fails.
             QMetaObject::invokeMethod(t.harness->find("peopleModel"), "importContactsFile",
                                       Q_ARG(QUrl, QUrl::fromLocalFile(csvFile)));
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.isOpen("fileImportSheet"); }));
         }},
        {"editor", "canvasCover", [taskId](FirstShowingTest& t, int) { t.home->openItemId(taskId); }},
        {"editor_date", "datePopoverSheet", inEditor("canvasDate")},
        {"editor_person_picker", "personPickerSheet", inEditor("canvasPersonButton")},
        {"editor_location_picker", "locationPickerSheet", inEditor("canvasLocationButton")},
        {"editor_attach_menu", "canvasAttachMenu", inEditor("canvasAttachButton")},
        {"profile_menu", "profileMenu", [](FirstShowingTest& t, int) { t.click("profileButton"); }},
        {"goal_menu", "goalMenu", [](FirstShowingTest& t, int) { t.click("goalMenuButton"); }},
        {"item_menu", "itemMenu", [](FirstShowingTest& t, int) { t.click("moreButton"); }},
    };
    // Each case loads its own window, which makes its first showing a true first one. The store is
    // shared, so what one case leaves there is seen by the next.
    for (const Presentation& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        QStringList first;
        for (int showing = 1; showing <= 2; ++showing) {
            SCOPED_TRACE(showing);
            // An ASSERT that fails inside `show` leaves only the lambda; the isOpen check below is
            // what ends the test if the popup did not come up.
            c.show(*this, showing);
            settle();
            ASSERT_TRUE(isOpen(c.popup));
            // Measured in the frame the user sees: rendering it runs the layouts' polish.
            if (showing == 1)
                harness->saveScreenshot(QStringLiteral("first_showing_") + c.name);
            else
                window->grabWindow();
            const QStringList shown = buttons(c.popup);
            if (showing == 1) {
                first = shown;
                // Two empty lists would be equal, and the case would pass with nothing measured.
                // In the loop below, "398x0" is caught by its ending and " 0x46" by its blank,
                // while "398x40" and an x of 0, as in "0,844", pass.
                EXPECT_FALSE(first.isEmpty());
                // None collapsed to no width or height.
                for (const QString& button : first)
                    EXPECT_FALSE(button.endsWith("x0") || button.contains(" 0x")) << button.toStdString();
            } else {
                EXPECT_EQ(shown, first);
            }
            QMetaObject::invokeMethod(popup(c.popup), "close");
            settle();
            // The popup must really be gone, or the second round would measure the first showing
            // again.
            ASSERT_FALSE(isOpen(c.popup));
        }
    }
}

} // namespace
