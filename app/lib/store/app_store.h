#pragma once

#include "platform/app_services.h"
#include "store/contacts_access_prompt.h"
#include "store/contacts_parse_queue.h"
#include "store/editor_drafts.h"
#include "store/goal_people_actions.h"
#include "store/health_check_result_value.h"
#include "store/incoming_contacts_import.h"
#include "store/incoming_shared_file.h"
#include "store/item_actions.h"
#include "store/list_snapshot.h"
#include "store/list_state.h"
#include "store/lists/category_list_model.h"
#include "store/lists/goal_list_model.h"
#include "store/lists/item_list_model.h"
#include "store/lists/person_list_model.h"
#include "store/local_day_watch.h"
#include "store/quit_guard.h"
#include "store/scene_actions.h"
#include "store/store_settings.h"
#include "store/sync_result_value.h"
#include "store/toast_banner_state.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
#include <quillet/database.h>
#include <quillet/deterministic_local_parser.h>
#include <quillet/parse_context.h>
#include <quillet/records.h>
#include <quillet/repository.h>
#include <quillet/sync_result.h>

class QQmlEngine;
class QJSEngine;

namespace quillet::app {

class DatabaseDamageWatch;
class ListLoader;
struct StoreFiles;
class SyncController;
class ToastController;

// The app's one state and action object. Made by the composition root (main.cpp or a test fixture)
// with its services and data folder, and handed to QML with attachTo(); there is no global
// instance. Each concern lives in a small object of its own; the store keeps the names QML uses.
//
// Every property notifies only when its value changed; lists compare element by element, so a
// reload that reads back the same data notifies nobody and resets no model.
class AppStore : public QObject, public SceneActions {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // ---- Lists and counts (written by the reload) ----
    Q_PROPERTY(quillet::app::ItemListModel* items READ itemsModel NOTIFY itemsChanged)
    Q_PROPERTY(quillet::app::ItemListModel* recentItems READ recentItemsModel NOTIFY recentItemsChanged)
    Q_PROPERTY(quillet::app::GoalListModel* goals READ goalsModel NOTIFY goalsChanged)
    Q_PROPERTY(quillet::app::PersonListModel* people READ peopleModel NOTIFY peopleChanged)
    Q_PROPERTY(quillet::app::CategoryListModel* categories READ categoriesModel NOTIFY categoriesChanged)
    Q_PROPERTY(quillet::app::ItemListModel* carryoverTasks READ carryoverTasksModel NOTIFY carryoverTasksChanged)
    Q_PROPERTY(bool hideCarryoverBanner READ hideCarryoverBanner WRITE setHideCarryoverBanner NOTIFY hideCarryoverBannerChanged)
    Q_PROPERTY(int carryoverCount READ carryoverCount NOTIFY carryoverCountChanged)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY waitingCountChanged)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY doneCountChanged)
    Q_PROPERTY(int doneTodayCount READ doneTodayCount NOTIFY doneTodayCountChanged)

    // ---- Filters ----
    Q_PROPERTY(QString activeFilter READ activeFilterText NOTIFY activeFilterChanged)
    Q_PROPERTY(QVariant activeGoalId READ activeGoalIdValue WRITE setActiveGoalIdValue NOTIFY activeGoalIdChanged)
    Q_PROPERTY(QString goalSubFilter READ goalSubFilterText WRITE setGoalSubFilterText NOTIFY goalSubFilterChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool showDone READ showDone CONSTANT)

    // ---- Sync status ----
    Q_PROPERTY(QString syncStatusText READ syncStatusText NOTIFY syncStatusTextChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool lastSyncOK READ lastSyncOK NOTIFY lastSyncOKChanged)
    Q_PROPERTY(int outboxPending READ outboxPending NOTIFY outboxPendingChanged)
    Q_PROPERTY(qint64 lastPulledSeq READ lastPulledSeq NOTIFY lastPulledSeqChanged)

    // ---- Toast and hand-overs (null when none) ----
    Q_PROPERTY(QVariant toast READ toastValue NOTIFY toastChanged)
    Q_PROPERTY(QVariant incomingSharedFile READ incomingSharedFileValue NOTIFY incomingSharedFileChanged)
    Q_PROPERTY(QVariant incomingContactsImport READ incomingContactsImportValue NOTIFY incomingContactsImportChanged)

    // ---- Settings ----
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(QString syncMode READ syncMode WRITE setSyncMode NOTIFY syncModeChanged)
    Q_PROPERTY(QString hostURL READ hostURL WRITE setHostURL NOTIFY hostURLChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString contactsFolder READ contactsFolder WRITE setContactsFolder NOTIFY contactsFolderChanged)
    Q_PROPERTY(QString placeSearchURL READ placeSearchURL WRITE setPlaceSearchURL NOTIFY placeSearchURLChanged)

    // ---- Derived ----
    Q_PROPERTY(bool isSyncConfigured READ isSyncConfigured NOTIFY isSyncConfiguredChanged)
    Q_PROPERTY(QVariant activeGoal READ activeGoalValue NOTIFY activeGoalChanged)
    Q_PROPERTY(QString headerSubTitle READ headerSubTitle NOTIFY headerSubTitleChanged)
    Q_PROPERTY(QString deviceId READ deviceId CONSTANT)
    Q_PROPERTY(QString attachmentsCacheDir READ attachmentsCacheDir CONSTANT)
    // Typed text kept nowhere, and the quit held over it.
    Q_PROPERTY(quillet::app::QuitGuard* quitGuard READ quitGuardObject CONSTANT)

public:
    // Opens (or creates) "<appFolder>/quillet.db", reads the settings and loads every list. Throws
    // QuilletDatabaseError or std::filesystem::filesystem_error when the database cannot be opened;
    // nothing is deleted or overwritten then.
    AppStore(AppServices services, const QString& appFolder, QObject* parent = nullptr);
    // The same over files already opened (StoreFiles::open for `appFolder`), their first lists
    // standing for the first reload.
    AppStore(AppServices services, const QString& appFolder, StoreFiles files, QObject* parent = nullptr);
    ~AppStore() override;

    // GenericDataLocation + "/Quillet".
    static QString defaultAppFolder();
    // QML reaches the store made by the composition root through its engine.
    static void attachTo(QQmlEngine& engine, AppStore& store);
    static AppStore* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // ---- Core objects ----
    QuilletDatabase& db() const { return *db_; }
    QuilletRepository& repo() const { return *repo_; }
    const DeterministicLocalParser& parser() const { return parser_; }
    const AppServices& services() const { return services_; }
    const QString& appFolder() const { return appFolder_; }
    QString databasePath() const;
    QString attachmentsCacheDir() const { return attachmentsCacheDir_; }
    QString deviceId() const;
    // The message of the damage SQLite found in the database file; "" while it is sound. Once
    // found, the database refuses every statement, so nothing more is written to the file.
    QString databaseDamage() const;
    // Reads every page of the database file on a worker thread (SQLite's quick check), as the
    // start-up lists alone do not; damage found is reported by databaseDamaged().
    void checkDatabase();

    // ---- Lists and counts ----
    const std::vector<Item>& items() const { return items_; }
    // The all-items list as far as its readers show it: its first recentItemsHead tasks and its
    // first recentItemsHead notes, in its order.
    const std::vector<Item>& recentItems() const { return recentItems_; }
    static constexpr int recentItemsHead = 50;
    const std::vector<Goal>& goals() const { return goals_; }
    const std::vector<Person>& people() const { return people_; }
    const std::vector<Category>& categories() const { return categories_; }
    // Read with the reload only while observed (a screen shows it), else on first access.
    const std::vector<Item>& carryoverTasks();
    // The length of carryoverTasks, kept by every reload.
    int carryoverCount() const { return carryoverCount_; }
    ItemListModel* itemsModel() { return &itemsModel_; }
    ItemListModel* recentItemsModel() { return &recentItemsModel_; }
    GoalListModel* goalsModel() { return &goalsModel_; }
    PersonListModel* peopleModel() { return &peopleModel_; }
    CategoryListModel* categoriesModel() { return &categoriesModel_; }
    ItemListModel* carryoverTasksModel();
    bool hideCarryoverBanner() const { return hideCarryoverBanner_; }
    void setHideCarryoverBanner(bool hide);
    int waitingCount() const { return waitingCount_; }
    int doneCount() const { return doneCount_; }
    int doneTodayCount() const { return doneTodayCount_; }

    // ---- Filters ----
    const ListState& listState() const { return listState_; }
    PillFilter activeFilter() const { return listState_.activeFilter; }
    void setActiveFilter(PillFilter filter);
    const std::optional<std::string>& activeGoalId() const { return listState_.activeGoalId; }
    void setActiveGoalId(const std::optional<std::string>& id);
    GoalSubFilter goalSubFilter() const { return listState_.goalSubFilter; }
    void setGoalSubFilter(GoalSubFilter filter);
    QString searchQuery() const { return QString::fromStdString(listState_.searchQuery); }
    void setSearchQuery(const QString& query);
    bool showDone() const { return listState_.showDone; }

    // ---- Sync status (written by sync and health checks) ----
    QString syncStatusText() const { return syncStatusText_; }
    void setSyncStatusText(const QString& text);
    bool isSyncing() const { return isSyncing_; }
    void setIsSyncing(bool syncing);
    bool lastSyncOK() const { return lastSyncOK_; }
    void setLastSyncOK(bool ok);
    // Counted with the reload only while observed (a screen shows it), else on first access.
    int outboxPending();
    qint64 lastPulledSeq() const { return lastPulledSeq_; }

    // ---- Toast and hand-overs ----
    const std::optional<ToastBannerState>& toast() const { return toast_; }
    void setToast(const std::optional<ToastBannerState>& toast);
    const std::optional<IncomingSharedFile>& incomingSharedFile() const { return incomingSharedFile_; }
    void setIncomingSharedFile(const std::optional<IncomingSharedFile>& file);
    const std::optional<IncomingContactsImport>& incomingContactsImport() const { return incomingContactsImport_; }
    void setIncomingContactsImport(const std::optional<IncomingContactsImport>& contacts);
    // The import leaves the screen unanswered (its sheet went some other way than Cancel or a
    // stored import): a hand-over of the share helper stays taken and comes again at the next
    // check, the next start's too.
    void putIncomingContactsImportAside();
    // The sheets drop their hand-over when they close.
    Q_INVOKABLE void clearIncomingSharedFile() { setIncomingSharedFile(std::nullopt); }
    Q_INVOKABLE void clearIncomingContactsImport() { setIncomingContactsImport(std::nullopt); }

    // ---- Settings (each assignment is written, even when unchanged; a failed write keeps the
    // stored value, logs one line and comes as settingsWriteFailed; the key, whose write may
    // answer later, holds the new value until then) ----
    QString userName() const { return userName_; }
    void setUserName(const QString& name);
    QString syncMode() const { return syncMode_; }
    void setSyncMode(const QString& mode);
    QString hostURL() const { return hostURL_; }
    void setHostURL(const QString& url);
    QString apiKey() const { return apiKey_; }
    void setApiKey(const QString& key);
    QString contactsFolder() const { return contactsFolder_; }
    void setContactsFolder(const QString& folder);
    QString placeSearchURL() const { return placeSearchURL_; }
    void setPlaceSearchURL(const QString& url);
    // The write of the API key last assigned: finished once the secret store answered.
    QFuture<void> apiKeyWrite() const { return apiKeyWrite_; }

    // ---- Derived ----
    bool isSyncConfigured() const;
    // Points into goals(); null when none.
    const Goal* activeGoal() const;
    QString headerSubTitle() const;
    // Built again only when goals, people, categories or the active goal changed or the local day
    // turned; the reference holds until the next of these.
    const ParseContext& parseContext() const;

    // ---- Lists and filters ----
    // Re-reads every list and count; a failing step ends it with one console line.
    Q_INVOKABLE void reloadAll() override;
    // The reload after a change of the one item `itemId` (its fields, links, status or tombstone)
    // and of nothing else: the same lists and counts, with only that item and the counts read
    // again; a full reload when the lists were not left by a reload of the current filters and
    // day, or when a step fails. Ends with reloaded().
    void reloadItem(const std::string& itemId);
    // All items when the trimmed query is blank, else a search over everything (done included),
    // kept to the items whose kind text equals `kindFilter` unless it is "all"; only the first
    // `limit` of them are read.
    std::vector<Item> searchRecent(const QString& query, const QString& kindFilter,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max());
    Q_INVOKABLE QVariantList searchRecentItems(const QString& query, const QString& kindFilter);
    void selectFilter(PillFilter filter);
    Q_INVOKABLE void selectFilter(const QString& filter);
    Q_INVOKABLE void selectGoal(const QString& goalId);

    // ---- Toasts ----
    // Every toast goes through here: it replaces the current one and hides after 3800 ms when it
    // offers Undo, else 2200 ms.
    Q_INVOKABLE void showToast(const QString& message, const QVariant& undoItemId = {}, bool wasDelete = false,
                               const QVariant& previousStatus = {});
    void showToast(const QString& message, const std::optional<QString>& undoItemId, bool wasDelete,
                   std::optional<ItemStatus> previousStatus);
    // Hides the toast now and stops its timer (Undo).
    void dismissToast();

    // ---- Sync and health ----
    // A sync 2500 ms after the last change, while sync is configured.
    Q_INVOKABLE void scheduleDebouncedSync();
    // One sync run (or an answer at once in local mode or during a run); the future always ends
    // with a result, also given to QML by syncFinished.
    Q_INVOKABLE QFuture<quillet::SyncResult> syncNow(bool manual);
    void startHealthMonitor() override;
    void stopHealthMonitor() override;
    // One health check of `url` and `key` (null: the stored ones); also given by connectionTested.
    Q_INVOKABLE QFuture<quillet::HealthCheckResult> testConnection(const QVariant& url = {},
                                                                   const QVariant& key = {});

    // ---- Attachments (attachment_actions.h) ----
    std::optional<Attachment> addAttachment(const QString& itemId, const QString& fileName, const QByteArray& data,
                                            const QString& mimeType = {});
    std::optional<Attachment> importAttachment(const QString& itemId, const QUrl& fileUrl);
    std::optional<Attachment> createBlankFileAttachment(const QString& itemId, const QString& fileName);
    QFuture<std::optional<QString>> fetchAttachmentForPreview(const Attachment& attachment);
    void checkAttachmentModifiedAfterPreview(const Attachment& attachment);
    Q_INVOKABLE void deleteAttachment(const QString& attachmentId);

    // ---- Incoming contacts and files (incoming_handover.h) ----
    void checkSharedContactsFromExtension() override;
    void handleIncomingURL(const QUrl& url) override;
    std::optional<QList<AppleContactCandidate>> parseContactsFile(const QUrl& url);
    std::optional<Item> attachIncomingFile(const IncomingSharedFile& file, const Item& item);
    std::optional<Item> createItemWithIncomingFile(const IncomingSharedFile& file, const QString& title,
                                                   ItemKind kind);
    // Contact files opened with the app are parsed here, off the main thread.
    ContactsParseQueue& contactsParseQueue() { return contactsParses_; }

    // ---- Item actions (QML passes an item's id; the item is taken as last loaded) ----
    // The item as last loaded into a list, else as stored; none when it is gone.
    std::optional<Item> knownItem(const QString& itemId) const;
    void toggleDone(const Item& item) { itemActions_->toggleDone(item); }
    void toggleWaiting(const Item& item) { itemActions_->toggleWaiting(item); }
    void toggleKind(const Item& item) { itemActions_->toggleKind(item); }
    void bringItemToToday(const Item& item) { itemActions_->bringItemToToday(item); }
    void archiveItem(const Item& item) { itemActions_->archiveItem(item); }
    void copyItemText(const Item& item) { itemActions_->copyItemText(item); }
    void deleteItem(const Item& item) { itemActions_->deleteItem(item); }
    bool updateItem(const std::string& itemId, const ItemPatch& patch) {
        return itemActions_->updateItem(itemId, patch);
    }
    // False when storage refused it.
    bool setItemDate(const std::string& itemId, const std::optional<std::string>& isoDate) {
        return itemActions_->setItemDate(itemId, isoDate);
    }
    ShownItemWrite updateShownItem(const Item& seen, const ItemPatch& patch, std::int64_t baseServerSeq) {
        return itemActions_->updateShownItem(seen, patch, baseServerSeq);
    }
    std::optional<Item> keepConflictCopy(const Item& other,
                                         const std::function<void(const Item& copy)>& beforeCommit = {}) {
        return itemActions_->keepConflictCopy(other, beforeCommit);
    }
    bool holdsConflictCopyOf(const std::string& copyId, const Item& version) {
        return itemActions_->holdsConflictCopyOf(copyId, version);
    }
    std::optional<Item> reviveForUnsavedText(const std::string& itemId) {
        return itemActions_->reviveForUnsavedText(itemId);
    }
    Q_INVOKABLE void toggleDone(const QString& itemId);
    Q_INVOKABLE void toggleWaiting(const QString& itemId);
    Q_INVOKABLE void toggleKind(const QString& itemId);
    Q_INVOKABLE void bringItemToToday(const QString& itemId);
    Q_INVOKABLE void archiveItem(const QString& itemId);
    Q_INVOKABLE void copyItemText(const QString& itemId);
    Q_INVOKABLE void deleteItem(const QString& itemId);
    // A null or empty day clears the date.
    Q_INVOKABLE void setItemDate(const QString& itemId, const QVariant& isoDate);
    Q_INVOKABLE void performUndo() { itemActions_->performUndo(); }
    Q_INVOKABLE void bringAllCarryoverToToday() { itemActions_->bringAllCarryoverToToday(); }
    Q_INVOKABLE void parkAllCarryover() { itemActions_->parkAllCarryover(); }

    // ---- Goal and people actions ----
    // False when storage refused it; the editor keeps its input then. A null palette index lets
    // the goal take the next colour.
    Q_INVOKABLE bool createGoal(const QString& title, const QStringList& keywords, const QVariant& paletteIdx = {});
    Q_INVOKABLE bool updateGoal(const QString& goalId, const QString& title, const QStringList& keywords,
                                int paletteIdx);
    void deleteGoal(const Goal& goal) { goalPeopleActions_->deleteGoal(goal); }
    Q_INVOKABLE void deleteGoal(const QString& goalId);
    std::optional<Person> promoteAppleContact(const AppleContactCandidate& candidate, bool silent) {
        return goalPeopleActions_->promoteAppleContact(candidate, silent);
    }
    QFuture<int> importAppleContacts(const QList<AppleContactCandidate>& candidates) {
        return goalPeopleActions_->importAppleContacts(candidates);
    }
    void deletePerson(const Person& person) { goalPeopleActions_->deletePerson(person); }
    Q_INVOKABLE void deletePerson(const QString& personId);
    Q_INVOKABLE void openWhatsApp(const QString& phone) { goalPeopleActions_->openWhatsApp(phone); }
    Q_INVOKABLE void callPhone(const QString& phone) { goalPeopleActions_->callPhone(phone); }
    Q_INVOKABLE void copyPhone(const QString& phone) { goalPeopleActions_->copyPhone(phone); }

    // ---- Address book ----
    ContactsSource& contactsSource() const { return *services_.contactsSource; }
    // Null when the composition root made none.
    std::shared_ptr<PlaceSearch> placeSearch() const { return services_.placeSearch; }
    std::shared_ptr<PositionSource> positionSource() const { return services_.positionSource; }
    // The window's answer to contactsAccessRequested.
    Q_INVOKABLE void answerContactsAccess(bool allowed) { contactsAccess_.answer(allowed); }

    // ---- Editor drafts ----
    // What an editor (or the composer) could not store, on disk while storage refuses it; written
    // into the database from the next start on (and after every later reload until it is), unless
    // an editor of its item takes it first. A draft kept during this run stays its keeper's. The
    // composer's line goes back into the composer instead, unless the item made of it is stored.
    // A draft set aside by a run that ended during a write is written only over the version it was
    // typed on, else kept beside the stored text; until storage takes it, no editor takes it and
    // no draft of its item is kept over it.
    // How long the folder that took it keeps it (nowhere when none did).
    TextKeeping keepEditorDraft(const EditorDraft& draft);
    void dropEditorDraft(const std::string& itemId);
    // Around a write that may make the item's draft older than what is stored, when the draft could
    // not be brought up to date first: set aside before, put back once the write is refused.
    void setEditorDraftAside(const std::string& itemId) { drafts_.setAside(itemId); }
    void putEditorDraftBack(const std::string& itemId) { drafts_.putBack(itemId); }
    // The waiting draft of `itemId`, which the caller (an editor opened on it) now owns; its file
    // stays until dropped.
    std::optional<EditorDraft> takeEditorDraft(const std::string& itemId);
    // Writes every waiting draft that storage takes now.
    void restoreEditorDrafts();
    // The draft files themselves (tests stop at their steps).
    EditorDrafts& editorDrafts() { return drafts_; }

    // ---- Life ----
    // Quitting: every open editor writes what it holds before the store shuts down.
    void saveOpenEditors() { emit openEditorsSaveRequested(); }
    QuitGuard& quitGuard() { return quitGuard_; }
    QuitGuard* quitGuardObject() { return &quitGuard_; }
    void requestSync() override { syncNow(false); }
    void shutdown() override;

signals:
    void itemsChanged();
    void recentItemsChanged();
    void goalsChanged();
    void peopleChanged();
    void categoriesChanged();
    void carryoverTasksChanged();
    void carryoverCountChanged();
    void hideCarryoverBannerChanged();
    void waitingCountChanged();
    void doneCountChanged();
    void doneTodayCountChanged();
    void activeFilterChanged();
    void activeGoalIdChanged();
    void goalSubFilterChanged();
    void searchQueryChanged();
    void syncStatusTextChanged();
    void isSyncingChanged();
    void lastSyncOKChanged();
    void outboxPendingChanged();
    void lastPulledSeqChanged();
    void toastChanged();
    void incomingSharedFileChanged();
    void incomingContactsImportChanged();
    void userNameChanged();
    void syncModeChanged();
    void hostURLChanged();
    void apiKeyChanged();
    void contactsFolderChanged();
    void placeSearchURLChanged();
    void isSyncConfiguredChanged();
    void activeGoalChanged();
    void headerSubTitleChanged();
    // Every reloadAll ends with this, whether or not a list changed (a search over the repository
    // may see rows the lists do not show).
    void reloaded();
    // The local day turned (midnight, or a suspend, clock change or new zone that crossed a day);
    // the lists were read again for the new day just before.
    void localDayChanged();
    // Every syncNow and testConnection ends with one of these.
    void syncFinished(const quillet::app::SyncResultValue& result);
    void connectionTested(const quillet::app::HealthCheckResultValue& result);
    // The window asks "Allow Quillet to read the contacts in <folder>?" and answers with
    // answerContactsAccess().
    void contactsAccessRequested(const QString& folder);
    void openEditorsSaveRequested();
    // A setting did not reach storage: where and why, as the user reads it. The key's failure may
    // come after its assignment returned, before apiKeyWrite() finishes.
    void settingsWriteFailed(const QString& failure);
    // The database file was found damaged, by any statement or by checkDatabase(); once.
    void databaseDamaged(const QString& message);

private:
    friend class ListLoader;

    // The reload's writes; each notifies only on change.
    void setItems(std::vector<Item> items);
    // The main list with the changed item's row taken from `from` and `item` put at `to` (a
    // position in the list without it); notifies like setItems.
    void moveItem(std::optional<std::size_t> from, std::optional<std::size_t> to, const std::optional<Item>& item);
    void setRecentItems(std::vector<Item> items);
    bool carryoverTasksWatched() const;
    void refreshCarryoverTasks();
    void setCarryoverCount(int count);
    void setGoals(std::vector<Goal> goals);
    void setPeople(std::vector<Person> people);
    void setCategories(std::vector<Category> categories);
    void setCarryoverTasks(std::vector<Item> items);
    void setWaitingCount(int count);
    void setDoneCount(int count);
    void setDoneTodayCount(int count);
    void setOutboxPending(int count);
    bool outboxPendingWatched() const;
    // A new observer of the outbox count starts from the count as it is now.
    void connectNotify(const QMetaMethod& signal) override;
    void setLastPulledSeq(qint64 seq);

    // True when written; else says so through settingsWriteFailed.
    bool settingsWritten(const StoreSettings::Failure& failure);
    // Builds the action objects and the address-book prompt over this store.
    void wireActions();
    // Runs `change`, then notifies the derived values whose result it changed.
    template <typename Change> void changingDerived(Change&& change);
    // The composer's line in `draft` is stored already: as the item the draft names or, for a draft
    // set aside while it was filed, as a live item of that raw text.
    bool composerLineFiled(const EditorDraft& draft) const;

    // QML faces of the C++ values.
    QString activeFilterText() const;
    QVariant activeGoalIdValue() const;
    void setActiveGoalIdValue(const QVariant& id);
    QString goalSubFilterText() const;
    void setGoalSubFilterText(const QString& filter);
    QVariant toastValue() const;
    QVariant incomingSharedFileValue() const;
    QVariant incomingContactsImportValue() const;
    QVariant activeGoalValue() const;

    // ---- Services and core objects ----
    AppServices services_;
    DeterministicLocalParser parser_;
    QString appFolder_;
    QString attachmentsCacheDir_;
    std::shared_ptr<QuilletDatabase> db_;
    std::unique_ptr<QuilletRepository> repo_;
    StoreSettings settings_;
    std::unique_ptr<DatabaseDamageWatch> damageWatch_;

    // ---- Lists and counts ----
    std::vector<Item> items_;
    std::vector<Item> recentItems_;
    // The filters and local day of the last reload that read every list; none while a reload runs
    // or after one failed.
    std::optional<ListsReadFor> listsLoadedFor_;
    std::vector<Goal> goals_;
    std::vector<Person> people_;
    std::vector<Category> categories_;
    std::vector<Item> carryoverTasks_;
    // The last reload did not read carryoverTasks_ (nobody observed it); it is read on first access.
    bool carryoverTasksStale_ = false;
    int carryoverCount_ = 0;
    ItemListModel itemsModel_;
    ItemListModel recentItemsModel_;
    GoalListModel goalsModel_;
    PersonListModel peopleModel_;
    CategoryListModel categoriesModel_;
    ItemListModel carryoverTasksModel_;
    bool hideCarryoverBanner_ = false;
    int waitingCount_ = 0;
    int doneCount_ = 0;
    int doneTodayCount_ = 0;

    // ---- Filters ----
    ListState listState_;
    // The composer's parse context, until one of its inputs changes.
    mutable std::optional<ParseContext> parseContext_;

    // ---- Sync status ----
    QString syncStatusText_ = QStringLiteral("Local-First · 0ms");
    bool isSyncing_ = false;
    bool lastSyncOK_ = false;
    int outboxPending_ = 0;
    // The last reload did not count the outbox (nobody observed it); it is counted on first access.
    bool outboxPendingStale_ = false;
    qint64 lastPulledSeq_ = 0;

    // ---- Toast and hand-overs ----
    std::optional<ToastBannerState> toast_;
    std::optional<IncomingSharedFile> incomingSharedFile_;
    std::optional<IncomingContactsImport> incomingContactsImport_;

    // ---- Settings ----
    QString userName_;
    QString syncMode_;
    QString hostURL_;
    QString apiKey_;
    // The key the secret store (or the plain settings it was found in) holds.
    QString storedApiKey_;
    QString contactsFolder_;
    QString placeSearchURL_;
    QFuture<void> apiKeyWrite_ = QtFuture::makeReadyFuture();

    // ---- Sync, health and toasts ----
    // Sync runs, preview fetches and connection tests; waited for before the repository goes.
    QThreadPool workers_;
    std::unique_ptr<ToastController> toasts_;
    std::unique_ptr<SyncController> sync_;
    // Reads the lists again when the local day turns.
    std::unique_ptr<LocalDayWatch> dayWatch_;
    // ---- Actions ----
    std::unique_ptr<ItemActions> itemActions_;
    std::unique_ptr<GoalPeopleActions> goalPeopleActions_;
    ContactsAccessPrompt contactsAccess_;
    ContactsParseQueue contactsParses_;
    // ---- Editor drafts ----
    EditorDrafts drafts_;
    // The drafts not written yet; none read from disk while this is empty.
    std::vector<EditorDraft> waitingDrafts_;
    bool restoringDrafts_ = false;
    QuitGuard quitGuard_{services_.console, services_.scheduler, this};
};

} // namespace quillet::app
