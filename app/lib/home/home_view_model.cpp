/*
 * Holds the home screen's presentation state and works out its strips, texts and menus from the
 * store at each read. setStore() is the hub: it rewires the store's signals, folds most of them
 * into viewChanged and builds a composer bound to that store. Choices made in the drawer wait in
 * pendingAfterDrawer_ until drawerDismissed() carries them out, so two presentations do not
 * overlap. Composer focus and the contacts cache are kept here as well as in the composer, so they
 * outlive a change of store. Without a store the getters fall back to plain defaults.
 */
#include "home/home_view_model.h"

#include "store/app_store.h"
#include "store/assign.h"
#include "store/conversions.h"
#include "theme/theme.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <quillet/canvas_formatter.h>
#include <quillet/text.h>

namespace quillet::app {

namespace {

// The item editor opens this long after the incoming-file sheet, so the sheet is gone first.
constexpr int incomingFileOpenDelayMs = 250;

} // namespace

HomeViewModel::HomeViewModel(QObject* parent) : QObject(parent) {
    connect(&preview_, &AttachmentPreviewModel::quickPreviewURLChanged, this, &HomeViewModel::quickPreviewURLChanged);
}

HomeViewModel::~HomeViewModel() = default;

void HomeViewModel::setStore(AppStore* store) {
    // Setting the same store again must not go further, or the composer would be rebuilt and the
    // typed line in it lost.
    if (store_ == store) return;
    // Cuts every connection from the old store to this object; otherwise it would go on raising
    // viewChanged for a store no longer shown.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    preview_.setStore(store);
    if (store_) {
        // Every store signal a rule reads; the rules are cheap, so one signal serves them all.
        for (auto signal : {&AppStore::itemsChanged, &AppStore::carryoverCountChanged,
                            &AppStore::hideCarryoverBannerChanged, &AppStore::doneTodayCountChanged,
                            &AppStore::activeFilterChanged, &AppStore::activeGoalIdChanged,
                            &AppStore::goalSubFilterChanged, &AppStore::searchQueryChanged,
                            &AppStore::isSyncingChanged, &AppStore::lastSyncOKChanged, &AppStore::userNameChanged,
                            &AppStore::isSyncConfiguredChanged, &AppStore::activeGoalChanged,
                            &AppStore::incomingContactsImportChanged})
            connect(store_, signal, this, &HomeViewModel::viewChanged);
        connect(store_, &AppStore::goalsChanged, this, &HomeViewModel::goalMenuEntriesChanged);
        // This signal is also in the list above: the open goal changes the view's rules and,
        // separately, which menu entry gets the "target" symbol.
        connect(store_, &AppStore::activeGoalIdChanged, this, &HomeViewModel::goalMenuEntriesChanged);
        // The last Note/Task choice carries over to a new store's composer.
        const ItemKind kind = kindToggle();
        // The composer holds its store by reference and cannot be pointed at another, so each
        // store gets a new one. The kind has to be read before this line replaces the old
        // composer.
        composer_ = std::make_unique<ComposerModel>(*store_);
        composer_->setAppleContactsCache(appleContactsCache_);
        composer_->setKindToggle(kind);
        composer_->setComposerFocused(composerFocused_);
        // Connected after the values are handed over, so that seeding the focus does not call back
        // into this object. From here on a focus change inside the composer is mirrored in
        // composerFocused_.
        connect(composer_.get(), &ComposerModel::composerFocusedChanged, this,
                [this] { setComposerFocused(composer_->composerFocused()); });
    } else {
        composer_.reset();
    }
    // Announced last, when the composer is already in place or gone, so that whoever reacts to
    // these signals reads the new state.
    emit storeChanged();
    emit viewChanged();
    emit goalMenuEntriesChanged();
}

// ---- Presentation state --------------------------------------------------------------------------

void HomeViewModel::setDrawerMode(std::optional<DrawerPresentationMode> mode) {
    assign(this, drawerMode_, mode, &HomeViewModel::drawerModeChanged);
}

void HomeViewModel::setDrawerPresented(bool presented) {
    // Only closing has an effect. Opening needs a mode, which openDrawer() and openSearch()
    // choose, so true is ignored. A pending drawer action is left alone here, since
    // drawerDismissed() still has to run it.
    if (!presented) setDrawerMode(std::nullopt);
}

void HomeViewModel::setShowPeople(bool show) { assign(this, showPeople_, show, &HomeViewModel::showPeopleChanged); }
void HomeViewModel::setShowSettings(bool show) {
    assign(this, showSettings_, show, &HomeViewModel::showSettingsChanged);
}
void HomeViewModel::setShowNewGoalSheet(bool show) {
    assign(this, showNewGoalSheet_, show, &HomeViewModel::showNewGoalSheetChanged);
}
void HomeViewModel::setSelectedItem(const std::optional<Item>& item) {
    assign(this, selectedItem_, item, &HomeViewModel::selectedItemChanged);
}
void HomeViewModel::setEditingPerson(const std::optional<Person>& person) {
    assign(this, editingPerson_, person, &HomeViewModel::editingPersonChanged);
}

QVariant HomeViewModel::selectedItemValue() const {
    // With nothing selected this is an invalid QVariant, which QML sees as undefined, and not an
    // empty map.
    return selectedItem_ ? QVariant(toVariantMap(*selectedItem_)) : QVariant();
}
QVariant HomeViewModel::editingPersonValue() const {
    return editingPerson_ ? QVariant(toVariantMap(*editingPerson_)) : QVariant();
}

// ---- Composer state ------------------------------------------------------------------------------

void HomeViewModel::setAppleContactsCache(const QList<AppleContactCandidate>& contacts) {
    assign(this, appleContactsCache_, contacts, &HomeViewModel::appleContactsCacheChanged);
    // The copy kept here is what setStore() gives to the next composer, so contacts loaded before
    // a store change need no second fetch.
    if (composer_) composer_->setAppleContactsCache(contacts);
}
QVariantList HomeViewModel::appleContactsCacheValue() const {
    QVariantList out;
    out.reserve(appleContactsCache_.size());
    for (const auto& contact : appleContactsCache_) out << QVariant::fromValue(contact);
    return out;
}
void HomeViewModel::setComposerFocused(bool focused) {
    assign(this, composerFocused_, focused, &HomeViewModel::composerFocusedChanged);
    // The composer's change signal leads back into this setter. That exchange ends only while an
    // unchanged value raises no further signal, so keep that true when changing either side.
    if (composer_) composer_->setComposerFocused(focused);
}

// ---- Derived lists -------------------------------------------------------------------------------

std::vector<Item> HomeViewModel::taskItems() const {
    // Collects copies in the store's order, so the result stays valid when the store reloads its
    // items. Only the items the store holds at this moment are looked at.
    std::vector<Item> out;
    if (!store_) return out;
    for (const Item& item : store_->items())
        if (item.kind == ItemKind::task) out.push_back(item);
    return out;
}

std::vector<Item> HomeViewModel::noteItems() const {
    std::vector<Item> out;
    if (!store_) return out;
    for (const Item& item : store_->items())
        if (item.kind == ItemKind::note) out.push_back(item);
    return out;
}

// ---- Rules ---------------------------------------------------------------------------------------

QString HomeViewModel::rawSearchQuery() const { return store_ ? store_->searchQuery() : QString(); }

// Filter today, no goal id, and a query that is empty as stored (blanks count as a query).
bool HomeViewModel::isPlainToday() const {
    return store_ && store_->activeFilter() == PillFilter::today && !store_->activeGoalId() &&
           store_->searchQuery().isEmpty();
}

bool HomeViewModel::showGoalSubFilterBar() const { return store_ && store_->activeGoal(); }

bool HomeViewModel::showSearchStrip() const {
    // Spaces and tabs only: a query of newlines still shows the strip.
    return !text::trimWhitespace(rawSearchQuery().toStdString()).empty();
}

QString HomeViewModel::searchStripText() const {
    const qsizetype found = store_ ? qsizetype(store_->items().size()) : 0;
    return QStringLiteral("\"%1\" · %2 found").arg(rawSearchQuery()).arg(found);
}

bool HomeViewModel::showCarryoverStrip() const {
    // store_ is used here without a test of its own because isPlainToday() is already false when
    // there is no store; it has to stay the first operand.
    return isPlainToday() && store_->carryoverCount() > 0 && !store_->hideCarryoverBanner();
}

QString HomeViewModel::carryoverText() const {
    const qsizetype count = store_ ? qsizetype(store_->carryoverCount()) : 0;
    return QStringLiteral("%1 from yesterday").arg(count);
}

// A missing store counts as empty too, though emptyMessage() then has no text to give.
bool HomeViewModel::showEmptyState() const { return !store_ || store_->items().empty(); }

bool HomeViewModel::showWelcome() const { return isPlainToday(); }

QString HomeViewModel::welcomeText() const {
    return QStringLiteral("What's next, %1?").arg(store_ ? store_->userName() : QString());
}

QString HomeViewModel::emptyMessage() const {
    if (!store_) return {};
    // The order sets which reason is named: a search inside an open goal reports the search, and
    // an open goal hides the filter's own message. The query is tested as stored, so a single
    // blank already counts as a search here, although showSearchStrip() trims it away.
    if (!store_->searchQuery().isEmpty()) return QStringLiteral("No results for \"%1\"").arg(store_->searchQuery());
    if (const Goal* goal = store_->activeGoal()) return QStringLiteral("No items in ") + qs(goal->title);
    // There is no default case: the filters without a message of their own are listed, which lets
    // a compiler warn when a new filter is added and not handled.
    switch (store_->activeFilter()) {
    case PillFilter::note: return QStringLiteral("No notes yet");
    case PillFilter::waiting: return QStringLiteral("Nothing waiting");
    case PillFilter::done: return QStringLiteral("No completed tasks");
    case PillFilter::archived: return QStringLiteral("Archive is empty");
    case PillFilter::today:
    case PillFilter::all:
    case PillFilter::task: break;
    }
    return QStringLiteral("No items yet");
}

bool HomeViewModel::syncDotAccent() const { return store_ && store_->isSyncConfigured() && store_->lastSyncOK(); }

QColor HomeViewModel::syncDotColor() const { return syncDotAccent() ? themePalette().qlAccent : QColor(Qt::white); }

QString HomeViewModel::profileHeader() const {
    if (!store_) return {};
    return QStringLiteral("%1 · %2 done").arg(store_->userName()).arg(store_->doneTodayCount());
}

QString HomeViewModel::syncMenuTitle() const {
    return store_ && store_->isSyncing() ? QStringLiteral("Syncing...") : QStringLiteral("Sync Now");
}

QVariantList HomeViewModel::goalMenuEntries() const {
    QVariantList out;
    if (!store_) return out;
    const auto& open = store_->activeGoalId();
    for (const Goal& goal : store_->goals()) {
        // The id is compared only when a goal is open; with none open, each entry gets
        // "circle.fill".
        const bool isOpen = open && *open == goal.id;
        out << QVariantMap{{"id", qs(goal.id)},
                           {"title", qs(goal.title)},
                           {"symbol", isOpen ? QStringLiteral("target") : QStringLiteral("circle.fill")}};
    }
    return out;
}

QVariantList HomeViewModel::subFilterEntries() const {
    // The table's order is the order of the entries.
    static const std::pair<GoalSubFilter, const char*> table[] = {{GoalSubFilter::all, "All"},
                                                                  {GoalSubFilter::task, "Tasks"},
                                                                  {GoalSubFilter::note, "Notes"},
                                                                  {GoalSubFilter::waiting, "Waiting"},
                                                                  {GoalSubFilter::done, "Done"}};
    QVariantList out;
    // The value is written with enumText() and comes back as text in tapSubFilter(), which reads
    // it with enumFromText(), so both have to know the same spellings. Without a store the entries
    // are still there, none of them selected.
    for (const auto& [value, label] : table)
        out << QVariantMap{{"value", enumText(value)},
                           {"label", QString::fromLatin1(label)},
                           {"selected", store_ && store_->goalSubFilter() == value}};
    return out;
}

// The number of goals so far, so with 3 goals the next one starts at index 3. It grows with the
// goals and is not wrapped to a palette's length here.
int HomeViewModel::defaultPaletteIdx() const { return store_ ? int(store_->goals().size()) : 0; }

bool HomeViewModel::importSheetLargeOnly() const {
    // Three candidates still give false; the fourth makes it true.
    return store_ && store_->incomingContactsImport() && store_->incomingContactsImport()->candidates.size() > 3;
}

// ---- Top bar -------------------------------------------------------------------------------------

void HomeViewModel::openDrawer() {
    setComposerFocused(false);
    setDrawerMode(DrawerPresentationMode::menu);
}

void HomeViewModel::openSearch() {
    setComposerFocused(false);
    setDrawerMode(DrawerPresentationMode::search);
}

void HomeViewModel::chooseToday() {
    if (store_) store_->selectFilter(PillFilter::today);
}

void HomeViewModel::chooseGoal(const QString& goalId) {
    if (store_) store_->selectGoal(goalId);
}

void HomeViewModel::chooseNewGoal() {
    setComposerFocused(false);
    setShowNewGoalSheet(true);
}

void HomeViewModel::chooseDone() {
    setComposerFocused(false);
    if (store_) store_->selectFilter(PillFilter::done);
}

void HomeViewModel::chooseSyncNow() {
    // Also during a run: the store's guard answers that request at once.
    if (store_) store_->syncNow(true);
}

void HomeViewModel::chooseSettings() {
    setComposerFocused(false);
    setShowSettings(true);
}

void HomeViewModel::tapSubFilter(const QString& subFilter) {
    if (!store_) return;
    // Text that names no sub-filter leaves the current one in place, but the reload below still
    // runs.
    if (const auto value = enumFromText<GoalSubFilter>(subFilter)) store_->setGoalSubFilter(*value);
    // Also when the pill was already selected.
    store_->reloadAll();
}

// ---- Strips, empty state, toast ------------------------------------------------------------------

void HomeViewModel::clearSearch() {
    if (!store_) return;
    // The query is emptied before the reload, so that the reload starts from the cleared search.
    store_->setSearchQuery(QString());
    store_->reloadAll();
}

void HomeViewModel::moveCarryover() {
    if (store_) store_->bringAllCarryoverToToday();
}

void HomeViewModel::parkCarryover() {
    if (store_) store_->parkAllCarryover();
}

void HomeViewModel::hideCarryover() {
    if (store_) store_->setHideCarryoverBanner(true);
}

void HomeViewModel::dismissKeyboard() { setComposerFocused(false); }

void HomeViewModel::startTaskCapture() {
    // The kind is set before the focus, so the composer already has the right kind when the focus
    // reaches it. Without a composer only the focus is remembered, and setStore() passes it to the
    // next one.
    if (composer_) composer_->selectKind(ItemKind::task);
    setComposerFocused(true);
}

void HomeViewModel::startNoteCapture() {
    if (composer_) composer_->selectKind(ItemKind::note);
    setComposerFocused(true);
}

void HomeViewModel::startGoalSetup() { chooseNewGoal(); }

void HomeViewModel::undoToast() {
    if (store_) store_->performUndo();
}

// ---- Drawer hand-over ----------------------------------------------------------------------------

void HomeViewModel::drawerSelectItem(const Item& item) {
    // Stored before the mode is cleared, because clearing it starts the closing that ends in
    // drawerDismissed(), which does nothing when no action is pending. A second choice made before
    // then replaces the first.
    pendingAfterDrawer_ = OpenItemAfterDrawer{item};
    setDrawerMode(std::nullopt);
}

void HomeViewModel::drawerSelectItemId(const QString& itemId) {
    if (!store_) return;
    // An id the store does not know leaves the drawer open with nothing pending.
    if (const auto item = store_->knownItem(itemId)) drawerSelectItem(*item);
}

void HomeViewModel::drawerOpenPeople() {
    pendingAfterDrawer_ = OpenPeopleAfterDrawer{};
    setDrawerMode(std::nullopt);
}

void HomeViewModel::drawerOpenSettings() {
    pendingAfterDrawer_ = OpenSettingsAfterDrawer{};
    setDrawerMode(std::nullopt);
}

void HomeViewModel::drawerDismissed() {
    // The drawer was closed without a choice, so nothing follows it.
    if (!pendingAfterDrawer_) return;
    const PendingDrawerAction action = std::move(*pendingAfterDrawer_);
    // Emptied before the action runs: the setters below raise signals, and a second dismissal
    // arriving meanwhile must not open the same thing again.
    pendingAfterDrawer_.reset();
    // The last branch takes whatever the first two do not, so a new kind of pending action needs a
    // branch of its own or it would open the settings.
    if (const auto* open = std::get_if<OpenItemAfterDrawer>(&action)) setSelectedItem(open->item);
    else if (std::holds_alternative<OpenPeopleAfterDrawer>(action)) setShowPeople(true);
    else setShowSettings(true);
}

// ---- Other presentations -------------------------------------------------------------------------

void HomeViewModel::openItemId(const QString& itemId) {
    if (!store_) return;
    const auto item = store_->knownItem(itemId);
    if (!item) return;
    // The keyboard leaves the composer before the editor opens.
    setComposerFocused(false);
    setSelectedItem(*item);
}

void HomeViewModel::closeCanvas() { setSelectedItem(std::nullopt); }

void HomeViewModel::editPersonId(const QString& personId) {
    if (!store_) return;
    // Ends at the first match and hands over a copy, so the editor does not depend on the store's
    // list staying as it is. An unknown id changes nothing.
    for (const Person& person : store_->people())
        if (qs(person.id) == personId) return setEditingPerson(person);
}

void HomeViewModel::editPerson(const QVariantMap& person) {
    if (!store_) return;
    const QString id = person.value(QStringLiteral("id")).toString();
    for (const Person& stored : store_->people())
        if (qs(stored.id) == id) return setEditingPerson(stored);
    // Keys missing from the map give empty strings. Designated initializers have to follow the
    // order in which Person declares its fields.
    Person fromLink{.id = toStd(id),
                    .name = toStd(person.value(QStringLiteral("name")).toString()),
                    .note = toStd(person.value(QStringLiteral("note")).toString()),
                    .phone = toStd(person.value(QStringLiteral("phone")).toString()),
                    .org = toStd(person.value(QStringLiteral("org")).toString())};
    for (const QString& alias : person.value(QStringLiteral("aliases")).toStringList())
        fromLink.aliases.push_back(toStd(alias));
    setEditingPerson(fromLink);
}

void HomeViewModel::closePersonEditor() { setEditingPerson(std::nullopt); }

void HomeViewModel::incomingFileDone(const std::optional<Item>& item) {
    if (!item || !store_) return;
    // The model can be destroyed during the delay, so the callback holds a guarded pointer and its
    // own copy of the item.
    QPointer<HomeViewModel> self(this);
    store_->services().scheduler->schedule(incomingFileOpenDelayMs, [self, item] {
        if (self) self->setSelectedItem(item);
    });
}

void HomeViewModel::incomingFileDoneWithId(const QString& itemId) {
    if (store_ && !itemId.isEmpty()) incomingFileDone(store_->knownItem(itemId));
}

void HomeViewModel::incomingFileSheetClosed(const QString& shownId) {
    // The id guards against a late close. If file A's sheet closes after file B has arrived, A's
    // id no longer matches and B stays for its own sheet.
    if (store_ && store_->incomingSharedFile() && store_->incomingSharedFile()->id == shownId)
        store_->setIncomingSharedFile(std::nullopt);
}

void HomeViewModel::contactsImportAnswered(const QString& shownId) {
    // An answer finishes the import and clears it. The sheet's own close, when it follows, then
    // finds no import with that id and leaves everything as it is.
    if (store_ && store_->incomingContactsImport() && store_->incomingContactsImport()->id == shownId)
        store_->setIncomingContactsImport(std::nullopt);
}

void HomeViewModel::contactsImportSheetClosed(const QString& shownId) {
    // Closed without an answer, the import is put aside and not cleared, which is the difference
    // from contactsImportAnswered(). The id check again spares an import that arrived in the
    // meantime.
    if (store_ && store_->incomingContactsImport() && store_->incomingContactsImport()->id == shownId)
        store_->putIncomingContactsImportAside();
}

void HomeViewModel::presentPreview(const QUrl& url, const std::optional<Attachment>& attachment) {
    preview_.present(url, attachment);
}

void HomeViewModel::presentPreviewFile(const QUrl& url) { presentPreview(url, std::nullopt); }

void HomeViewModel::presentAttachmentPreview(const QString& attachmentId, const QString& localPath) {
    // Without a path there is no file to show. The store is needed only to look up the
    // attachment's record, and a failed lookup leaves that record absent.
    if (localPath.isEmpty() || !store_) return;
    std::optional<Attachment> attachment;
    try {
        attachment = store_->repo().getAttachment(attachmentId.toStdString());
    } catch (const std::exception&) {
        // Shown all the same; only the check after closing needs the record.
    }
    presentPreview(QUrl::fromLocalFile(localPath), attachment);
}

void HomeViewModel::closePreview() { preview_.close(); }

bool HomeViewModel::openPreviewExternally() { return preview_.openPreviewExternally(); }

// ---- Contacts preload ----------------------------------------------------------------------------

void HomeViewModel::preloadContacts() {
    // The store's address book unless a test gave its own.
    ContactsAccess access = contactsAccess_;
    // Only isAuthorized decides whose access is used, so one given from outside has to bring
    // fetchAllContacts as well, or the check further down returns without loading. `access` is a
    // local copy, so the functions filled in here are made anew for the current store at each
    // call.
    if (!access.isAuthorized && store_) {
        // Held weakly because the functions may run after the store is gone; the permission check
        // then answers false and the fetch returns without calling `done`.
        QPointer<AppStore> store(store_);
        access.isAuthorized = [store] {
            return store && store->contactsSource().authorizationStatus() == ContactsAuthorization::authorized;
        };
        access.fetchAllContacts = [store](bool onlyWithPhone,
                                          std::function<void(QList<AppleContactCandidate>)> done) {
            if (!store) return;
            store->contactsSource().fetchAllContacts(onlyWithPhone).then(
                store.data(), [done = std::move(done)](const QList<AppleContactCandidate>& contacts) { done(contacts); });
        };
    }
    // Never asks: without permission the cache stays empty.
    if (!access.isAuthorized || !access.fetchAllContacts || !access.isAuthorized()) return;
    QPointer<HomeViewModel> self(this);
    // Asks for contacts with a phone number only. The answer may arrive after this model is
    // destroyed, hence the guard; otherwise it goes through the setter, which also fills the
    // composer's list.
    access.fetchAllContacts(true, [self](QList<AppleContactCandidate> contacts) {
        if (self) self->setAppleContactsCache(contacts);
    });
}

} // namespace quillet::app
