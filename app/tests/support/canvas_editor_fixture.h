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

// The app's main window over a StoreFixture store, with one item opened in the editor from the
// home screen. Screenshots are written as "<prefix><name>.png".
class CanvasEditorFixture : public ::testing::Test {
protected:
    explicit CanvasEditorFixture(QString screenshotPrefix) : screenshotPrefix_(std::move(screenshotPrefix)) {}
    void TearDown() override { harness.reset(); }

    // Loads the main window (home animations off) over the store as it now is and opens `item`.
    void openItem(const Item& item);
    // Runs what the last action posted and lays the window out as its next frame would.
    virtual void settle();
    QQuickItem* item(const QString& name) { return findQuickItem(window, name); }
    // The popup or sheet called `name` is open.
    bool isOpen(const QString& name);
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton);
    void hover(const QString& name);
    void screenshot(const QString& name);

    StoreFixture f;
    std::unique_ptr<QmlHarness> harness;
    QQuickWindow* window = nullptr;
    HomeViewModel* home = nullptr;

private:
    QString screenshotPrefix_;
};

} // namespace quillet::app::testing
