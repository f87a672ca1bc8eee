#pragma once

#include "store/app_store.h"
#include "store/incoming_shared_file.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>
#include <quillet/records.h>

namespace quillet::app {

// The incoming-file sheet's state and rules: attach the file to an item picked from a search, or
// make a new task or note that carries it. The sheet's QML dismisses itself on dismissRequested();
// done() follows with the item that now carries the file. When the store failed, neither comes:
// the sheet stays with the file and its input for another try.
class IncomingFileSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    // An IncomingSharedFile (as the store's incomingSharedFile gives it); setting one starts afresh.
    Q_PROPERTY(QVariant incoming READ incomingValue WRITE setIncomingValue NOTIFY incomingChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY incomingChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY incomingChanged)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString newTitle READ newTitle WRITE setNewTitle NOTIFY newTitleChanged)
    Q_PROPERTY(QString newKind READ newKind WRITE setNewKind NOTIFY newKindChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Up to 30 rows: {id, kind, title, dateLabel, icon, iconColor}.
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)

public:
    static constexpr int maxResults = 30;

    explicit IncomingFileSheetModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    const IncomingSharedFile& incoming() const { return incoming_; }
    void setIncoming(const IncomingSharedFile& file);
    QString fileName() const { return incoming_.fileName; }
    // "Incoming file · 12.3 kB".
    QString sizeText() const;
    int mode() const { return mode_; }
    void setMode(int mode);
    QString newTitle() const { return newTitle_; }
    void setNewTitle(const QString& title);
    QString newKind() const;
    void setNewKind(const QString& kind);
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QVariantList results() const { return results_; }

    // The file name less its last extension; the whole name when that leaves nothing.
    static QString initialTitle(const QString& fileName);
    // Decimal units with one decimal: "0 bytes", "1 byte", "999 bytes", "12.3 kB", "1.2 MB".
    static QString formattedSize(qint64 bytes);

    // Attach to the listed item with that id, dismiss, then done().
    Q_INVOKABLE void attach(const QString& itemId);
    // A new item of `newKind` titled `newTitle`, dismiss, then done().
    Q_INVOKABLE void saveAndOpen();
    // Drops the hand-over and dismisses; done() is not emitted.
    Q_INVOKABLE void cancel();

signals:
    void storeChanged();
    void incomingChanged();
    void modeChanged();
    void newTitleChanged();
    void newKindChanged();
    void searchTextChanged();
    void resultsChanged();
    void dismissRequested();
    void done(const QVariant& item);

private:
    QVariant incomingValue() const;
    void setIncomingValue(const QVariant& value);
    void refreshResults();
    void finish(const std::optional<Item>& item);

    QPointer<AppStore> store_;
    IncomingSharedFile incoming_;
    int mode_ = 0;
    QString newTitle_;
    ItemKind newKind_ = ItemKind::task;
    QString searchText_;
    std::vector<Item> found_;
    QVariantList results_;
};

} // namespace quillet::app
