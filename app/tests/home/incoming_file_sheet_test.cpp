// The incoming-file sheet: its rules in C++, and the sheet offscreen with clicks and keys; any QML
// warning fails.
#include "home/incoming_file_sheet_model.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"
#include "theme/theme.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

IncomingSharedFile incomingFile(const QString& name, qsizetype size) {
    return IncomingSharedFile{.id = "f1", .fileName = name, .data = QByteArray(size, 'x'), .mimeType = "application/pdf"};
}

const QByteArray sheetWindow = R"(
import QtQuick
import QtQuick.Controls
import Quillet

ApplicationWindow {
    width: 430
    height: 700
    visible: true
    color: Theme.qlBgCanvas
    IncomingSharedFileSheet {
        objectName: "sheet"
        anchors.fill: parent
        incoming: AppStore.incomingSharedFile
    }
}
)";

} // namespace

TEST(IncomingFileSheetRules, InitialTitle) {
    struct Case {
        const char* fileName;
        const char* title;
    } cases[] = {
        {"report.v2.pdf", "report.v2"},
        {"README", "README"},
        {"scan.pdf", "scan"},
        {".bashrc", ".bashrc"},
    };
    for (const auto& c : cases) EXPECT_EQ(IncomingFileSheetModel::initialTitle(c.fileName), c.title) << c.fileName;
}

TEST(IncomingFileSheetRules, SizeInDecimalUnits) {
    struct Case {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"}, {1, "1 byte"}, {999, "999 bytes"}, {12345, "12.3 kB"}, {1234567, "1.2 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(IncomingFileSheetModel::formattedSize(c.bytes), c.text) << c.bytes;

    IncomingFileSheetModel model;
    model.setIncoming(incomingFile("a.pdf", 12345));
    EXPECT_EQ(model.sizeText(), "Incoming file · 12.3 kB");
}

TEST(IncomingFileSheetRules, ResultsAndState) {
    StoreFixture f;
    AppStore& store = f.store();
    IncomingFileSheetModel model;
    model.setStore(&store);
    model.setIncoming(incomingFile("plan.pdf", 10));
    EXPECT_TRUE(model.results().isEmpty());

    for (int i = 0; i < 31; ++i)
        store.repo().createItem("Match " + std::to_string(i), "", ItemKind::task, ItemStatus::todo,
                                ItemPriority::normal);
    store.repo().createItem("Other note", "", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    store.reloadAll();
    EXPECT_EQ(model.results().size(), 30);

    model.setSearchText("match");
    EXPECT_EQ(model.results().size(), 30);
    model.setSearchText("other");
    ASSERT_EQ(model.results().size(), 1);
    const QVariantMap row = model.results().first().toMap();
    EXPECT_EQ(row["icon"], "note");
    EXPECT_EQ(row["iconColor"].value<QColor>(), themePalette().qlDoffMauve);
    EXPECT_EQ(row["dateLabel"], "Thu, 2 Jan 2025");
    // Blanks list the recent items, as an empty search does.
    model.setSearchText("   ");
    EXPECT_EQ(model.results().size(), 30);

    model.setMode(1);
    model.setNewTitle("Changed");
    model.setNewKind("note");
    model.setNewKind("task");
    EXPECT_EQ(model.newKind(), "task");
    // Switching back keeps what was typed; a new hand-over starts afresh.
    model.setMode(0);
    EXPECT_EQ(model.newTitle(), "Changed");
    model.setIncoming(incomingFile("next.txt", 1));
    EXPECT_EQ(model.mode(), 0);
    EXPECT_EQ(model.newTitle(), "next");
    EXPECT_EQ(model.searchText(), "");
}

TEST(IncomingFileSheetRules, CancelDropsTheHandOverWithoutDone) {
    StoreFixture f;
    AppStore& store = f.store();
    store.setIncomingSharedFile(incomingFile("plan.pdf", 10));
    IncomingFileSheetModel model;
    model.setStore(&store);
    model.setIncoming(*store.incomingSharedFile());
    QSignalSpy dismissed(&model, &IncomingFileSheetModel::dismissRequested);
    QSignalSpy done(&model, &IncomingFileSheetModel::done);
    model.cancel();
    EXPECT_FALSE(store.incomingSharedFile().has_value());
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(done.count(), 0);
}

class IncomingFileSheetView : public ::testing::Test {
protected:
    QQuickWindow* show(const IncomingSharedFile& file) {
        store().setIncomingSharedFile(file);
        harness.engine().addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow* window = harness.load(qml.url());
        if (window) {
            window->requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            sheet = findQuickItem(window, "sheet");
            model = sheet->property("sheetModel").value<IncomingFileSheetModel*>();
            QObject::connect(model, &IncomingFileSheetModel::dismissRequested, [this] { events << "dismiss"; });
            QObject::connect(model, &IncomingFileSheetModel::done, [this](const QVariant& item) {
                events << (item.isNull() ? "done(none)" : "done(item)");
            });
        }
        return window;
    }
    AppStore& store() { return fixture.store(); }
    QQuickItem* find(const QString& name) { return findQuickItem(harness.window(), name); }
    Item add(const std::string& title, ItemKind kind) {
        Item item = store().repo().createItem(title, "", kind, ItemStatus::todo, ItemPriority::normal);
        store().reloadAll();
        return item;
    }

    StoreFixture fixture;
    QmlHarness harness{&fixture.store()};
    TestQmlFile qml{QStringLiteral("SheetWindow.qml"), sheetWindow};
    QQuickItem* sheet = nullptr;
    IncomingFileSheetModel* model = nullptr;
    // The order in which the sheet dismissed and called back.
    QStringList events;
};

TEST_F(IncomingFileSheetView, AttachListSearchAndScreens) {
    add("Quarterly report", ItemKind::task);
    add("Meeting notes", ItemKind::note);
    add("Groceries", ItemKind::task);
    ASSERT_TRUE(show(incomingFile("report.v2.pdf", 12345)));
    EXPECT_EQ(find("fileNameText")->property("text").toString(), "report.v2.pdf");
    EXPECT_EQ(find("sizeText")->property("text").toString(), "Incoming file · 12.3 kB");
    EXPECT_FALSE(find("emptyText")->isVisible());
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("incoming_sheet_attach")));

    QQuickItem* search = find("searchField");
    clickQuickItem(search);
    typeText(harness.window(), "meet");
    ASSERT_EQ(model->results().size(), 1);
    EXPECT_EQ(model->results().first().toMap()["title"], "Meeting notes");

    typeText(harness.window(), "zzz");
    EXPECT_TRUE(model->results().isEmpty());
    EXPECT_TRUE(find("emptyText")->isVisible());
    EXPECT_EQ(find("emptyText")->property("text").toString(), "No items yet. Switch to New Item.");
}

TEST_F(IncomingFileSheetView, EmptyStore) {
    ASSERT_TRUE(show(incomingFile("README", 1)));
    EXPECT_TRUE(find("emptyText")->isVisible());
    EXPECT_EQ(find("sizeText")->property("text").toString(), "Incoming file · 1 byte");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("incoming_sheet_empty")));
}

TEST_F(IncomingFileSheetView, NewItemModeAndKindChips) {
    ASSERT_TRUE(show(incomingFile("report.v2.pdf", 10)));
    clickQuickItem(find("modeNewItem"));
    EXPECT_TRUE(find("newItemPart")->isVisible());
    EXPECT_FALSE(find("attachPart")->isVisible());
    EXPECT_EQ(find("titleField")->property("text").toString(), "report.v2");
    clickQuickItem(find("kindChipNote"));
    EXPECT_EQ(model->newKind(), "note");
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("incoming_sheet_new_item")));
    clickQuickItem(find("kindChipTask"));
    EXPECT_EQ(model->newKind(), "task");
}

TEST_F(IncomingFileSheetView, CancelClosesWithoutDone) {
    ASSERT_TRUE(show(incomingFile("a.pdf", 10)));
    QSignalSpy done(sheet, SIGNAL(done(QString)));
    clickQuickItem(find("cancelButton"));
    EXPECT_EQ(events, QStringList{"dismiss"});
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(store().incomingSharedFile().has_value());
}

// The store attaches, the sheet dismisses, then hands on the item; failure hands on null.
TEST_F(IncomingFileSheetView, AttachRowAttachesThenDismissesThenCallsBack) {
    const Item target = add("Quarterly report", ItemKind::task);
    ASSERT_TRUE(show(incomingFile("figures.csv", 10)));
    QSignalSpy done(sheet, SIGNAL(done(QString)));
    clickQuickItem(find(QStringLiteral("attachRow_") + QString::fromStdString(target.id)));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
    const auto stored = store().repo().getItem(target.id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->attachments.size(), 1u);
    EXPECT_EQ(stored->attachments.front().fileName, "figures.csv");
    EXPECT_EQ(done.first().first().toString().toStdString(), target.id);
}

// A store operation that fails still closes the sheet and hands on none.
TEST_F(IncomingFileSheetView, FailedAttachStillClosesWithNone) {
    const Item target = add("Gone soon", ItemKind::task);
    ASSERT_TRUE(show(incomingFile("figures.csv", 10)));
    store().repo().deleteItem(target.id); // the row is still listed
    QSignalSpy done(sheet, SIGNAL(done(QString)));
    clickQuickItem(find(QStringLiteral("attachRow_") + QString::fromStdString(target.id)));
    EXPECT_EQ(events, QStringList({"dismiss", "done(none)"}));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.first().first().toString(), "");
}

TEST_F(IncomingFileSheetView, SaveAndOpenWithABlankTitleUsesTheBaseName) {
    ASSERT_TRUE(show(incomingFile("scan.pdf", 10)));
    clickQuickItem(find("modeNewItem"));
    clickQuickItem(find("titleField"));
    QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(harness.window(), Qt::Key_Backspace);
    typeText(harness.window(), "   ");
    clickQuickItem(find("kindChipNote"));
    QSignalSpy done(sheet, SIGNAL(done(QString)));
    clickQuickItem(find("saveAndOpenButton"));
    ASSERT_EQ(done.count(), 1);
    const auto item = store().repo().getItem(done.first().first().toString().toStdString());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "scan");
    EXPECT_EQ(item->kind, ItemKind::note);
    EXPECT_EQ(events, QStringList({"dismiss", "done(item)"}));
}
