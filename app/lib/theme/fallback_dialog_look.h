#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace quillet::app {

// Qt's own file dialog, drawn in the window where the desktop offers none, takes its colours from
// the window's palette except its folder bar, whose fill is white whatever the palette (its folder
// names are then light on white). dress() gives every such bar under `root` the app's dark input
// surface, with its separators and border in a muted ink that reads on it, and sizes the dialog's
// Open and Cancel to their text, so its filter and its rows' size and date have room in a
// phone-wide window.
class FallbackDialogLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FallbackDialogLook(QObject* parent = nullptr) : QObject(parent) {}

    // Walks the visual tree under `root` (the window's overlay); bars already dressed stay as they are.
    Q_INVOKABLE void dress(QQuickItem* root) const;
};

} // namespace quillet::app
