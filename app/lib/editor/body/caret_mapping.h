#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// Where a caret stands once another version of its text replaced the text: with the text it stood
// in, not at the same offset. The change is what lies between the longest common start and end of
// the two texts, cut back to whole characters so a surrogate pair or a letter with its combining
// marks is never split. A caret before the change stays, one after it moves with the text after
// it, one inside it (or where text was only inserted) goes to the end of the new text. Offsets are
// UTF-16 positions, as in the QML text fields. The QML fields call it as a singleton.
class CaretMapping : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The changed span: [start, removedEnd) of the old text became [start, addedEnd) of the new.
    struct Change {
        int start = 0;
        int removedEnd = 0;
        int addedEnd = 0;
        bool operator==(const Change&) const = default;
    };

    explicit CaretMapping(QObject* parent = nullptr) : QObject(parent) {}

    static Change change(const QString& before, const QString& after);
    // `position` in `before` as a position in `after`.
    static int map(const QString& before, const QString& after, int position);
    static int map(const Change& change, const QString& after, int position);

    Q_INVOKABLE int mapped(const QString& before, const QString& after, int position) const {
        return map(before, after, position);
    }
};

} // namespace quillet::app
