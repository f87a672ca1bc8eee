#pragma once

#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"

#include <QByteArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace quillet::app::testing {

// What a ScreenWindowFixture shows: QML put into an ApplicationWindow (id `window`, 430 wide, with
// the HeldKeyFilter of the app's windows) of the app's module, typically one screen or sheet filling
// it and the properties the window hands it.
struct ScreenWindow {
    QByteArray content{};
    int height = 900;
    // A QML expression.
    QByteArray color = "Theme.qlBgCanvas";
    // Screenshots are written as "<prefix><name>.png".
    QString screenshotPrefix{};
};

// One screen or sheet in a window of its own over a StoreFixture store, offscreen, with the
// QmlHarness (any QML warning fails) made in SetUp: a test that gives the store other services
// sets them before calling SetUp.
class ScreenWindowFixture : public ::testing::Test {
protected:
    explicit ScreenWindowFixture(const ScreenWindow& window);
    void SetUp() override;
    void TearDown() override { harness.reset(); }

    // Loads the window with `initialProperties`, shown and active, and finds `screenName` in it.
    void showScreen(const QString& screenName, const QVariantMap& initialProperties = {});
    // Runs what the last action posted and lays the window out as its next frame would.
    virtual void settle();
    AppStore& store() { return fixture.store(); }
    QQuickItem* find(const QString& name) { return findQuickItem(window, name); }
    bool shown(const QString& name);
    // The item's text, or "<missing name>".
    QString text(const QString& name);
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton);
    // Clicks the field, selects what it holds and types over it.
    void typeInto(const QString& name, const QString& value);
    void screenshot(const QString& name);

    StoreFixture fixture;
    std::unique_ptr<QmlHarness> harness;
    QQuickWindow* window = nullptr;
    QQuickItem* screen = nullptr;

private:
    TestQmlFile qml_;
    QString screenshotPrefix_;
};

} // namespace quillet::app::testing
