// Where the desktop offers no file dialog of its own (offscreen here, a bare X server for users),
// the app's file dialogs fall back to Qt's own, drawn in the window. They must be drawn in the
// app's dark look with readable text.
#include "home/home_view_model.h"
#include "support/home_window_fixture.h"

#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

class FileDialogLookTest : public HomeWindowFixture {
public:
    // The dialog Qt draws in the window when the platform has none, once open.
    QObject* openDialog() {
        QObject* found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QObject* o : window->findChildren<QObject*>())
                if (o->inherits("QQuickFileDialogImpl") && o->property("opened").toBool()) found = o;
            return found != nullptr;
        });
        return found;
    }
    // The rows of the dialog's folder list; the folder is read on a thread of its own.
    static int folderRows(QQuickItem* at) {
        if (!at->isVisible()) return 0;
        if (at->objectName().startsWith("fileDialogDelegate")) return 1;
        int rows = 0;
        for (QQuickItem* child : at->childItems())
            rows += folderRows(child);
        return rows;
    }
};

TEST_F(FileDialogLookTest, FallbackDialogsAreDarkWithReadableText) {
    const Item task = f.store().repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                                  ItemPriority::normal, "", std::string("2025-01-02"));
    f.store().reloadAll();
    const QString taskId = QString::fromStdString(task.id);
    const auto inEditor = [&](const char* entry) {
        home->openItemId(taskId);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QObject* canvas = harness->find("canvasViewModel");
            return canvas && canvas->property("loaded").toBool();
        }));
        harness->find("canvasAttachmentPresentations")->setProperty("animated", false);
        click("canvasAttachButton");
        click(entry);
    };
    const struct Case {
        const char* name;
        const char* title;
        std::function<void()> open;
    } cases[] = {
        {"import_contacts", "Import Contacts",
         [&] {
             home->setShowPeople(true);
             settle();
             click("importFileButton");
         }},
        {"attach_files", "Attach Files", [&] { inEditor("canvasAttachFiles"); }},
        {"photos", "Photos", [&] { inEditor("canvasAttachPhotos"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        c.open();
        QObject* dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->property("title").toString(), c.title);
        ASSERT_TRUE(QTest::qWaitFor([&] { return folderRows(window->contentItem()) > 0; }, 30000));
        settle();
        harness->saveScreenshot(QStringLiteral("file_dialog_") + c.name);
        const QImage image = window->grabWindow();
        auto* panel = qvariant_cast<QQuickItem*>(dialog->property("background"));
        ASSERT_TRUE(panel);
        const QRectF rect = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        // Mostly dark: only text and lines are light.
        int light = 0, all = 0;
        for (int y = int(rect.top()) + 1; y < int(rect.bottom()) - 1; y += 2)
            for (int x = int(rect.left()) + 1; x < int(rect.right()) - 1; x += 2, ++all)
                if (image.pixelColor(x, y).lightness() > 128) ++light;
        ASSERT_GT(all, 0);
        EXPECT_LT(double(light) / all, 0.05) << light << " of " << all;
        // The folder bar, whose fill Qt draws white whatever the palette, reads the same.
        QQuickItem* bar = nullptr;
        std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
            if (at->inherits("QQuickFolderBreadcrumbBar")) bar = at;
            for (QQuickItem* child : at->childItems())
                find(child);
        };
        find(window->contentItem());
        ASSERT_TRUE(bar);
        auto* barFill = qvariant_cast<QQuickItem*>(bar->property("background"));
        ASSERT_TRUE(barFill);
        EXPECT_LT(barFill->property("color").value<QColor>().lightness(), 60);
        // No text of a row runs over another (a file's size and date share a line).
        int rows = 0;
        std::function<void(QQuickItem*, QList<QRectF>&)> texts = [&](QQuickItem* at, QList<QRectF>& out) {
            if (!at->isVisible()) return;
            if (at->inherits("QQuickText"))
                out << at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
            for (QQuickItem* child : at->childItems())
                texts(child, out);
        };
        std::function<void(QQuickItem*)> checkRows = [&](QQuickItem* at) {
            if (at->objectName().startsWith("fileDialogDelegate")) {
                ++rows;
                QList<QRectF> found;
                texts(at, found);
                for (int i = 0; i < found.size(); ++i)
                    for (int j = i + 1; j < found.size(); ++j)
                        EXPECT_FALSE(found[i].intersects(found[j])) << found[i].x() << " " << found[j].x();
                return;
            }
            for (QQuickItem* child : at->childItems())
                checkRows(child);
        };
        checkRows(window->contentItem());
        EXPECT_GT(rows, 0);
        harness.reset();
    }
}

} // namespace
