/*
 * Holds one toast's message and undo details as a value. The optionals stay intact for C++, while
 * QML reads them through getters that give an empty string for none.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <quillet/enums.h>

namespace quillet::app {

// The toast at the bottom of the home screen, with what its Undo would do.
struct ToastBannerState {
    Q_GADGET
    QML_VALUE_TYPE(toastBannerState)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(bool hasUndo READ hasUndo)
    Q_PROPERTY(QString undoItemId READ undoItemIdText)
    Q_PROPERTY(bool undoWasDelete MEMBER undoWasDelete)
    Q_PROPERTY(QString undoPreviousStatus READ undoPreviousStatusText)

public:
    QString message{};
    std::optional<QString> undoItemId{};
    bool undoWasDelete = false;
    std::optional<ItemStatus> undoPreviousStatus{};

    // The item id alone decides this; ToastController picks the longer display time by the same
    // field.
    bool hasUndo() const { return undoItemId.has_value(); }
    QString undoItemIdText() const { return undoItemId.value_or(QString()); }
    QString undoPreviousStatusText() const {
        return undoPreviousStatus ? QString::fromStdString(rawValue(*undoPreviousStatus)) : QString();
    }

    // ToastController compares with this before a timer hides the toast, so every field counts.
    friend bool operator==(const ToastBannerState&, const ToastBannerState&) = default;
};

} // namespace quillet::app
