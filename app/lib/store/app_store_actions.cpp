// The store's faces of the item, goal and people actions and of the address book.

#include "platform/vcard_folder_contacts_source.h"
#include "store/app_store.h"
#include "store/conversions.h"

#include <QPointer>

namespace quillet::app {

namespace {

// Scans linearly and returns a pointer into the vector itself, so the result holds only until that
// vector is changed or reloaded. Null means the id is absent; if an id occurs twice, the first
// record wins.
template <typename Record> const Record* findById(const std::vector<Record>& records, const std::string& id) {
    for (const Record& r : records)
        if (r.id == id) return &r;
    return nullptr;
}

} // namespace

// Builds both action objects around one shared set of callbacks into this store. It must run after
// repo_ is set, because the context takes the raw pointer, and before any action method below,
// because those use itemActions_ and goalPeopleActions_ without a null check.
void AppStore::wireActions() {
    // A contacts source that is already present is kept. The default is written into services_
    // itself, ahead of the context below being filled from services_.
    if (!services_.contactsSource)
        services_.contactsSource = std::make_shared<VCardFolderContactsSource>(services_.console);
    // The source is shared and may outlive the store, hence the QPointer: once the store is gone,
    // the prompt answers with a finished future holding false instead of touching a dead object.
    services_.contactsSource->setAccessPrompt([store = QPointer<AppStore>(this)](const QString& folder) {
        if (!store) return QtFuture::makeReadyFuture(false);
        return store->contactsAccess_.ask(folder,
                                          [&](const QString& f) { emit store->contactsAccessRequested(f); });
    });

    ActionContext context{
        .repo = repo_.get(),
        .services = services_,
        .reloadAll = [this] { reloadAll(); },
        .reloadItem = [this](const std::string& itemId) { reloadItem(itemId); },
        .scheduleDebouncedSync = [this] { scheduleDebouncedSync(); },
        .showToast =
            [this](const QString& message, const std::optional<QString>& undoItemId, bool wasDelete,
                   std::optional<ItemStatus> previousStatus) {
                showToast(message, undoItemId, wasDelete, previousStatus);
            },
        .currentToast = [this] { return toast_; },
        .dismissToast = [this] { dismissToast(); },
        .carryoverTasks = [this] { return carryoverTasks(); },
        .isSyncConfigured = [this] { return isSyncConfigured(); },
        .syncNow = [this] { return QFuture<void>(syncNow(false)); },
        .activeGoalId = [this] { return listState_.activeGoalId; },
        .leaveGoal =
            [this] {
                setActiveGoalId(std::nullopt);
                setActiveFilter(PillFilter::today);
            },
    };
    // The first object gets a copy of the context because the second one takes it by move;
    // swapping the two lines without moving std::move along would hand over an emptied context.
    itemActions_ = std::make_unique<ItemActions>(context);
    goalPeopleActions_ = std::make_unique<GoalPeopleActions>(std::move(context));
}

// Looks through the loaded lists in the order items, carryover, recent, and returns a copy, so the
// caller's item stays valid even if an action reloads those lists.
std::optional<Item> AppStore::knownItem(const QString& itemId) const {
    const std::string id = toStd(itemId);
    for (const auto* list : {&items_, &carryoverTasks_, &recentItems_})
        if (const Item* item = findById(*list, id)) return *item;
    // The repository is asked only when no loaded list has the id. A throw counts as an unknown
    // item, which turns the calling action into a silent no-op.
    try {
        return repo_->getItem(id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- Item actions --------------------------------------------------------------------------------

void AppStore::toggleDone(const QString& itemId) {
    if (const auto item = knownItem(itemId)) itemActions_->toggleDone(*item);
}
void AppStore::toggleWaiting(const QString& itemId) {
    if (const auto item = knownItem(itemId)) itemActions_->toggleWaiting(*item);
}
void AppStore::toggleKind(const QString& itemId) {
    if (const auto item = knownItem(itemId)) itemActions_->toggleKind(*item);
}
void AppStore::bringItemToToday(const QString& itemId) {
    if (const auto item = knownItem(itemId)) itemActions_->bringItemToToday(*item);
}
void AppStore::archiveItem(const QString& itemId) {
    if (const auto item = knownItem(itemId)) itemActions_->archiveItem(*item);
}
void AppStore::copyItemText(const QString& itemId) {
    if (const auto item = knownItem(itemId)) itemActions_->copyItemText(*item);
}
void AppStore::deleteItem(const QString& itemId) {
    if (const auto item = knownItem(itemId)) itemActions_->deleteItem(*item);
}

// Hands on the bare id without going through knownItem, so an unknown id reaches the action here
// instead of being dropped first.
void AppStore::setItemDate(const QString& itemId, const QVariant& isoDate) {
    itemActions_->setItemDate(toStd(itemId), toOptionalStd(isoDate));
}

// ---- Goal and people actions ---------------------------------------------------------------------

bool AppStore::createGoal(const QString& title, const QStringList& keywords, const QVariant& paletteIdx) {
    std::optional<std::int64_t> index;
    // Both an invalid and a null variant leave the index unset. Without this test toLongLong would
    // turn them into 0, which is indistinguishable from a chosen index 0.
    if (paletteIdx.isValid() && !paletteIdx.isNull()) index = paletteIdx.toLongLong();
    return goalPeopleActions_->createGoal(title, keywords, index).has_value();
}

bool AppStore::updateGoal(const QString& goalId, const QString& title, const QStringList& keywords,
                          int paletteIdx) {
    return goalPeopleActions_->updateGoal(goalId, title, keywords, paletteIdx).has_value();
}

void AppStore::deleteGoal(const QString& goalId) {
    // Only the loaded goals are searched, with no repository fallback as in knownItem; an id that
    // is not among them is ignored.
    if (const Goal* goal = findById(goals_, toStd(goalId))) goalPeopleActions_->deleteGoal(*goal);
}

void AppStore::deletePerson(const QString& personId) {
    if (const Person* person = findById(people_, toStd(personId))) goalPeopleActions_->deletePerson(*person);
}

} // namespace quillet::app
