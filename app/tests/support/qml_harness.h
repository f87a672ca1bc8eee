#pragma once

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>

namespace quillet::app {
class AppStore;
}

namespace quillet::app::testing {

// Loads one QML window offscreen with a prepared store. Every warning Qt or QML prints while the
// harness lives fails the test (checked when the harness goes away).
class QmlHarness {
public:
    explicit QmlHarness(AppStore* store = nullptr);
    ~QmlHarness();

    // The window of `url` with the given required properties, shown and rendered once; null (and a
    // failure) when it did not load.
    QQuickWindow* load(const QUrl& url, const QVariantMap& initialProperties = {});
    QQmlApplicationEngine& engine() { return *engine_; }
    QQuickWindow* window() const { return window_; }
    // The first object called `name` under the window's content.
    QObject* find(const QString& name) const;

    // Renders the window to "$QUILLET_SCREENS_DIR/<name>.png"; the path, or "" on failure.
    QString saveScreenshot(const QString& name);

    QStringList warnings() const;
    // Warnings expected by the test are taken out of the check.
    void takeWarnings();

private:
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
};

} // namespace quillet::app::testing
