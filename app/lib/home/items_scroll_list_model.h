#pragma once

#include "home/tasks_then_notes_model.h"
#include "store/app_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <quillet/records.h>

namespace quillet::app {

// The home list's side in C++: its rows (tasks first, then notes, each in the store's order), the
// notes caption, and what a tap, a menu entry or a pull does. Everything it opens goes out through
// a signal for the home screen to present.
class ItemsScrollListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(int taskCount READ taskCount NOTIFY countsChanged)
    Q_PROPERTY(int noteCount READ noteCount NOTIFY countsChanged)
    Q_PROPERTY(QString notesCaption READ notesCaption NOTIFY notesCaptionChanged)
    Q_PROPERTY(int notesCaptionTopPadding READ notesCaptionTopPadding NOTIFY countsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit ItemsScrollListModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    QAbstractItemModel* rows() { return &rows_; }
    int taskCount() const { return rows_.taskCount(); }
    int noteCount() const { return rows_.noteCount(); }
    // "Today's notes" on the today filter without a search, else "Notes".
    QString notesCaption() const;
    // 18 under task rows, 6 when the notes stand first.
    int notesCaptionTopPadding() const { return taskCount() > 0 ? 18 : 6; }
    bool refreshing() const { return refreshing_; }

    // The item menu's entries by key (toggleDone, toggleWaiting, open, toggleKind, today, copy,
    // archive, delete).
    Q_INVOKABLE void runMenuEntry(const QString& itemId, const QString& key);
    Q_INVOKABLE void toggleDone(const QString& itemId);
    Q_INVOKABLE void openItem(const QString& itemId);
    // The first linked person of the item: WhatsApp with a number, else the editor.
    Q_INVOKABLE void tapPerson(const QString& itemId);
    Q_INVOKABLE void editPerson(const QString& itemId);
    // The person pill's menu: {name, phone, entries: [{key, title, symbol}]}; entries "whatsApp",
    // "call" and "copyNumber" only with a number, then "edit" ("Edit" or "Add Number").
    Q_INVOKABLE QVariantMap personMenu(const QString& itemId) const;
    Q_INVOKABLE void runPersonMenuEntry(const QString& itemId, const QString& key);
    // Fetches the attachment's local copy; a second tap starts a second fetch.
    Q_INVOKABLE void tapAttachment(const QString& itemId, const QString& attachmentId);
    // Only links the desktop opener allows are opened; any other is reported and toasted.
    Q_INVOKABLE void openLink(const QString& link);
    // The same for the item editor's body links.
    static void openLink(AppStore& store, const QString& link);
    // The row of the item with that id; -1 when the list no longer shows it.
    Q_INVOKABLE int rowOf(const QString& itemId) const { return rows_.rowOf(itemId); }
    // Pull to refresh and F5: a sync that is not manual; `refreshing` until it returns.
    Q_INVOKABLE void refresh();

signals:
    void storeChanged();
    void countsChanged();
    void notesCaptionChanged();
    void refreshingChanged();
    // The home screen releases the composer's focus, then opens the item in the editor.
    void openItemRequested(const QString& itemId);
    // The person editor for this person (a map of the person's fields).
    void editPersonRequested(const QVariantMap& person);
    // The file preview for the local copy of an attachment (its path).
    void previewRequested(const QString& attachmentId, const QString& localPath);

private:
    const Item* item(const QString& itemId) const;
    std::optional<Person> firstPerson(const QString& itemId) const;
    void setRefreshing(bool refreshing);

    QPointer<AppStore> store_;
    TasksThenNotesModel rows_;
    bool refreshing_ = false;
};

} // namespace quillet::app
