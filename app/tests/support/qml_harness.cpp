/*
 * Loads a QML window while a process-wide Qt message handler gathers warnings, and turns the lines
 * left at the end into a test failure. Harnesses alive at the same time share one sink: the first
 * installs the handler and the last puts the earlier one back. load() sets the window that find()
 * and saveScreenshot() work on; before it they give null and an empty string.
 */
#include "support/qml_harness.h"

#include "store/app_store.h"

#include <QDir>
#include <QImage>
#include <QMutex>
#include <QTest>
#include <gtest/gtest.h>

namespace quillet::app::testing {

namespace {

// Qt's message handler is a plain function, so the collected lines need a home outside the harness.
struct WarningSink {
    QMutex mutex;
    QStringList lines;
    QtMessageHandler previous = nullptr;
    int users = 0;
};

WarningSink& sink() {
    static WarningSink instance;
    return instance;
}

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&sink().mutex);
        sink().lines << message;
    }
    // The lock is already released here. Debug and info messages are passed on as well, though
    // they are not collected.
    if (sink().previous) sink().previous(type, context, message);
}

} // namespace

QmlHarness::QmlHarness(AppStore* store) {
    {
        QMutexLocker lock(&sink().mutex);
        if (sink().users++ == 0) {
            sink().lines.clear();
            sink().previous = qInstallMessageHandler(collect);
        }
    }
    engine_ = std::make_unique<QQmlApplicationEngine>();
    if (store) AppStore::attachTo(*engine_, *store);
}

QmlHarness::~QmlHarness() {
    // The engine goes while the handler is still installed, so warnings from its teardown and from
    // the events run next are counted too.
    engine_.reset();
    QCoreApplication::processEvents();
    // warnings() takes the mutex itself, and QMutex is not recursive by default: calling it after
    // the lock below would deadlock.
    const QStringList lines = warnings();
    QMutexLocker lock(&sink().mutex);
    if (--sink().users == 0) qInstallMessageHandler(sink().previous);
    if (!lines.isEmpty()) ADD_FAILURE() << "Qt warnings:\n" << lines.join('\n').toStdString();
    sink().lines.clear();
}

QQuickWindow* QmlHarness::load(const QUrl& url, const QVariantMap& initialProperties) {
    engine_->setInitialProperties(initialProperties);
    engine_->load(url);
    if (engine_->rootObjects().isEmpty()) {
        ADD_FAILURE() << "QML did not load: " << url.toString().toStdString();
        return nullptr;
    }
    // Each load appends its root objects, so the last one belongs to this call.
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().constLast());
    if (!window_) {
        ADD_FAILURE() << "root object is not a window: " << url.toString().toStdString();
        return nullptr;
    }
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_)) ADD_FAILURE() << "window not exposed";
    return window_;
}

QObject* QmlHarness::find(const QString& name) const {
    if (!window_) return nullptr;
    // QObject children of the window win over those of its content item when both hold the name.
    if (QObject* found = window_->findChild<QObject*>(name)) return found;
    return window_->contentItem()->findChild<QObject*>(name);
}

QString QmlHarness::saveScreenshot(const QString& name) {
    if (!window_) return {};
    QString folder = qEnvironmentVariable("QUILLET_SCREENS_DIR");
    if (folder.isEmpty()) folder = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(folder);
    const QImage image = window_->grabWindow();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (image.isNull() || !image.save(path)) {
        ADD_FAILURE() << "screenshot failed: " << path.toStdString();
        return {};
    }
    return path;
}

QStringList QmlHarness::warnings() const {
    QMutexLocker lock(&sink().mutex);
    return sink().lines;
}

void QmlHarness::takeWarnings() {
    QMutexLocker lock(&sink().mutex);
    sink().lines.clear();
}

} // namespace quillet::app::testing
