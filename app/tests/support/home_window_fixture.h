#pragma once

#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace quillet::app {
class HomeViewModel;
}

namespace quillet::app::testing {

// The app's main window over a StoreFixture store, loaded when the test has prepared the store,
// with the home view's transitions off.
// Public: table-driven cases reach it through a reference from their lambdas.
class HomeWindowFixture : public ::testing::Test {
public:
    // Keyboard and pointer tests want the window active, as a user's is.
    enum class ActiveWindow : bool { no, yes };

    explicit HomeWindowFixture(ActiveWindow active = ActiveWindow::no) : active_(active) {}
    void TearDown() override { harness.reset(); }

    // A freshly loaded window, as after a start (an earlier one goes first).
    void load();
    // Runs what the last action posted and lays the window out as its next frame would.
    virtual void settle();
    QQuickItem* item(const QString& name) { return findQuickItem(window, name); }
    // The popup or sheet called `name` is open.
    bool isOpen(const QString& name);
    // Clicks the shown item called `name`.
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton);

    StoreFixture f;
    std::unique_ptr<QmlHarness> harness;
    QQuickWindow* window = nullptr;
    HomeViewModel* home = nullptr;

private:
    ActiveWindow active_;
};

} // namespace quillet::app::testing
