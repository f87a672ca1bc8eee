#pragma once

#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"

#include <QByteArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace quillet::app {
class RichCanvasTextView;
}

namespace quillet::app::testing {

// The canvas body alone in a window over a store of its own. The window's `body` is the markdown
// the view shows and the one it publishes back; its `action` is handed to the view as the pending
// action, cleared once performed (and `performed` counts them).
class CanvasBodyFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { harness.reset(); }

    // Runs what the last action posted and lays the window out as its next frame would.
    virtual void settle();
    QQuickItem* item(const QString& name) { return findQuickItem(window, name); }
    void setBody(const QString& markdown);
    QString publishedBody() const { return window->property("body").toString(); }

    StoreFixture fixture;
    std::unique_ptr<AppStore> store;
    TestQmlFile qmlFile{QStringLiteral("canvas_window.qml"), windowQml()};
    std::unique_ptr<QmlHarness> harness;
    QQuickWindow* window = nullptr;
    QQuickItem* view = nullptr;
    QQuickItem* body = nullptr;
    RichCanvasTextView* coordinator = nullptr;

private:
    static QByteArray windowQml();
};

} // namespace quillet::app::testing
