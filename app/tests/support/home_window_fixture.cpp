/*
 * Loads the main window over the fixture's store and finds the home view and its model by name;
 * the other helpers need load() to have succeeded.
 */
#include "support/home_window_fixture.h"

#include "entry/app_entry.h"
#include "home/home_view_model.h"

#include <QCoreApplication>
#include <QTest>

namespace quillet::app::testing {

void HomeWindowFixture::load() {
    // Destroyed first, since the assignment alone would build the new harness while the old one
    // still lives.
    harness.reset();
    harness = std::make_unique<QmlHarness>(&f.store());
    window = harness->load(mainQmlUrl());
    ASSERT_TRUE(window);
    QObject* view = harness->find("homeView");
    ASSERT_TRUE(view);
    // With transitions off, settle() need not wait for them.
    view->setProperty("animated", false);
    home = qobject_cast<HomeViewModel*>(harness->find("homeViewModel"));
    ASSERT_TRUE(home);
    if (active_ == ActiveWindow::yes) {
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    settle();
}

void HomeWindowFixture::settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    layOutWindow(window);
}

bool HomeWindowFixture::isOpen(const QString& name) {
    QObject* p = harness->find(name);
    // A name that is not found counts as closed.
    return p && p->property("opened").toBool();
}

void HomeWindowFixture::click(const QString& name, Qt::MouseButton button) {
    QQuickItem* target = item(name);
    ASSERT_TRUE(target) << name.toStdString();
    // A hidden item fails the test here rather than taking a click no user could make.
    ASSERT_TRUE(target->isVisible()) << name.toStdString();
    clickQuickItem(target, button);
    settle();
}

} // namespace quillet::app::testing
