/*
 * Turns taps, menu choices and pulls on the home list into store calls or signals, and feeds the
 * store's items model to rows_, which orders it. Actions on people and attachments look the item
 * up by id when they run, so an id the store no longer knows ends them quietly; item actions pass
 * the id on to the store. Fetches and syncs end later through FutureWatch, whose callbacks answer
 * with a signal, a toast or the refreshing flag. Without a store the lookups find nothing and the
 * actions end early, except openItem, which only emits.
 */
#include "home/items_scroll_list_model.h"

#include "common/linked_person_resolver.h"
#include "common/person_menu.h"
#include "store/app_store.h"
#include "store/conversions.h"
#include "store/future_watch.h"


namespace quillet::app {

ItemsScrollListModel::ItemsScrollListModel(QObject* parent) : QObject(parent) {
    connect(&rows_, &TasksThenNotesModel::countsChanged, this, &ItemsScrollListModel::countsChanged);
}

void ItemsScrollListModel::setStore(AppStore* store) {
    if (store == store_) return;
    // The old store may live on after the switch; still connected, its filter and search changes
    // would go on announcing a caption here.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    rows_.setSource(store ? store->itemsModel() : nullptr);
    if (store) {
        connect(store, &AppStore::activeFilterChanged, this, &ItemsScrollListModel::notesCaptionChanged);
        connect(store, &AppStore::searchQueryChanged, this, &ItemsScrollListModel::notesCaptionChanged);
    }
    // Emitted once the rows and connections are in place, so a handler that reads back sees the
    // new store's state.
    emit storeChanged();
    emit countsChanged();
    emit notesCaptionChanged();
}

QString ItemsScrollListModel::notesCaption() const {
    if (store_ && store_->activeFilter() == PillFilter::today && store_->searchQuery().isEmpty())
        return QStringLiteral("Today's notes");
    return QStringLiteral("Notes");
}

const Item* ItemsScrollListModel::item(const QString& itemId) const {
    return store_ ? store_->itemsModel()->itemById(itemId) : nullptr;
}

std::optional<Person> ItemsScrollListModel::firstPerson(const QString& itemId) const {
    const Item* found = item(itemId);
    if (!found || found->people.empty()) return std::nullopt;
    // A found item implies a store, since item() returns null without one, so store_ can be
    // dereferenced here.
    return LinkedPersonResolver::resolveLinkedPerson(found->people.front(), *store_);
}

// The store check comes first, so without a store even "open" does nothing here, though openItem
// itself needs none. An unknown key matches no branch and has no effect.
void ItemsScrollListModel::runMenuEntry(const QString& itemId, const QString& key) {
    if (!store_) return;
    if (key == QLatin1String("toggleDone")) store_->toggleDone(itemId);
    else if (key == QLatin1String("toggleWaiting")) store_->toggleWaiting(itemId);
    else if (key == QLatin1String("open")) openItem(itemId);
    else if (key == QLatin1String("toggleKind")) store_->toggleKind(itemId);
    else if (key == QLatin1String("today")) store_->bringItemToToday(itemId);
    else if (key == QLatin1String("copy")) store_->copyItemText(itemId);
    else if (key == QLatin1String("archive")) store_->archiveItem(itemId);
    else if (key == QLatin1String("delete")) store_->deleteItem(itemId);
}

void ItemsScrollListModel::toggleDone(const QString& itemId) {
    if (store_) store_->toggleDone(itemId);
}

void ItemsScrollListModel::openItem(const QString& itemId) { emit openItemRequested(itemId); }

void ItemsScrollListModel::tapPerson(const QString& itemId) {
    const Item* found = item(itemId);
    if (!found || found->people.empty()) return;
    if (const auto person = LinkedPersonResolver::handleHomePersonTap(found->people.front(), *store_))
        emit editPersonRequested(toVariantMap(*person));
}

void ItemsScrollListModel::editPerson(const QString& itemId) {
    if (const auto person = firstPerson(itemId)) emit editPersonRequested(toVariantMap(*person));
}

QVariantMap ItemsScrollListModel::personMenu(const QString& itemId) const {
    const auto person = firstPerson(itemId);
    if (!person) return {};
    return quillet::app::personMenu(*person);
}

void ItemsScrollListModel::runPersonMenuEntry(const QString& itemId, const QString& key) {
    const auto person = firstPerson(itemId);
    if (!person) return;
    const QString phone = qs(person->phone);
    // Tested before the number, so a person without one can still be edited; the entries below all
    // need it.
    if (key == QLatin1String("edit")) emit editPersonRequested(toVariantMap(*person));
    else if (phone.isEmpty()) return;
    else if (key == QLatin1String("whatsApp")) store_->openWhatsApp(phone);
    else if (key == QLatin1String("call")) store_->callPhone(phone);
    else if (key == QLatin1String("copyNumber")) store_->copyPhone(phone);
}

void ItemsScrollListModel::tapAttachment(const QString& itemId, const QString& attachmentId) {
    const Item* found = item(itemId);
    if (!found) return;
    const std::string id = attachmentId.toStdString();
    for (const Attachment& attachment : found->attachments) {
        if (attachment.id != id) continue;
        // The fetch may end after this method has returned, so the lambda keeps its own copy of
        // attachmentId and checks store_ again before the toast, as the QPointer can be null by
        // then.
        FutureWatch::whenFinished(store_->fetchAttachmentForPreview(attachment), this,
                                  [this, attachmentId](const QFuture<std::optional<QString>>& done) {
                                      // resultOf gives an optional around the fetch's own
                                      // optional; value_or flattens the two, so a future without a
                                      // result and a fetch that found no file take the same path
                                      // to the toast.
                                      const auto path = FutureWatch::resultOf(done).value_or(std::nullopt);
                                      if (path && !path->isEmpty())
                                          emit previewRequested(attachmentId, *path);
                                      else if (store_)
                                          store_->showToast(QStringLiteral("File unavailable (check Host)"));
                                  });
        return;
    }
}

void ItemsScrollListModel::openLink(const QString& link) {
    if (store_) openLink(*store_, link);
}

void ItemsScrollListModel::openLink(AppStore& store, const QString& link) {
    if (store.services().urlOpener->open(link)) return;
    // Only the scheme goes to the console, not the whole link: "tel:123" is logged as "tel".
    const QString scheme = QUrl(link.trimmed()).scheme();
    store.services().console->error(QStringLiteral("openURL"), scheme);
    store.showToast(QStringLiteral("Cannot open link"));
}

void ItemsScrollListModel::refresh() {
    if (!store_ || refreshing_) return;
    // Raised before the sync starts, so that a completion arriving at once still leaves it
    // lowered. While it is up, the check above ignores further pulls.
    setRefreshing(true);
    FutureWatch::whenFinished(store_->syncNow(false), this, [this](const auto&) { setRefreshing(false); });
}

void ItemsScrollListModel::setRefreshing(bool refreshing) {
    if (refreshing == refreshing_) return;
    refreshing_ = refreshing;
    emit refreshingChanged();
}

} // namespace quillet::app
