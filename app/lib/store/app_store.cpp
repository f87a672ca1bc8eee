/*
 * Holds the app's lists, filters, settings, toast and sync status, and signals their changes to
 * the screens. Loading, syncing, toasts, attachments and hand-overs are done by helper objects
 * working on this store. List setters skip an equal value, then update the field and its model
 * before they signal; changes that can alter the sync configuration, the open goal or the header
 * go through changingDerived. The outbox count and the carry-over list can be marked stale and are
 * then read when asked for. Editor drafts left from the last run wait in memory, and each reload
 * tries again to store them.
 */
#include "store/app_store.h"

#include "store/lists/item_list_edit.h"

#include "store/assign.h"
#include "store/attachment_actions.h"
#include "store/conversions.h"
#include "store/database_damage_watch.h"
#include "store/derived_values.h"
#include "store/incoming_handover.h"
#include "store/list_loader.h"
#include "store/quillet_sync_backend.h"
#include "store/store_files.h"
#include "store/sync_controller.h"
#include "store/toast_controller.h"

#include <QDir>
#include <QMetaMethod>
#include <QPointer>
#include <QPromise>
#include <QQmlEngine>
#include <QStandardPaths>
#include <algorithm>
#include <quillet/ids.h>
#include <quillet/text.h>
#include <unistd.h>

namespace quillet::app {

namespace {

// The engine property under which attachTo leaves the store and create finds it; both have to use
// this one name.
constexpr auto storeEngineProperty = "quilletAppStore";

} // namespace

// services is copied, not moved, into the other constructor: StoreFiles::open reads the same
// object in the same call, and the order in which arguments are evaluated is not fixed.
AppStore::AppStore(AppServices services, const QString& appFolder, QObject* parent)
    : AppStore(services, appFolder, StoreFiles::open(services, appFolder), parent) {}

// The parameter is moved from, so the later initialisers read services_ instead. They run in the
// order the members are declared in the class: services_ has to be declared before the members
// built from it, and db_ before repo_.
AppStore::AppStore(AppServices services, const QString& appFolder, StoreFiles files, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      parser_(services_.clock),
      appFolder_(appFolder),
      attachmentsCacheDir_(StoreFiles::attachmentsCacheDir(appFolder)),
      db_(std::move(files.db)),
      repo_(std::make_unique<QuilletRepository>(db_, services_.clock)),
      settings_(services_.secretStore, services_.console),
      drafts_(EditorDrafts::defaultFolders(appFolder, services_.spareDraftBase, ::getuid()), services_.console) {
    // First values are placed directly: not written back, no side effects.
    const StoreSettings::Values values = settings_.readAll();
    userName_ = values.userName;
    hostURL_ = values.hostURL;
    apiKey_ = values.apiKey;
    // The last key known to be stored. setApiKey falls back to it when a write fails.
    storedApiKey_ = values.apiKey;
    syncMode_ = values.syncMode;
    contactsFolder_ = values.contactsFolder;
    placeSearchURL_ = values.placeSearchURL;

    // A sync run, a preview fetch, a connection test and the database check may overlap; runs
    // never do.
    workers_.setMaxThreadCount(4);
    // A backend passed in with the services is kept; otherwise one is built on this store's
    // repository, cache folder and worker pool.
    if (!services_.syncBackend)
        services_.syncBackend = std::make_shared<QuilletSyncBackend>(*repo_, attachmentsCacheDir_, workers_);
    // The controller reads and writes the toast through these two functions, so toast_ stays the
    // only copy and each change passes setToast.
    toasts_ = std::make_unique<ToastController>(
        *services_.scheduler, [this]() -> const std::optional<ToastBannerState>& { return toast_; },
        [this](const std::optional<ToastBannerState>& toast) { setToast(toast); });
    sync_ = std::make_unique<SyncController>(*this, *services_.scheduler, *services_.syncBackend);
    // Created after the sync controller because its callback stops that controller's timers.
    damageWatch_ = std::make_unique<DatabaseDamageWatch>(db_, [this](const QString& message) {
        services_.console->error(QStringLiteral("database"), message);
        // Nothing is sent or pulled for a file that can no longer be written.
        sync_->stopTimers();
        emit databaseDamaged(message);
    });

    // Row roles read the open goal and the clock.
    const auto updateRowContext = [this] {
        // Only the main list is shown within a goal; the recent and carry-over lists get no goal,
        // whichever is open.
        itemsModel_.setRowContext({listState_.activeGoalId, services_.clock});
        recentItemsModel_.setRowContext({std::nullopt, services_.clock});
        carryoverTasksModel_.setRowContext({std::nullopt, services_.clock});
    };
    // Called once by hand, since no activeGoalIdChanged has been sent yet; from then on the signal
    // does it.
    updateRowContext();
    connect(this, &AppStore::activeGoalIdChanged, this, updateRowContext);

    wireActions();
    // The lists read with the files stand for the first reload unless the day turned since.
    if (files.firstLists && files.firstLists->readFor.today == ListLoader::localToday(services_.clock) &&
        ListLoader::apply(*this, std::move(*files.firstLists)))
        emit reloaded();
    else
        reloadAll();
    // A window left open across midnight shows the new day's lists and carry-over.
    dayWatch_ = std::make_unique<LocalDayWatch>(services_.clock, services_.scheduler, [this] {
        reloadAll();
        // The reload alone is not enough: setItems leaves the model untouched when the new list
        // equals the old, yet the rows' texts can depend on the day.
        for (ItemListModel* model : {&itemsModel_, &recentItemsModel_, &carryoverTasksModel_})
            model->dayTurned();
        emit localDayChanged();
    });

    // Drafts of the last run are written as soon as storage takes them.
    waitingDrafts_ = drafts_.all();
    // Connected after the first lists are in, so their reloaded() does not come here; the direct
    // call below makes the first attempt. Later reloads try again for as long as a draft waits.
    connect(this, &AppStore::reloaded, this, [this] {
        if (!waitingDrafts_.empty()) restoreEditorDrafts();
    });
    restoreEditorDrafts();
}

AppStore::~AppStore() {
    // Work in flight still uses the repository and database: let it end first. Its results are
    // dropped with the controller's watchers and never reach this object.
    dayWatch_.reset();
    // The day watch is gone by now, so midnight cannot start another reload during the wait.
    // shutdown() still uses the sync controller and must come before its reset.
    shutdown();
    // Goes before the sync controller, which its callback uses.
    damageWatch_.reset();
    sync_.reset();
    toasts_.reset();
}

QString AppStore::defaultAppFolder() {
    // On Linux this is normally ~/.local/share/Quillet.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillet");
}

void AppStore::attachTo(QQmlEngine& engine, AppStore& store) {
    // Without this the QML engine could take the object create() returns for its own and delete
    // it, though the C++ side owns it.
    QQmlEngine::setObjectOwnership(&store, QQmlEngine::CppOwnership);
    engine.setProperty(storeEngineProperty, QVariant::fromValue(static_cast<QObject*>(&store)));
}

AppStore* AppStore::create(QQmlEngine* qmlEngine, QJSEngine*) {
    // With nothing attached the property is an invalid variant, the cast gives null, and the
    // program ends at the qFatal below.
    auto* store = qobject_cast<AppStore*>(qmlEngine->property(storeEngineProperty).value<QObject*>());
    if (!store) qFatal("AppStore: the composition root attaches the store before loading QML");
    return store;
}

QString AppStore::databasePath() const { return StoreFiles::databasePath(appFolder_); }

QString AppStore::deviceId() const { return qs(db_->deviceId()); }

QString AppStore::databaseDamage() const {
    return damageWatch_->message();
}

void AppStore::checkDatabase() {
    // This callback only logs. The databaseDamaged signal comes from the one given to the watch in
    // the constructor.
    damageWatch_->check(workers_, [this](const QString& error) {
        services_.console->error(QStringLiteral("database check"), error);
    });
}

// ---- Derived values ------------------------------------------------------------------------------

bool AppStore::isSyncConfigured() const { return DerivedValues::isSyncConfigured(syncMode_, hostURL_); }

const Goal* AppStore::activeGoal() const { return DerivedValues::activeGoal(goals_, listState_.activeGoalId); }

QString AppStore::headerSubTitle() const {
    return DerivedValues::headerSubTitle(activeGoal(), searchQuery(), listState_.activeFilter);
}

const ParseContext& AppStore::parseContext() const {
    const Clock& clock = services_.clock;
    // The cached context is rebuilt when the local date has moved on, or after a setter of goals,
    // people, categories or the open goal has reset it. The returned reference shows the new
    // content after a rebuild, so a caller needing the old one has to copy it.
    if (!parseContext_ || parseContext_->todayISO != QuilletIDs::localTodayISO(clock.now(), *clock.timeZone()))
        parseContext_ = DerivedValues::parseContext(goals_, people_, categories_, listState_.activeGoalId, clock);
    return *parseContext_;
}

template <typename Change> void AppStore::changingDerived(Change&& change) {
    // Notes the derived values, runs the change, then signals those that came out different. The
    // change sends its own signals inside, so these follow after them.
    const bool configured = isSyncConfigured();
    const Goal* goal = activeGoal();
    // A copy rather than the pointer: setGoals replaces goals_ inside change(), which would leave
    // a pointer into the old list dangling.
    const std::optional<Goal> oldGoal = goal ? std::optional<Goal>(*goal) : std::nullopt;
    const QString subTitle = headerSubTitle();
    change();
    if (configured != isSyncConfigured()) emit isSyncConfiguredChanged();
    const Goal* newGoal = activeGoal();
    // True in three cases: a goal is open where none was, none is open where one was, or the
    // contents differ. A renamed goal therefore signals although its id is the same.
    if (newGoal ? (!oldGoal || !(*oldGoal == *newGoal)) : oldGoal.has_value()) emit activeGoalChanged();
    if (subTitle != headerSubTitle()) emit headerSubTitleChanged();
}

// ---- Lists and counts ----------------------------------------------------------------------------

void AppStore::setItems(std::vector<Item> items) {
    // An equal list stops here, so an idle reload neither resets the model nor signals.
    if (items == items_) return;
    items_ = std::move(items);
    itemsModel_.setItems(items_);
    emit itemsChanged();
}

void AppStore::moveItem(std::optional<std::size_t> from, std::optional<std::size_t> to,
                        const std::optional<Item>& item) {
    // With both places given, item must hold a value and from must be a valid index, as both are
    // used unchecked. An item that stays in place with the same content needs no edit.
    if (from && to && *from == *to && items_[*from] == *item) return;
    if (!from && !to) return;
    // The list and its model get the same edit; if they differed, later positions would point at
    // other rows in the view.
    ItemListEdit::apply(items_, from, to, item);
    itemsModel_.editItems(from, to, item);
    emit itemsChanged();
}

void AppStore::setRecentItems(std::vector<Item> items) {
    if (items == recentItems_) return;
    recentItems_ = std::move(items);
    recentItemsModel_.setItems(recentItems_);
    emit recentItemsChanged();
}

void AppStore::setGoals(std::vector<Goal> goals) {
    if (goals == goals_) return;
    // Reset before any signal goes out: a listener that asks for parseContext() during
    // goalsChanged must not get the old goals.
    parseContext_.reset();
    changingDerived([&] {
        goals_ = std::move(goals);
        goalsModel_.setGoals(goals_);
        emit goalsChanged();
    });
}

void AppStore::setPeople(std::vector<Person> people) {
    if (people == people_) return;
    // People feed the parse context but none of the values changingDerived watches, so a reset is
    // enough here.
    parseContext_.reset();
    people_ = std::move(people);
    peopleModel_.setPeople(people_);
    emit peopleChanged();
}

void AppStore::setCategories(std::vector<Category> categories) {
    if (categories == categories_) return;
    parseContext_.reset();
    categories_ = std::move(categories);
    categoriesModel_.setCategories(categories_);
    emit categoriesChanged();
}

void AppStore::setCarryoverTasks(std::vector<Item> items) {
    // Cleared even when the list turns out equal: what was passed in is current, and a stale mark
    // left behind would cost another read.
    carryoverTasksStale_ = false;
    if (items == carryoverTasks_) return;
    carryoverTasks_ = std::move(items);
    carryoverTasksModel_.setItems(carryoverTasks_);
    emit carryoverTasksChanged();
}

void AppStore::setHideCarryoverBanner(bool hide) {
    assign(this, hideCarryoverBanner_, hide, &AppStore::hideCarryoverBannerChanged);
}
void AppStore::setCarryoverCount(int count) {
    assign(this, carryoverCount_, count, &AppStore::carryoverCountChanged);
}
void AppStore::setWaitingCount(int count) { assign(this, waitingCount_, count, &AppStore::waitingCountChanged); }
void AppStore::setDoneCount(int count) { assign(this, doneCount_, count, &AppStore::doneCountChanged); }
void AppStore::setDoneTodayCount(int count) {
    assign(this, doneTodayCount_, count, &AppStore::doneTodayCountChanged);
}
void AppStore::setOutboxPending(int count) {
    // The count passed in is current, so outboxPending() has no need to ask the repository.
    outboxPendingStale_ = false;
    assign(this, outboxPending_, count, &AppStore::outboxPendingChanged);
}

bool AppStore::outboxPendingWatched() const {
    // True while at least one receiver is connected. One that connects later is served by
    // connectNotify.
    return isSignalConnected(QMetaMethod::fromSignal(&AppStore::outboxPendingChanged));
}

void AppStore::connectNotify(const QMetaMethod& signal) {
    // Qt calls this after a connection is made. A count left stale while nobody listened is read
    // now, so the new listener does not start from an old number.
    if (signal == QMetaMethod::fromSignal(&AppStore::outboxPendingChanged)) outboxPending();
}

int AppStore::outboxPending() {
    if (outboxPendingStale_) {
        try {
            // Written without a signal, as the caller gets the value returned. If the read throws,
            // the stale mark stays: this call returns the old count and the next one tries again.
            outboxPending_ = int(repo_->outboxCount());
            outboxPendingStale_ = false;
        } catch (const std::exception& error) {
            services_.console->error(QStringLiteral("reload"), QString::fromUtf8(error.what()));
        }
    }
    return outboxPending_;
}
void AppStore::setLastPulledSeq(qint64 seq) { assign(this, lastPulledSeq_, seq, &AppStore::lastPulledSeqChanged); }

// ---- Filters -------------------------------------------------------------------------------------

void AppStore::setActiveFilter(PillFilter filter) {
    if (filter == listState_.activeFilter) return;
    changingDerived([&] {
        listState_.activeFilter = filter;
        emit activeFilterChanged();
    });
}

void AppStore::setActiveGoalId(const std::optional<std::string>& id) {
    if (id == listState_.activeGoalId) return;
    // The open goal is part of the parse context as well as of the derived values, so both are
    // dealt with.
    parseContext_.reset();
    changingDerived([&] {
        listState_.activeGoalId = id;
        emit activeGoalIdChanged();
    });
}

void AppStore::setGoalSubFilter(GoalSubFilter filter) {
    if (filter == listState_.goalSubFilter) return;
    // No derived value reads the sub-filter, so a plain signal is enough.
    listState_.goalSubFilter = filter;
    emit goalSubFilterChanged();
}

void AppStore::setSearchQuery(const QString& query) {
    std::string text = query.toStdString();
    if (text == listState_.searchQuery) return;
    changingDerived([&] {
        listState_.searchQuery = std::move(text);
        emit searchQueryChanged();
    });
}

QString AppStore::activeFilterText() const { return enumText(listState_.activeFilter); }
QVariant AppStore::activeGoalIdValue() const { return toVariant(listState_.activeGoalId); }
void AppStore::setActiveGoalIdValue(const QVariant& id) { setActiveGoalId(toOptionalStd(id)); }
QString AppStore::goalSubFilterText() const { return enumText(listState_.goalSubFilter); }
void AppStore::setGoalSubFilterText(const QString& filter) {
    // A text that matches no sub-filter is ignored and the present one stays.
    if (const auto value = enumFromText<GoalSubFilter>(filter)) setGoalSubFilter(*value);
}

// ---- Sync status ---------------------------------------------------------------------------------

void AppStore::setSyncStatusText(const QString& text) {
    assign(this, syncStatusText_, text, &AppStore::syncStatusTextChanged);
}
void AppStore::setIsSyncing(bool syncing) { assign(this, isSyncing_, syncing, &AppStore::isSyncingChanged); }
void AppStore::setLastSyncOK(bool ok) { assign(this, lastSyncOK_, ok, &AppStore::lastSyncOKChanged); }

// ---- Toast and hand-overs ------------------------------------------------------------------------

void AppStore::setToast(const std::optional<ToastBannerState>& toast) {
    assign(this, toast_, toast, &AppStore::toastChanged);
}
void AppStore::setIncomingSharedFile(const std::optional<IncomingSharedFile>& file) {
    assign(this, incomingSharedFile_, file, &AppStore::incomingSharedFileChanged);
}
void AppStore::setIncomingContactsImport(const std::optional<IncomingContactsImport>& contacts) {
    // Its contacts stored or turned down with Cancel: the share helper's hand-over is done with
    // (any other close puts it aside). One that another import merely replaced stays taken and
    // comes again at the next check.
    const bool settles = !contacts && incomingContactsImport_ && incomingContactsImport_->fromShareHelper;
    // settles had to be worked out first: after this line the old import, and with it the note of
    // where it came from, is gone.
    assign(this, incomingContactsImport_, contacts, &AppStore::incomingContactsImportChanged);
    if (settles && services_.handoverReader) services_.handoverReader->settle();
}
void AppStore::putIncomingContactsImportAside() {
    // Clears the import without calling settle(), so a hand-over from the share helper is not
    // reported as done.
    assign(this, incomingContactsImport_, std::optional<IncomingContactsImport>{},
           &AppStore::incomingContactsImportChanged);
}

// No toast gives an invalid variant, which QML sees as undefined.
QVariant AppStore::toastValue() const { return toast_ ? QVariant::fromValue(*toast_) : QVariant(); }
QVariant AppStore::incomingSharedFileValue() const {
    return incomingSharedFile_ ? QVariant::fromValue(*incomingSharedFile_) : QVariant();
}
QVariant AppStore::incomingContactsImportValue() const {
    return incomingContactsImport_ ? QVariant::fromValue(*incomingContactsImport_) : QVariant();
}
QVariant AppStore::activeGoalValue() const {
    const Goal* goal = activeGoal();
    return goal ? QVariant(toVariantMap(*goal)) : QVariant();
}

// ---- Settings ------------------------------------------------------------------------------------

bool AppStore::settingsWritten(const StoreSettings::Failure& failure) {
    // An empty failure means the write went through; one with a text is passed on to listeners,
    // the settings screen among them.
    if (failure) emit settingsWriteFailed(*failure);
    return !failure;
}

void AppStore::setUserName(const QString& name) {
    // The settings written at once share this pattern: remember the old value, show the new one,
    // write it, and put the old one back if the write failed. The old value must be copied first,
    // because assign overwrites it.
    const QString stored = userName_;
    assign(this, userName_, name, &AppStore::userNameChanged);
    if (!settingsWritten(settings_.writeUserName(name)))
        assign(this, userName_, stored, &AppStore::userNameChanged);
}

void AppStore::setSyncMode(const QString& mode) {
    const QString stored = syncMode_;
    // The mode decides whether sync is configured, so the change and its undoing both go through
    // changingDerived.
    changingDerived([&] { assign(this, syncMode_, mode, &AppStore::syncModeChanged); });
    if (!settingsWritten(settings_.writeSyncMode(mode)))
        changingDerived([&] { assign(this, syncMode_, stored, &AppStore::syncModeChanged); });
    // Tests the member, not the argument: if the switch from "client" to "local" could not be
    // stored, the mode is "client" again and the last sync result stays.
    if (syncMode_ != QLatin1String("client")) setLastSyncOK(false);
}

void AppStore::setHostURL(const QString& url) {
    const QString stored = hostURL_;
    changingDerived([&] { assign(this, hostURL_, url, &AppStore::hostURLChanged); });
    if (!settingsWritten(settings_.writeHostURL(url)))
        changingDerived([&] { assign(this, hostURL_, stored, &AppStore::hostURLChanged); });
    // Like the mode above, this looks at the value that remained after a possible undo. The view
    // points into a temporary string, so it has to be used within this one expression.
    if (text::trimmedView(hostURL_.toStdString()).empty()) setLastSyncOK(false);
}

void AppStore::setApiKey(const QString& key) {
    assign(this, apiKey_, key, &AppStore::apiKeyChanged);
    // Shared because the callback must be copyable to be stored as a std::function, while a
    // QPromise can only be moved.
    auto written = std::make_shared<QPromise<void>>();
    written->start();
    // Set before the write begins: the answer may come during writeApiKey itself, and
    // apiKeyWrite() must already belong to this write.
    apiKeyWrite_ = written->future();
    settings_.writeApiKey(
        key, [store = QPointer<AppStore>(this), key, written](const StoreSettings::Failure& failure) {
            if (store) {
                // With "a" stored, a failed write of "b" brings "a" back. If the key was changed
                // to "c" in the meantime, "c" is left alone, since its own write decides about it.
                if (store->settingsWritten(failure))
                    store->storedApiKey_ = key;
                else if (store->apiKey_ == key)
                    // A key not stored is not kept: Settings, opened again, shows the one that is.
                    assign(store.data(), store->apiKey_, store->storedApiKey_, &AppStore::apiKeyChanged);
            }
            // Finished on failure too, and even when the store is gone, so nobody waits for ever.
            // It comes after settingsWritten so that a Save waiting on it finds the failure
            // already noted.
            written->finish();
        });
}

void AppStore::setContactsFolder(const QString& folder) {
    const QString stored = contactsFolder_;
    assign(this, contactsFolder_, folder, &AppStore::contactsFolderChanged);
    if (!settingsWritten(settings_.writeContactsFolder(folder)))
        assign(this, contactsFolder_, stored, &AppStore::contactsFolderChanged);
}

void AppStore::setPlaceSearchURL(const QString& url) {
    const QString stored = placeSearchURL_;
    assign(this, placeSearchURL_, url, &AppStore::placeSearchURLChanged);
    if (!settingsWritten(settings_.writePlaceSearchURL(url)))
        assign(this, placeSearchURL_, stored, &AppStore::placeSearchURLChanged);
}

// ---- Lists and filters ---------------------------------------------------------------------------

void AppStore::reloadAll() {
    // An exception ends at the log, and reloaded() is sent all the same. Its listeners, the draft
    // restore among them, cannot take it as proof that the lists were read.
    try {
        ListLoader::reload(*this);
    } catch (const std::exception& error) {
        services_.console->error(QStringLiteral("reload"), QString::fromUtf8(error.what()));
    }
    emit reloaded();
}

void AppStore::reloadItem(const std::string& itemId) {
    bool refreshed = false;
    try {
        refreshed = ListLoader::reloadItem(*this, itemId);
    } catch (const std::exception&) {
        // The full reload below reads everything again and reports a failure that remains.
    }
    // Whether the single-item reload declined or threw, the full one takes over. It sends
    // reloaded() itself, hence the return before the signal below.
    if (!refreshed) return reloadAll();
    emit reloaded();
}


const std::vector<Item>& AppStore::carryoverTasks() {
    refreshCarryoverTasks();
    return carryoverTasks_;
}

ItemListModel* AppStore::carryoverTasksModel() {
    refreshCarryoverTasks();
    return &carryoverTasksModel_;
}

bool AppStore::carryoverTasksWatched() const {
    return isSignalConnected(QMetaMethod::fromSignal(&AppStore::carryoverTasksChanged));
}

void AppStore::refreshCarryoverTasks() {
    if (!carryoverTasksStale_) return;
    // Cleared before the read, so a call that comes back in while the model updates does not read
    // again. Unlike outboxPending(), a failed read is not repeated until the list is marked stale
    // once more.
    carryoverTasksStale_ = false;
    try {
        carryoverTasks_ = repo_->getCarryoverTasks(std::nullopt);
        carryoverTasksModel_.setItems(carryoverTasks_);
    } catch (const std::exception& error) {
        services_.console->error(QStringLiteral("reload"), QString::fromUtf8(error.what()));
    }
}

std::vector<Item> AppStore::searchRecent(const QString& query, const QString& kindFilter, std::size_t limit) {
    return ListLoader::searchRecent(*this, query, kindFilter, limit);
}

QVariantList AppStore::searchRecentItems(const QString& query, const QString& kindFilter) {
    return toVariantList(searchRecent(query, kindFilter));
}

void AppStore::selectFilter(PillFilter filter) {
    // The goal, filter and search are set first and the lists read once at the end, for the final
    // state; a reload between them would show a mixture.
    setActiveGoalId(std::nullopt);
    setActiveFilter(filter);
    setSearchQuery(QString());
    reloadAll();
}

void AppStore::selectFilter(const QString& filter) {
    // A text that names no filter does nothing at all: goal, search and lists stay as they are.
    if (const auto value = enumFromText<PillFilter>(filter)) selectFilter(*value);
}

void AppStore::selectGoal(const QString& goalId) {
    // Opens the goal with all its items and no search. The active filter is left alone, so it is
    // still there when the goal is closed.
    setActiveGoalId(goalId.toStdString());
    setGoalSubFilter(GoalSubFilter::all);
    setSearchQuery(QString());
    reloadAll();
}

// ---- Toasts --------------------------------------------------------------------------------------

void AppStore::showToast(const QString& message, const QVariant& undoItemId, bool wasDelete,
                         const QVariant& previousStatus) {
    std::optional<ItemStatus> status;
    // A missing or unknown status text both end up as no previous status.
    if (const auto text = toOptionalQString(previousStatus)) status = enumFromText<ItemStatus>(*text);
    showToast(message, toOptionalQString(undoItemId), wasDelete, status);
}

void AppStore::showToast(const QString& message, const std::optional<QString>& undoItemId, bool wasDelete,
                         std::optional<ItemStatus> previousStatus) {
    toasts_->show(ToastBannerState{.message = message,
                                   .undoItemId = undoItemId,
                                   .undoWasDelete = wasDelete,
                                   .undoPreviousStatus = previousStatus});
}

void AppStore::dismissToast() { toasts_->dismiss(); }

// ---- Sync and health -----------------------------------------------------------------------------

void AppStore::scheduleDebouncedSync() { sync_->scheduleDebouncedSync(); }
QFuture<SyncResult> AppStore::syncNow(bool manual) { return sync_->syncNow(manual); }
void AppStore::startHealthMonitor() { sync_->startHealthMonitor(); }
void AppStore::stopHealthMonitor() { sync_->stopHealthMonitor(); }

QFuture<HealthCheckResult> AppStore::testConnection(const QVariant& url, const QVariant& key) {
    return sync_->testConnection(toOptionalQString(url), toOptionalQString(key));
}

// ---- Attachments ---------------------------------------------------------------------------------

std::optional<Attachment> AppStore::addAttachment(const QString& itemId, const QString& fileName,
                                                  const QByteArray& data, const QString& mimeType) {
    // The helper is made for this one call and gone after it, so anything that must last belongs
    // in the store. The other attachment and hand-over methods work the same way.
    return AttachmentActions(*this).addAttachment(itemId, fileName, data, mimeType);
}

std::optional<Attachment> AppStore::importAttachment(const QString& itemId, const QUrl& fileUrl) {
    return AttachmentActions(*this).importAttachment(itemId, fileUrl);
}

std::optional<Attachment> AppStore::createBlankFileAttachment(const QString& itemId, const QString& fileName) {
    return AttachmentActions(*this).createBlankFileAttachment(itemId, fileName);
}

QFuture<std::optional<QString>> AppStore::fetchAttachmentForPreview(const Attachment& attachment) {
    return AttachmentActions(*this).fetchAttachmentForPreview(attachment);
}

void AppStore::checkAttachmentModifiedAfterPreview(const Attachment& attachment) {
    AttachmentActions(*this).checkAttachmentModifiedAfterPreview(attachment);
}

void AppStore::deleteAttachment(const QString& attachmentId) { AttachmentActions(*this).deleteAttachment(attachmentId); }

// ---- Incoming contacts and files -----------------------------------------------------------------

void AppStore::checkSharedContactsFromExtension() { IncomingHandover(*this).checkSharedContactsFromExtension(); }

void AppStore::handleIncomingURL(const QUrl& url) { IncomingHandover(*this).handleIncomingURL(url); }

std::optional<QList<AppleContactCandidate>> AppStore::parseContactsFile(const QUrl& url) {
    return IncomingHandover(*this).parseContactsFile(url);
}

std::optional<Item> AppStore::attachIncomingFile(const IncomingSharedFile& file, const Item& item) {
    return IncomingHandover(*this).attachIncomingFile(file, item);
}

std::optional<Item> AppStore::createItemWithIncomingFile(const IncomingSharedFile& file, const QString& title,
                                                         ItemKind kind) {
    return IncomingHandover(*this).createItemWithIncomingFile(file, title, kind);
}

// ---- Editor drafts -------------------------------------------------------------------------------

TextKeeping AppStore::keepEditorDraft(const EditorDraft& draft) {
    // Its older text may be the only copy of something the stored item lacks: the editor's text is
    // shown as kept nowhere instead, until storage takes the older one.
    if (std::any_of(waitingDrafts_.begin(), waitingDrafts_.end(),
                    [&](const EditorDraft& d) { return d.aside && d.itemId == draft.itemId; }))
        return TextKeeping::nowhere;
    // Written from the next start on: until then the editor that kept it, still open, owns it.
    return drafts_.keep(draft);
}

void AppStore::dropEditorDraft(const std::string& itemId) {
    // Dropped from memory as well as from the draft files: with only the file gone, the next
    // reload would still try to store the waiting copy.
    std::erase_if(waitingDrafts_, [&](const EditorDraft& d) { return d.itemId == itemId; });
    drafts_.remove(itemId);
}

std::optional<EditorDraft> AppStore::takeEditorDraft(const std::string& itemId) {
    // Drafts set aside are passed over; they stay here for restoreEditorDrafts. The taken draft's
    // file is not removed, so its text is still there after a crash until dropEditorDraft is
    // called.
    const auto found = std::find_if(waitingDrafts_.begin(), waitingDrafts_.end(),
                                    [&](const EditorDraft& d) { return !d.aside && d.itemId == itemId; });
    if (found == waitingDrafts_.end()) return std::nullopt;
    // Moved out before the erase, which makes the iterator invalid.
    EditorDraft draft = std::move(*found);
    waitingDrafts_.erase(found);
    return draft;
}

bool AppStore::composerLineFiled(const EditorDraft& draft) const {
    try {
        // The recorded item id is the sure sign that the line was filed. Only for a draft set
        // aside is a live item with the same trimmed text accepted too; an ordinary draft that
        // merely reads like an existing item is offered again.
        if (!draft.madeItemId.empty() && repo_->getItem(draft.madeItemId)) return true;
        return draft.aside &&
               repo_
                   ->findLiveItemWithText(std::nullopt, text::trimWhitespaceAndNewlines(draft.title),
                                          std::nullopt)
                   .has_value();
    } catch (const std::exception&) {
        return false; // offered again rather than lost
    }
}

void AppStore::restoreEditorDrafts() {
    // Each write reloads, and a reload comes back here.
    if (restoringDrafts_ || waitingDrafts_.empty()) return;
    // Raised before anything is stored: restoring a draft sends reloaded(), which calls this
    // method again, and the nested call has to return at once.
    restoringDrafts_ = true;
    // The loop works on a list of its own while those still unstored go back into waitingDrafts_.
    // Of three drafts with one stored, two are waiting afterwards.
    std::vector<EditorDraft> waiting = std::exchange(waitingDrafts_, {});
    // Progress reported in the middle of a restore goes straight to the draft files, so a start
    // that breaks off does not lose it.
    const auto keepProgress = [this](const EditorDraft& progressed) { drafts_.keep(progressed); };
    // A draft set aside goes back to being an ordinary one where that is what it is: a line not
    // filed, a text over the version it was typed on.
    const auto putBack = [this](EditorDraft& draft) {
        // The exchange reads and clears the mark in one step: an ordinary draft returns here, and
        // one set aside is put back a single time.
        if (!std::exchange(draft.aside, false)) return;
        drafts_.putBack(draft.itemId);
    };
    for (EditorDraft& draft : waiting) {
        // The composer's line belongs to no stored item, so it never goes through the item restore
        // below. It is either known to be filed or waits for the composer.
        if (draft.itemId == EditorDraft::composerLineId) {
            // Filed by a start that ended before it removed the draft: never offered again.
            if (composerLineFiled(draft)) {
                drafts_.remove(draft.itemId);
                continue;
            }
            putBack(draft);
            waitingDrafts_.push_back(std::move(draft)); // the composer takes it back
            continue;
        }
        // All of it or none of it is stored: a draft still waiting has kept nothing yet.
        if (itemActions_->restoreEditorDraft(draft, keepProgress)) {
            // The file goes only after the item is stored; the other way round, a crash between
            // the two would lose the text.
            drafts_.remove(draft.itemId);
            continue;
        }
        // Once put back, the draft is an ordinary one that takeEditorDraft can hand to an editor.
        // Either way it goes on waiting, and the next reload tries to store it again.
        if (draft.aside && itemActions_->restsOnStoredVersion(draft)) putBack(draft);
        waitingDrafts_.push_back(std::move(draft));
    }
    restoringDrafts_ = false;
}

// ---- Life ----------------------------------------------------------------------------------------

void AppStore::shutdown() {
    // Timers stop first, so none of them starts another run while the pool is being emptied. The
    // wait below blocks the calling thread.
    sync_->stopTimers();
    // Bounded by the sync client's time-outs.
    workers_.waitForDone();
}

} // namespace quillet::app
