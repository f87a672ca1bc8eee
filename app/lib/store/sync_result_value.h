/*
 * Copies a SyncResult into a value type that QML can read, turning its standard strings into
 * QString. QML has no optional here, so the error is split into a text and a flag. SyncController
 * builds one for each syncFinished signal.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <quillet/sync_result.h>

namespace quillet::app {

// A sync run's outcome as QML reads it (the settings screen shows `statusText`).
struct SyncResultValue {
    Q_GADGET
    QML_VALUE_TYPE(syncResult)
    Q_PROPERTY(bool ok MEMBER ok)
    Q_PROPERTY(qint64 pushed MEMBER pushed)
    Q_PROPERTY(qint64 pulled MEMBER pulled)
    Q_PROPERTY(qint64 conflicts MEMBER conflicts)
    Q_PROPERTY(qint64 latestSeq MEMBER latestSeq)
    Q_PROPERTY(bool dataChanged MEMBER dataChanged)
    Q_PROPERTY(QString statusText MEMBER statusText)
    Q_PROPERTY(bool hasError READ hasError)
    Q_PROPERTY(QString error MEMBER error)

public:
    SyncResultValue() = default;
    // An absent error becomes an empty string, and hasError_ is taken from the optional itself, so
    // an error with empty text still counts as one.
    explicit SyncResultValue(const SyncResult& result)
        : ok(result.ok), pushed(result.pushed), pulled(result.pulled), conflicts(result.conflicts),
          latestSeq(result.latestSeq), dataChanged(result.dataChanged),
          statusText(QString::fromStdString(result.statusText)),
          error(result.error ? QString::fromStdString(*result.error) : QString()),
          hasError_(result.error.has_value()) {}

    bool ok = false;
    qint64 pushed = 0;
    qint64 pulled = 0;
    qint64 conflicts = 0;
    qint64 latestSeq = 0;
    bool dataChanged = false;
    QString statusText;
    QString error;

    bool hasError() const { return hasError_; }

    // Compares hasError_ too, so no error and an empty error are different values.
    friend bool operator==(const SyncResultValue&, const SyncResultValue&) = default;

private:
    bool hasError_ = false;
};

} // namespace quillet::app
