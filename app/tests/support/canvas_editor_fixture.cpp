/*
 * Drives the editor through the home window: the store is reloaded, the window loaded, the item
 * opened by id, and the events settled. Later lookups go through the open cover, so they need an
 * item opened first.
 */
#include "support/canvas_editor_fixture.h"

#include "editor/blank_canvas_view_model.h"
#include "home/home_view_model.h"
#include "support/quick_test_items.h"

#include <QCoreApplication>
#include <QTest>

namespace quillet::app::testing {

void CanvasEditorFixture::openItem(const Item& item) {
    f.store().reloadAll();
    // An ASSERT inside load() returns only from load(); this wrapper stops here too, before home
    // is used.
    ASSERT_NO_FATAL_FAILURE(load());
    home->openItemId(QString::fromStdString(item.id));
    settle();
}

void CanvasEditorFixture::open(const Item& item) {
    ASSERT_NO_FATAL_FAILURE(openItem(item));
    ASSERT_TRUE(isOpen("canvasCover"));
}

// Reads from the repository on each call, so edits saved since show up; value() throws if the item
// is not found.
Item CanvasEditorFixture::stored(const Item& item) { return f.store().repo().getItem(item.id).value(); }

QQuickItem* CanvasEditorFixture::canvas() {
    return harness->find("canvasCover")->property("contentItemLoaded").value<QQuickItem*>();
}

BlankCanvasViewModel* CanvasEditorFixture::vm() {
    return canvas()->property("viewModel").value<BlankCanvasViewModel*>();
}

void CanvasEditorFixture::settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    layOutWindow(window);
}

void CanvasEditorFixture::click(const QString& name, Qt::MouseButton button) {
    QQuickItem* target = item(name);
    ASSERT_TRUE(target) << name.toStdString();
    clickQuickItem(target, button);
    settle();
}

void CanvasEditorFixture::hover(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_TRUE(target) << name.toStdString();
    // Laid out before the position is taken, so the pointer goes to where the item's centre now
    // is.
    layOutWindow(window);
    QTest::mouseMove(window, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    settle();
}

void CanvasEditorFixture::screenshot(const QString& name) {
    settle();
    harness->saveScreenshot(screenshotPrefix_ + name);
}

} // namespace quillet::app::testing
