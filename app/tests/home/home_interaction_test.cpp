// The home window driven as a user drives it: scrolled by wheel and drag, menus opened again after
// an action took their row away, rows opened while the composer has the keyboard. Pictures of the
// states reached go to the screens folder; any QML warning fails.
#include "home/home_view_model.h"
#include "platform/file_handover_reader.h"
#include "support/full_disk_guard.h"
#include "support/home_window_fixture.h"
#include "support/share_handover_file.h"

#include <QFile>
#include <QFuture>
#include <QImage>
#include <QColor>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;
using quillet::testing::FullDiskGuard;

namespace {

constexpr const char* today = "2025-01-02";

const QByteArray budiCard =
    "BEGIN:VCARD\nVERSION:3.0\nFN:Budi Santoso\nTEL;TYPE=CELL:+62 812-3456-7890\nEND:VCARD\n";

class HomeInteraction : public HomeWindowFixture {
protected:
    HomeInteraction() : HomeWindowFixture(ActiveWindow::yes) {}
    QQuickItem* row(const Item& it) { return item(QStringLiteral("row_") + QString::fromStdString(it.id)); }
    QQuickItem* inRow(const Item& it, const QString& name) { return findQuickItem(row(it), name); }
    QObject* popup(const QString& name) { return harness->find(name); }
    // Open and laid out: a menu's entries settle a polish after it reports itself opened, so a
    // frame is rendered before anything is clicked.
    bool waitOpen(const QString& name) {
        QObject* p = popup(name);
        const bool open =
            p && QTest::qWaitFor([&] { return p->property("opened").toBool() && p->property("height").toDouble() > 0; });
        if (open) window->grabWindow();
        return open;
    }
    bool waitClosed(const QString& name) {
        QObject* p = popup(name);
        return p && QTest::qWaitFor([&] { return !p->property("visible").toBool(); });
    }

    // Clicks the first item called `name`, shown or not.
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        clickQuickItem(target, button);
        settle();
    }

    Item task(const std::string& title, const std::vector<std::string>& people = {}) {
        return f.store().repo().createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                           today, std::nullopt, {}, people);
    }

    // One notch of a mouse wheel over `at`, scrolling the content up.
    void wheelDown(QPointF at) {
        const QPointF global = window->mapToGlobal(at.toPoint());
        QWheelEvent event(at, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QGuiApplication::sendEvent(window, &event);
    }

    // A left-button drag in small steps, as a hand moves.
    void drag(QPointF from, QPointF to) {
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            const QPointF at = from + (to - from) * (double(i) / steps);
            QTest::mouseMove(window, at.toPoint(), 16);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint(), 16);
    }

    bool waitStill(QQuickItem* flickable) {
        return QTest::qWaitFor([&] { return !flickable->property("moving").toBool(); }, 10000);
    }
};

QRectF sceneRect(QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); }

// The rows of the image outside [top, bottom).
QImage outside(const QImage& image, int top, int bottom) {
    QImage out(image.width(), top + image.height() - bottom, image.format());
    for (int y = 0; y < top; ++y) std::memcpy(out.scanLine(y), image.constScanLine(y), size_t(image.bytesPerLine()));
    for (int y = bottom; y < image.height(); ++y)
        std::memcpy(out.scanLine(top + y - bottom), image.constScanLine(y), size_t(image.bytesPerLine()));
    return out;
}

} // namespace

// Scrolled rows are drawn and take clicks only inside the list: the bar, strips and composer look
// the same at any scroll position, and a click on the drawer button opens the drawer.
TEST_F(HomeInteraction, ScrolledRowsStayInsideTheList) {
    std::vector<Item> tasks;
    for (int i = 1; i <= 30; ++i) tasks.push_back(task("Task number " + std::to_string(i)));
    f.store().reloadAll();
    load();
    QQuickItem* list = item("itemsList");
    ASSERT_TRUE(list);
    ASSERT_GT(list->property("contentHeight").toDouble(), list->height());
    const QRectF area = sceneRect(item("itemsScrollList"));
    const QImage before = window->grabWindow();
    const double start = list->property("contentY").toDouble();

    for (int i = 0; i < 3; ++i) wheelDown(area.center());
    ASSERT_TRUE(waitStill(list));
    const double afterWheel = list->property("contentY").toDouble();
    EXPECT_GT(afterWheel, start);
    drag(area.center(), area.center() - QPointF(0, 160));
    ASSERT_TRUE(waitStill(list));
    EXPECT_GT(list->property("contentY").toDouble(), afterWheel);
    harness->saveScreenshot("home_list_scrolled");

    const QImage after = window->grabWindow();
    const int top = int(std::floor(area.top() * after.devicePixelRatio()));
    const int bottom = int(std::ceil(area.bottom() * after.devicePixelRatio()));
    EXPECT_TRUE(outside(after, top, bottom) == outside(before, top, bottom))
        << "something outside the list changed as it scrolled";

    click("drawerButton");
    EXPECT_TRUE(isOpen("drawerCover"));
    harness->saveScreenshot("home_list_scrolled_drawer");
    for (const Item& t : tasks) EXPECT_EQ(f.store().repo().getItem(t.id)->status, ItemStatus::todo) << t.title;
    EXPECT_FALSE(f.store().toast().has_value());
}

// An action on a row far down the list keeps the user's place, though the reload resets the rows:
// the rows on screen do not move when one above them leaves.
TEST_F(HomeInteraction, ActingOnARowKeepsTheScrolledPlace) {
    std::vector<Item> tasks;
    for (int i = 1; i <= 60; ++i) tasks.push_back(task("Task number " + std::to_string(i)));
    f.store().reloadAll();
    load();
    QQuickItem* list = item("itemsList");
    ASSERT_TRUE(list);
    const QRectF area = sceneRect(item("itemsScrollList"));
    // Mid-list, so the shorter list after the action still reaches the same place.
    drag(area.center(), area.center() - QPointF(0, 200));
    ASSERT_TRUE(waitStill(list));
    const double scrolled = list->property("contentY").toDouble();
    ASSERT_GT(scrolled, 100);
    ASSERT_LT(scrolled, list->property("contentHeight").toDouble() - list->height() - 100);
    // A row on screen, below the one the action takes out of the list (which is above the view).
    QQuickItem* shown = row(tasks[20]);
    ASSERT_TRUE(shown && sceneRect(shown).intersects(area));
    const double shownY = sceneRect(shown).top();

    f.store().toggleDone(QString::fromStdString(tasks[10].id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item("row_" + QString::fromStdString(tasks[10].id)); }));
    // The rows on screen stay where they were.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QQuickItem* again = row(tasks[20]);
        return again && std::abs(sceneRect(again).top() - shownY) < 1.0;
    }));
    harness->saveScreenshot("home_list_place_kept_after_done");
}

// A row taken out of a list of tasks and notes (rows of different heights, the notes under their
// caption) keeps the user's place: a view at its end stays at its end with its last row whole,
// and elsewhere the top row stays where it stood, or the row after it takes its place when the
// top row is the one taken out.
TEST_F(HomeInteraction, TakingARowOutKeepsThePlaceAmongTasksAndNotes) {
    const struct {
        const char* name;
        bool atEnd;
        int top;     // the row put at the top first (when not at the end)
        int removed; // the row taken out
    } cases[] = {
        {"at the end", true, 0, 50},
        {"mid-list, a row below the top", false, 32, 38},
        {"mid-list, the top row itself", false, 32, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness.reset();
        for (const Item& old :
             f.store().repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true))
            f.store().repo().deleteItem(old.id);
        for (int i = 1; i <= 30; ++i) {
            task("Task number " + std::to_string(i));
            const std::string title = "Note number " + std::to_string(i);
            f.store().repo().createItem(title, title, ItemKind::note, ItemStatus::todo, ItemPriority::normal,
                                        "");
        }
        f.store().reloadAll();
        load();
        QQuickItem* list = item("itemsList");
        ASSERT_TRUE(list);
        const auto rowAt = [&](int index) {
            QQuickItem* found = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found),
                                      Q_ARG(int, index));
            return found;
        };
        if (c.atEnd)
            QMetaObject::invokeMethod(list, "showEnd");
        else
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, c.top),
                                      Q_ARG(int, 1 /* ListView.Beginning */));
        settle();
        // Rows are named "row_" and their item's id.
        QQuickItem* removed = rowAt(c.removed);
        ASSERT_TRUE(removed);
        const QString removedName = removed->objectName();
        QString keptName;
        double keptY = 0;
        if (!c.atEnd) {
            QQuickItem* top = rowAt(c.removed == c.top ? c.top + 1 : c.top);
            ASSERT_TRUE(top);
            keptName = top->objectName();
            keptY = sceneRect(rowAt(c.top)).top();
        }

        f.store().deleteItem(removedName.mid(4));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !item(removedName); }));
        settle();
        const QRectF view = sceneRect(list);
        if (c.atEnd) {
                EXPECT_TRUE(list->property("atYEnd").toBool());
            QQuickItem* last = rowAt(list->property("count").toInt() - 1);
            ASSERT_TRUE(last);
            EXPECT_LE(sceneRect(last).bottom(), view.bottom() + 0.5);
        } else {
            QQuickItem* kept = item(keptName);
            ASSERT_TRUE(kept);
            EXPECT_NEAR(sceneRect(kept).top(), keptY, 1.0);
        }
        harness->saveScreenshot(QStringLiteral("home_list_place_kept_%1")
                                    .arg(c.atEnd              ? "end"
                                         : c.removed == c.top ? "top_row"
                                                              : "mid"));
    }
}

// A menu opened at a row that then left the list still opens, at whatever row asks next.
TEST_F(HomeInteraction, MenusOpenAgainAfterTheirRowLeft) {
    f.store().repo().createPerson("Ana", "", "", {}, "", "");
    f.store().repo().createPerson("Budi", "081234567890", "", {}, "", "");
    const Item withAna = task("Ask Ana", {"Ana"});
    const Item withBudi = task("Call Budi", {"Budi"});
    const Item rent = task("Pay rent");
    f.store().reloadAll();
    load();

    // The person menu opens at Ana's pill, then the item menu at her row's more button; "Done"
    // takes the row (and both anchors) away.
    clickQuickItem(inRow(withAna, "pill_person"), Qt::RightButton);
    ASSERT_TRUE(waitOpen("personMenu"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitClosed("personMenu"));
    clickQuickItem(inRow(withAna, "moreButton"));
    ASSERT_TRUE(waitOpen("itemMenu"));
    click("menuEntry_toggleDone");
    ASSERT_TRUE(f.store().toast());
    EXPECT_EQ(f.store().toast()->message.toStdString(), "Done: Ask Ana");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row(withAna); }));
    ASSERT_TRUE(waitClosed("itemMenu"));

    clickQuickItem(row(rent), Qt::RightButton);
    ASSERT_TRUE(waitOpen("itemMenu"));
    EXPECT_FALSE(home->selectedItem()); // the right click opened no item
    EXPECT_EQ(item("menuHeader")->property("text").toString(), "Task · Todo");
    // The pointer on the menu, the row it is for keeps its tint; no other row has one.
    const auto tinted = [&](const Item& it) { return inRow(it, "rowFeedback")->property("color").value<QColor>().alpha() > 0; };
    QTest::mouseMove(window, sceneRect(item("menuEntry_open")).center().toPoint());
    settle();
    EXPECT_TRUE(tinted(rent));
    EXPECT_FALSE(tinted(withBudi));
    harness->saveScreenshot("home_item_menu_after_row_left");
    click("menuEntry_open");
    ASSERT_TRUE(home->selectedItem());
    EXPECT_EQ(home->selectedItem()->id, rent.id);
    home->closeCanvas();
    settle();
    EXPECT_FALSE(tinted(rent));

    clickQuickItem(inRow(withBudi, "pill_person"), Qt::RightButton);
    ASSERT_TRUE(waitOpen("personMenu"));
    EXPECT_TRUE(item("personEntry_whatsApp")->isVisible());
    EXPECT_TRUE(f.urlOpener->opened.isEmpty()); // no WhatsApp from the right click
    harness->saveScreenshot("home_person_menu_after_row_left");
    click("personEntry_copyNumber");
    EXPECT_EQ(f.clipboard->text(), "+62 812-3456-7890");

    // The same menus open again after a Delete from the more button.
    clickQuickItem(inRow(rent, "moreButton"));
    ASSERT_TRUE(waitOpen("itemMenu"));
    click("menuEntry_delete");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row(rent); }));
    ASSERT_TRUE(waitClosed("itemMenu"));
    clickQuickItem(row(withBudi), Qt::RightButton);
    ASSERT_TRUE(waitOpen("itemMenu"));
}

// Opening an item takes the keyboard from the composer first, then sets the item, by a row tap
// and by the menu's "Open" alike.
TEST_F(HomeInteraction, OpeningAnItemReleasesTheComposerFirst) {
    const Item plan = task("Plan the trip");
    f.store().reloadAll();
    load();
    struct Case {
        const char* how;
        std::function<void()> open;
    } cases[] = {
        {"row tap", [&] { clickQuickItem(inRow(plan, "titleButton")); }},
        {"menu Open",
         [&] {
             clickQuickItem(row(plan), Qt::RightButton);
             ASSERT_TRUE(waitOpen("itemMenu"));
             click("menuEntry_open");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        click("composerField");
        ASSERT_TRUE(home->composerFocused());
        QStringList order;
        bool focusedWhenOpened = true;
        const auto focus = QObject::connect(home, &HomeViewModel::composerFocusedChanged, [&] {
            order << QStringLiteral("composerFocused=%1").arg(home->composerFocused());
        });
        const auto selected = QObject::connect(home, &HomeViewModel::selectedItemChanged, [&] {
            order << QStringLiteral("selectedItem");
            focusedWhenOpened = home->composerFocused();
        });
        c.open();
        settle();
        QObject::disconnect(focus);
        QObject::disconnect(selected);
        EXPECT_EQ(order, QStringList({"composerFocused=0", "selectedItem"}));
        EXPECT_FALSE(focusedWhenOpened);
        ASSERT_TRUE(home->selectedItem());
        EXPECT_EQ(home->selectedItem()->id, plan.id);
        EXPECT_FALSE(item("composerField")->hasActiveFocus());
        home->closeCanvas();
        settle();
    }
}

// The preview is titled with the attachment's own name, elided before the close button.
TEST_F(HomeInteraction, PreviewTitleFitsBeforeTheCloseButton) {
    const Item receipt = task("receipt");
    const QString name = "Foto Struk Belanja Bulan Desember di Supermarket Dekat Rumah.png";
    const auto attachment = f.store().addAttachment(QString::fromStdString(receipt.id), name, "png", "image/png");
    ASSERT_TRUE(attachment);
    f.store().reloadAll();
    load();
    home->presentAttachmentPreview(QString::fromStdString(attachment->id),
                                   QString::fromStdString(attachment->localCachePath));
    ASSERT_TRUE(waitOpen("filePreview"));
    QQuickItem* title = item("previewTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), name);
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_LE(sceneRect(title).right(), sceneRect(item("previewClose")).left());
    harness->saveScreenshot("home_file_preview_long_title");
}

// A contact file of many cards: the window answers while it is parsed, and the sheet then lists
// the candidates through a ListView that makes only the rows in view.
TEST_F(HomeInteraction, LargeContactFileKeepsTheWindowAnswering) {
    const int cards = 20000;
    QByteArray text;
    for (int i = 0; i < cards; ++i) {
        const QByteArray n = QByteArray::number(100000 + i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kontak " + n + "\r\nTEL;TYPE=CELL:0812" + n + "\r\nEND:VCARD\r\n";
    }
    const QString path = f.homePath() + "/kontak.vcf";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    f.store().reloadAll();
    load();
    f.store().handleIncomingURL(QUrl::fromLocalFile(path));
    EXPECT_EQ(f.store().contactsParseQueue().pending(), 1);
    click("drawerButton");
    EXPECT_TRUE(isOpen("drawerCover"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitClosed("drawerCover"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen("contactsImportSheet"); }, 20000));
    QQuickItem* list = item("candidateList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), cards);
    QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    EXPECT_LT(content->childItems().size(), 100);
    harness->saveScreenshot("home_contacts_import_many");
    click("contactsImportClose");
    EXPECT_FALSE(f.store().incomingContactsImport());
}

// The share helper handed a card over while the data disk is full: "Import & Sync (1)" stores
// nothing, says so over the sheet and keeps it; the hand-over stays on disk, also when the window
// goes as at a quit. With room again, the same click stores the contact once, and the hand-over
// goes with the sheet.
TEST_F(HomeInteraction, ASharedCardWaitsOutAFullDisk) {
    auto reader = std::make_shared<FileHandoverReader>(FileHandoverReader::defaultPath(), f.clock);
    f.handoverReader = reader;
    const QString kept = keptShareHandoverPath(reader->filePath());
    f.store().reloadAll();
    load();
    writeShareHandover(reader->filePath(), {"application/x-quillet-vcard", "text/vcard"}, budiCard,
                       StoreFixture::defaultNow - 5);
    f.store().checkSharedContactsFromExtension();
    ASSERT_TRUE(waitOpen("contactsImportSheet"));
    {
        const FullDiskGuard full;
        ASSERT_TRUE(full.active());
        click("importButton");
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QQuickItem* button = item("importButton");
            return !button || !button->property("busy").toBool();
        }));
        settle();
    }
    ASSERT_TRUE(isOpen("contactsImportSheet"));
    EXPECT_EQ(item("toastMessage")->property("text").toString(),
              "Imported 0 of 1 contacts · storage refused");
    EXPECT_EQ(item("importButton")->property("text").toString(), "Import & Sync (1)");
    EXPECT_TRUE(f.store().people().empty());
    EXPECT_TRUE(QFile::exists(kept));
    harness->saveScreenshot("home_contacts_import_refused");

    // The window goes (a quit) and comes back: the contact is still offered.
    harness.reset();
    EXPECT_TRUE(QFile::exists(kept));
    load();
    ASSERT_TRUE(waitOpen("contactsImportSheet"));
    click("importButton");
    ASSERT_TRUE(waitClosed("contactsImportSheet"));
    ASSERT_EQ(f.store().people().size(), 1u);
    EXPECT_EQ(f.store().people()[0].name, "Budi Santoso");
    EXPECT_EQ(item("toastMessage")->property("text").toString(), "Imported 1 contacts");
    EXPECT_FALSE(QFile::exists(kept));
}

// Closing the sheet of a shared card turns it down: the hand-over goes, nothing is stored.
TEST_F(HomeInteraction, CancelTurnsASharedCardDown) {
    auto reader = std::make_shared<FileHandoverReader>(FileHandoverReader::defaultPath(), f.clock);
    f.handoverReader = reader;
    f.store().reloadAll();
    load();
    writeShareHandover(reader->filePath(), {"application/x-quillet-vcard", "text/vcard"}, budiCard,
                       StoreFixture::defaultNow - 5);
    f.store().checkSharedContactsFromExtension();
    ASSERT_TRUE(waitOpen("contactsImportSheet"));
    click("contactsImportClose");
    ASSERT_TRUE(waitClosed("contactsImportSheet"));
    EXPECT_FALSE(f.store().incomingContactsImport());
    EXPECT_FALSE(QFile::exists(keptShareHandoverPath(reader->filePath())));
    EXPECT_TRUE(f.store().people().empty());
    f.store().checkSharedContactsFromExtension();
    EXPECT_FALSE(f.store().incomingContactsImport());
}

// Only Cancel turns a shared card down. A click beside its sheet (the one that raises the window
// will do) leaves the sheet up; Escape takes it away unanswered, and so does the window going at a
// quit. Either way the hand-over stays on disk and the next start offers the card again.
TEST_F(HomeInteraction, OnlyCancelTurnsASharedCardDown) {
    auto reader = std::make_shared<FileHandoverReader>(FileHandoverReader::defaultPath(), f.clock);
    f.handoverReader = reader;
    const QString kept = keptShareHandoverPath(reader->filePath());
    f.store().reloadAll();
    load();
    writeShareHandover(reader->filePath(), {"application/x-quillet-vcard", "text/vcard"}, budiCard,
                       StoreFixture::defaultNow - 5);
    f.store().checkSharedContactsFromExtension();
    ASSERT_TRUE(waitOpen("contactsImportSheet"));

    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, 10));
    settle();
    EXPECT_TRUE(isOpen("contactsImportSheet"));
    EXPECT_TRUE(f.store().incomingContactsImport());

    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitClosed("contactsImportSheet"));
    EXPECT_FALSE(f.store().incomingContactsImport());
    EXPECT_TRUE(QFile::exists(kept));

    // The next start, and then a quit with the sheet up.
    harness.reset();
    load();
    f.store().checkSharedContactsFromExtension();
    ASSERT_TRUE(waitOpen("contactsImportSheet"));
    harness.reset();
    EXPECT_TRUE(QFile::exists(kept));
    load();
    f.store().checkSharedContactsFromExtension();
    ASSERT_TRUE(waitOpen("contactsImportSheet"));
    EXPECT_EQ(f.store().incomingContactsImport()->candidates.first().name, "Budi Santoso");
    EXPECT_TRUE(f.store().people().empty());
}

// The address-book question comes up over the window; "Allow" answers the waiting request, and
// Escape (once the answer was taken back) refuses it.
TEST_F(HomeInteraction, AccessDialogAnswersTheWaitingRequest) {
    f.store().reloadAll();
    load();
    QFuture<bool> request = f.store().contactsSource().requestAccessIfNeeded();
    ASSERT_TRUE(waitOpen("contactsAccessDialog"));
    EXPECT_EQ(item("contactsAccessQuestion")->property("text").toString(),
              "Allow Quillet to read the contacts in " + f.homePath() + "/.local/share/contacts?");
    harness->saveScreenshot("home_contacts_access_dialog");
    click("contactsAccessAllow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return request.isFinished(); }));
    EXPECT_TRUE(request.result());
    EXPECT_TRUE(waitClosed("contactsAccessDialog"));

    f.settings()->remove("quillet.contactsAccess");
    request = f.store().contactsSource().requestAccessIfNeeded();
    ASSERT_TRUE(waitOpen("contactsAccessDialog"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return request.isFinished(); }));
    EXPECT_FALSE(request.result());
    EXPECT_EQ(f.settings()->value("quillet.contactsAccess").toString(), "denied");
}
