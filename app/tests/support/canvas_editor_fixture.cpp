#include "support/canvas_editor_fixture.h"

#include "entry/app_entry.h"
#include "models/home_view_model.h"
#include "support/quick_test_items.h"

#include <QCoreApplication>
#include <QTest>

namespace quillet::app::testing {

void CanvasEditorFixture::openItem(const Item& item) {
    f.store().reloadAll();
    harness = std::make_unique<QmlHarness>(&f.store());
    window = harness->load(mainQmlUrl());
    ASSERT_TRUE(window);
    harness->find("homeView")->setProperty("animated", false);
    home = qobject_cast<HomeViewModel*>(harness->find("homeViewModel"));
    ASSERT_TRUE(home);
    home->openItemId(QString::fromStdString(item.id));
    settle();
}

void CanvasEditorFixture::settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    layOutWindow(window);
}

bool CanvasEditorFixture::isOpen(const QString& name) {
    QObject* p = harness->find(name);
    return p && p->property("opened").toBool();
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
    layOutWindow(window);
    QTest::mouseMove(window, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    settle();
}

void CanvasEditorFixture::screenshot(const QString& name) {
    settle();
    harness->saveScreenshot(screenshotPrefix_ + name);
}

} // namespace quillet::app::testing
