#pragma once

#include "common/attachment_preview_model.h"
#include "drawer/drawer_presentation_mode.h"
#include "drawer/pending_drawer_action.h"
#include "home/composer_model.h"
#include "people/contacts_access.h"
#include "platform/apple_contact_candidate.h"
#include "store/app_store.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>
#include <quillet/attachment.h>
#include <quillet/item.h>
#include <quillet/person.h>

namespace quillet::app {

// The home screen's own state and every rule it shows: which strip and which empty block are up,
// the texts of the bar, menus and strips, the presentations and the drawer hand-over. QML lays
// these out. The composer keeps its own state; the empty state's starter rows act on it.
class HomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    // The composer's state and behaviour; made with the store. Focus and device contacts are kept
    // in step with the fields below.
    Q_PROPERTY(quillet::app::ComposerModel* composer READ composer NOTIFY storeChanged)

    // ---- Presentation state ----
    Q_PROPERTY(bool drawerPresented READ drawerPresented WRITE setDrawerPresented NOTIFY drawerModeChanged)
    Q_PROPERTY(bool drawerStartWithSearch READ drawerStartWithSearch NOTIFY drawerModeChanged)
    Q_PROPERTY(bool showPeople READ showPeople WRITE setShowPeople NOTIFY showPeopleChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool showNewGoalSheet READ showNewGoalSheet WRITE setShowNewGoalSheet NOTIFY showNewGoalSheetChanged)
    Q_PROPERTY(QVariant selectedItem READ selectedItemValue NOTIFY selectedItemChanged)
    Q_PROPERTY(QVariant editingPerson READ editingPersonValue NOTIFY editingPersonChanged)
    Q_PROPERTY(QUrl quickPreviewURL READ quickPreviewURL NOTIFY quickPreviewURLChanged)

    // ---- Composer state shared with the screen ----
    Q_PROPERTY(QVariantList appleContactsCache READ appleContactsCacheValue NOTIFY appleContactsCacheChanged)
    Q_PROPERTY(bool composerFocused READ composerFocused WRITE setComposerFocused NOTIFY composerFocusedChanged)

    // ---- Rules shown by the column (recomputed when the store changes) ----
    Q_PROPERTY(bool showGoalSubFilterBar READ showGoalSubFilterBar NOTIFY viewChanged)
    Q_PROPERTY(bool showSearchStrip READ showSearchStrip NOTIFY viewChanged)
    Q_PROPERTY(QString searchStripText READ searchStripText NOTIFY viewChanged)
    Q_PROPERTY(bool showCarryoverStrip READ showCarryoverStrip NOTIFY viewChanged)
    Q_PROPERTY(QString carryoverText READ carryoverText NOTIFY viewChanged)
    Q_PROPERTY(bool showEmptyState READ showEmptyState NOTIFY viewChanged)
    Q_PROPERTY(bool showWelcome READ showWelcome NOTIFY viewChanged)
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY viewChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY viewChanged)
    Q_PROPERTY(bool syncDotAccent READ syncDotAccent NOTIFY viewChanged)
    Q_PROPERTY(QColor syncDotColor READ syncDotColor NOTIFY viewChanged)
    Q_PROPERTY(QString profileHeader READ profileHeader NOTIFY viewChanged)
    Q_PROPERTY(QString syncMenuTitle READ syncMenuTitle NOTIFY viewChanged)
    Q_PROPERTY(QVariantList goalMenuEntries READ goalMenuEntries NOTIFY goalMenuEntriesChanged)
    Q_PROPERTY(QVariantList subFilterEntries READ subFilterEntries NOTIFY viewChanged)
    Q_PROPERTY(int defaultPaletteIdx READ defaultPaletteIdx NOTIFY goalMenuEntriesChanged)
    Q_PROPERTY(bool importSheetLargeOnly READ importSheetLargeOnly NOTIFY viewChanged)
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY quickPreviewURLChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY quickPreviewURLChanged)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY quickPreviewURLChanged)
    // The list's file preview.
    Q_PROPERTY(quillet::app::AttachmentPreviewModel* preview READ preview CONSTANT)

public:
    // Opens a local file (a preview's "Open externally") in the desktop's own app.
    using LocalFileOpener = std::function<bool(const QUrl&)>;

    explicit HomeViewModel(QObject* parent = nullptr);
    ~HomeViewModel() override;

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    void setContactsAccess(ContactsAccess access) { contactsAccess_ = std::move(access); }
    void setLocalFileOpener(LocalFileOpener opener) { preview_.setLocalFileOpener(std::move(opener)); }
    AttachmentPreviewModel* preview() { return &preview_; }

    // ---- Presentation state ----
    std::optional<DrawerPresentationMode> drawerMode() const { return drawerMode_; }
    void setDrawerMode(std::optional<DrawerPresentationMode> mode);
    // The drawer's two-way flag: writing false closes it, writing true does nothing.
    bool drawerPresented() const { return drawerMode_.has_value(); }
    void setDrawerPresented(bool presented);
    bool drawerStartWithSearch() const { return drawerMode_ == DrawerPresentationMode::search; }
    const std::optional<PendingDrawerAction>& pendingAfterDrawer() const { return pendingAfterDrawer_; }
    bool showPeople() const { return showPeople_; }
    void setShowPeople(bool show);
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool show);
    bool showNewGoalSheet() const { return showNewGoalSheet_; }
    void setShowNewGoalSheet(bool show);
    const std::optional<Item>& selectedItem() const { return selectedItem_; }
    void setSelectedItem(const std::optional<Item>& item);
    const std::optional<Person>& editingPerson() const { return editingPerson_; }
    void setEditingPerson(const std::optional<Person>& person);
    QUrl quickPreviewURL() const { return preview_.quickPreviewURL(); }

    // ---- Composer state ----
    // The composer's Note/Task choice; the defaults before a store.
    ItemKind kindToggle() const { return composer_ ? composer_->kindToggle() : ItemKind::task; }
    bool userToggledKind() const { return composer_ && composer_->userToggledKind(); }
    const QList<AppleContactCandidate>& appleContactsCache() const { return appleContactsCache_; }
    void setAppleContactsCache(const QList<AppleContactCandidate>& contacts);
    bool composerFocused() const { return composerFocused_; }
    ComposerModel* composer() const { return composer_.get(); }
    void setComposerFocused(bool focused);

    // ---- Derived lists (the store's items by kind, in its order) ----
    std::vector<Item> taskItems() const;
    std::vector<Item> noteItems() const;

    // ---- Rules ----
    bool showGoalSubFilterBar() const;
    bool showSearchStrip() const;
    QString searchStripText() const;
    bool showCarryoverStrip() const;
    QString carryoverText() const;
    bool showEmptyState() const;
    bool showWelcome() const;
    QString welcomeText() const;
    QString emptyMessage() const;
    bool syncDotAccent() const;
    QColor syncDotColor() const;
    QString profileHeader() const;
    QString syncMenuTitle() const;
    // {id, title, symbol}: "target" for the open goal, "circle.fill" for the others.
    QVariantList goalMenuEntries() const;
    // {value, label, selected} for All, Tasks, Notes, Waiting, Done.
    QVariantList subFilterEntries() const;
    int defaultPaletteIdx() const;
    // A contacts import of more than 3 candidates opens at full height only.
    bool importSheetLargeOnly() const;
    // "image", "text" or "other" for the previewed file, its text (cut) and its title: an
    // attachment's own file name, else the file's name.
    QString previewKind() const { return preview_.previewKind(); }
    QString previewText() const { return preview_.previewText(); }
    QString previewTitle() const { return preview_.previewTitle(); }

    // ---- Top bar ----
    Q_INVOKABLE void openDrawer();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void chooseToday();
    Q_INVOKABLE void chooseGoal(const QString& goalId);
    Q_INVOKABLE void chooseNewGoal();
    Q_INVOKABLE void chooseDone();
    Q_INVOKABLE void chooseSyncNow();
    Q_INVOKABLE void chooseSettings();
    Q_INVOKABLE void tapSubFilter(const QString& subFilter);

    // ---- Strips, empty state, toast ----
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void moveCarryover();
    Q_INVOKABLE void parkCarryover();
    Q_INVOKABLE void hideCarryover();
    Q_INVOKABLE void dismissKeyboard();
    // The starter rows: the same as a tap on the composer's Task or Note segment, then focus.
    Q_INVOKABLE void startTaskCapture();
    Q_INVOKABLE void startNoteCapture();
    Q_INVOKABLE void startGoalSetup();
    Q_INVOKABLE void undoToast();

    // ---- Drawer hand-over ----
    void drawerSelectItem(const Item& item);
    // QML hands the item's id; it is looked up in the loaded lists, then in storage.
    Q_INVOKABLE void drawerSelectItemId(const QString& itemId);
    Q_INVOKABLE void drawerOpenPeople();
    Q_INVOKABLE void drawerOpenSettings();
    // The drawer cover has finished closing.
    Q_INVOKABLE void drawerDismissed();

    // ---- Other presentations ----
    Q_INVOKABLE void openItemId(const QString& itemId);
    Q_INVOKABLE void closeCanvas();
    Q_INVOKABLE void editPersonId(const QString& personId);
    // A person the store has loaded opens as stored; one known only from an item's link (a
    // "Contact" made from it) opens as given, so the editor can still save it.
    Q_INVOKABLE void editPerson(const QVariantMap& person);
    Q_INVOKABLE void closePersonEditor();
    // The incoming-file sheet's completion: with an item, the editor opens on it 250 ms later.
    void incomingFileDone(const std::optional<Item>& item);
    Q_INVOKABLE void incomingFileDoneWithId(const QString& itemId);
    // A store-bound sheet went away: clear the store's hand-over only while it is still the one
    // the sheet showed.
    Q_INVOKABLE void incomingFileSheetClosed(const QString& shownId);
    // The contacts sheet's Cancel, or its contacts stored: the import is done with, and so is the
    // share helper's hand-over behind it. Any other close (Escape, the window going) sets it aside,
    // kept for the next check.
    Q_INVOKABLE void contactsImportAnswered(const QString& shownId);
    Q_INVOKABLE void contactsImportSheetClosed(const QString& shownId);
    // The list's attachment preview; closing it checks the file for edits made meanwhile.
    void presentPreview(const QUrl& url, const std::optional<Attachment>& attachment);
    Q_INVOKABLE void presentPreviewFile(const QUrl& url);
    // The local copy `localPath` of an attachment (the item list's previewRequested).
    Q_INVOKABLE void presentAttachmentPreview(const QString& attachmentId, const QString& localPath);
    Q_INVOKABLE void closePreview();
    Q_INVOKABLE bool openPreviewExternally();

    // ---- Contacts preload (on first show) ----
    Q_INVOKABLE void preloadContacts();

signals:
    void storeChanged();
    void drawerModeChanged();
    void showPeopleChanged();
    void showSettingsChanged();
    void showNewGoalSheetChanged();
    void selectedItemChanged();
    void editingPersonChanged();
    void quickPreviewURLChanged();
    void appleContactsCacheChanged();
    void composerFocusedChanged();
    void viewChanged();
    void goalMenuEntriesChanged();

private:
    QVariant selectedItemValue() const;
    QVariant editingPersonValue() const;
    QVariantList appleContactsCacheValue() const;
    QString rawSearchQuery() const;
    bool isPlainToday() const;

    QPointer<AppStore> store_;
    ContactsAccess contactsAccess_;

    std::optional<DrawerPresentationMode> drawerMode_;
    std::optional<PendingDrawerAction> pendingAfterDrawer_;
    bool showPeople_ = false;
    bool showSettings_ = false;
    bool showNewGoalSheet_ = false;
    std::optional<Item> selectedItem_;
    std::optional<Person> editingPerson_;
    AttachmentPreviewModel preview_;

    std::unique_ptr<ComposerModel> composer_;
    QList<AppleContactCandidate> appleContactsCache_;
    bool composerFocused_ = false;
};

} // namespace quillet::app
