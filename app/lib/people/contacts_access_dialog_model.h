#pragma once

#include "store/app_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The address-book question as a window dialog: it comes up when the store asks whether a
// contacts folder may be read and goes with the user's answer, which the store keeps. Whoever
// waits on the question (an import, the person picker) gets that answer.
class ContactsAccessDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    // A question is waiting for its answer.
    Q_PROPERTY(bool pending READ pending NOTIFY questionChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY questionChanged)
    // "Allow Quillet to read the contacts in <folder>?"
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)

public:
    explicit ContactsAccessDialogModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    bool pending() const { return pending_; }
    QString folder() const { return folder_; }
    QString question() const;

    Q_INVOKABLE void allow() { answer(true); }
    // Also what closing the dialog without a choice means.
    Q_INVOKABLE void deny() { answer(false); }

signals:
    void storeChanged();
    void questionChanged();

private:
    void ask(const QString& folder);
    void answer(bool allowed);

    QPointer<AppStore> store_;
    QMetaObject::Connection asked_;
    bool pending_ = false;
    QString folder_;
};

} // namespace quillet::app
