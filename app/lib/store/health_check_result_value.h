#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <quillet/sync_result.h>

namespace quillet::app {

// A connection test's outcome as QML reads it (the settings screen shows `message`).
struct HealthCheckResultValue {
    Q_GADGET
    QML_VALUE_TYPE(healthCheckResult)
    Q_PROPERTY(bool ok MEMBER ok)
    Q_PROPERTY(QString message MEMBER message)

public:
    HealthCheckResultValue() = default;
    explicit HealthCheckResultValue(const HealthCheckResult& result)
        : ok(result.ok), message(QString::fromStdString(result.message)) {}

    bool ok = false;
    QString message;

    friend bool operator==(const HealthCheckResultValue&, const HealthCheckResultValue&) = default;
};

} // namespace quillet::app
