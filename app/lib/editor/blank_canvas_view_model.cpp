#include "editor/blank_canvas_view_model.h"

#include "common/linked_person_resolver.h"
#include "common/person_menu.h"
#include "editor/body/rich_canvas_text_view.h"
#include "home/home_view_model.h"
#include "home/items_scroll_list_model.h"
#include "store/app_store.h"
#include "store/conversions.h"

#include <QScopedValueRollback>
#include <QVariantMap>
#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <quillet/canvas_formatter.h>
#include <quillet/ids.h>
#include <quillet/item_patch.h>

namespace quillet::app {

namespace {

// Links the body never named stay; only ids whose tokens came or went between the two states
// are added or removed. Sets keep it linear in the ids of a body that names thousands.
std::vector<std::string> mergeLinks(std::vector<std::string> merged, const std::vector<std::string>& added,
                                    const std::vector<std::string>& before) {
    const std::unordered_set<std::string_view> was(before.begin(), before.end());
    const std::unordered_set<std::string_view> now(added.begin(), added.end());
    std::unordered_set<std::string> linked(merged.begin(), merged.end());
    for (const std::string& id : added)
        if (!was.contains(id) && linked.insert(id).second) merged.push_back(id);
    std::erase_if(merged, [&](const std::string& id) { return was.contains(id) && !now.contains(id); });
    return merged;
}

QVariantMap editorFields(const Person& person) { return toVariantMap(person); }

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

BlankCanvasViewModel::BlankCanvasViewModel(QObject* parent) : QObject(parent) {
    connect(this, &BlankCanvasViewModel::itemChanged, this, &BlankCanvasViewModel::updateHeaderChips);
    connect(this, &BlankCanvasViewModel::bodyTextChanged, this, &BlankCanvasViewModel::updateHeaderChips);
    connect(this, &BlankCanvasViewModel::unembeddedAttachmentsChanged, this, &BlankCanvasViewModel::updateStrip);
}

BlankCanvasViewModel::BlankCanvasViewModel(AppStore& store, const Item& item, QObject* parent)
    : BlankCanvasViewModel(parent) {
    store_ = &store;
    itemId_ = qs(item.id);
    connect(&store, &AppStore::openEditorsSaveRequested, this, &BlankCanvasViewModel::disappear);
    connect(&store.quitGuard(), &QuitGuard::retryRequested, this, &BlankCanvasViewModel::retryBeforeQuit);
    // A held quit's own tries tell of a failure only once, as the save pauses do.
    connect(&store.quitGuard(), &QuitGuard::retryDue, this, &BlankCanvasViewModel::flushSaveNow);
    connect(&store, &AppStore::reloaded, this, &BlankCanvasViewModel::storeReloaded);
    start(item);
    resumeDraft();
    updateHeaderChips();
    updateStrip();
}

BlankCanvasViewModel::~BlankCanvasViewModel() { cancelSave(); }

std::set<std::string> BlankCanvasViewModel::extractInlineFileIds(std::string_view body) {
    std::set<std::string> ids;
    for (const CanvasToken& token : QuilletCanvasFormatter::extractTokens(body))
        if (const auto* file = std::get_if<CanvasToken::File>(&token.value)) ids.insert(file->attachmentId);
    return ids;
}

void BlankCanvasViewModel::setStore(AppStore* store) {
    if (store_ == store) return;
    cancelSave();
    if (store_) {
        disconnect(store_, nullptr, this, nullptr);
        disconnect(&store_->quitGuard(), nullptr, this, nullptr);
        store_->quitGuard().setKeeping(this, TextKeeping::onDisk);
    }
    store_ = store;
    if (store_) {
        connect(store_, &AppStore::openEditorsSaveRequested, this, &BlankCanvasViewModel::disappear);
        connect(&store_->quitGuard(), &QuitGuard::retryRequested, this,
                &BlankCanvasViewModel::retryBeforeQuit);
        connect(&store_->quitGuard(), &QuitGuard::retryDue, this, &BlankCanvasViewModel::flushSaveNow);
        store_->quitGuard().setKeeping(this, keeping_);
        // An item the lists did not hold yet (still loading) is looked for again after each reload.
        connect(store_, &AppStore::itemsChanged, this, &BlankCanvasViewModel::load);
        // A reload may bring a version stored elsewhere (a sync's pull).
        connect(store_, &AppStore::reloaded, this, &BlankCanvasViewModel::storeReloaded);
    }
    emit storeChanged();
    load();
}

void BlankCanvasViewModel::setItemId(const QString& itemId) {
    if (itemId_ == itemId) return;
    itemId_ = itemId;
    emit itemIdChanged();
    load();
}

// Nothing else is read from the store here; the lists come with each layout.
void BlankCanvasViewModel::load() {
    if (item_ || !store_ || itemId_.isEmpty()) return;
    const std::optional<Item> item = store_->knownItem(itemId_);
    if (!item) return;
    start(*item);
    resumeDraft();
    emit itemChanged();
    emit titleTextChanged();
    emit bodyTextChanged();
    emit unembeddedAttachmentsChanged();
}

void BlankCanvasViewModel::start(const Item& item) {
    item_ = item;
    titleText_ = qs(item.title);
    bodyText_ = qs(item.bodyMd);
    lastInlineTags_ = QuilletCanvasFormatter::extractInlineTagState(item.bodyMd);
    lastInlineFileIds_ = extractInlineFileIds(item.bodyMd);
    baseServerSeq_ = item.serverSeq;
    itemTextShown_ = true;
    shownTexts_.insert(textKey(item));
}

// A draft of this item still waits (storage refused it since the last run): the editor goes on
// as it was when it went away, over the version it had seen, with the text typed over that version
// unsaved; the reread follows what is stored now and writes the text as soon as storage takes it.
void BlankCanvasViewModel::resumeDraft() {
    if (!store_ || !item_) return;
    const std::optional<EditorDraft> draft = store_->takeEditorDraft(item_->id);
    if (!draft) return;
    const Item stored = *item_;
    Item seen = stored;
    seen.title = draft->seenTitle;
    seen.bodyMd = draft->seenBodyMd;
    seen.updatedAt = draft->seenUpdatedAt;
    seen.serverSeq = draft->seenServerSeq;
    shownTexts_.clear(); // what is stored now was never shown
    start(seen);
    // Kept as a copy already by the run that left the draft: followed as then, without another.
    if (store_->holdsConflictCopyOf(draft->keptCopyId, stored)) {
        keptTexts_.insert(textKey(stored));
        item_ = stored;
        itemTextShown_ = false;
    }
    baseServerSeq_ = draft->baseServerSeq;
    draftKept_ = true;
    titleText_ = qs(draft->title);
    bodyText_ = qs(draft->bodyMd);
    setSaveFailed(true);
    reread(false);
}

std::size_t BlankCanvasViewModel::textKey(const Item& item) {
    // The separators cannot end a title (titles are single lines) or start a timestamp. The time
    // of the write tells an echo of this editor's push (the Host PC keeps it) from another
    // device's edit that went back to the same text.
    return std::hash<std::string>{}(item.title + '\n' + item.updatedAt + '\n' + item.bodyMd);
}

void BlankCanvasViewModel::setTitleText(const QString& text) {
    if (titleText_ == text) return;
    titleText_ = text;
    emit titleTextChanged();
    scheduleSave();
}

void BlankCanvasViewModel::setBodyText(const QString& text) {
    if (bodyText_ == text) return;
    bodyText_ = text;
    emit bodyTextChanged();
    reconcileInlineTags(text);
    scheduleSave();
}

void BlankCanvasViewModel::setPendingEditorAction(const std::optional<CanvasEditorAction>& action) {
    if (pendingEditorAction_ == action) return;
    pendingEditorAction_ = action;
    emit pendingEditorActionChanged();
}

QVariant BlankCanvasViewModel::pendingEditorActionValue() const {
    return pendingEditorAction_ ? QVariant::fromValue(*pendingEditorAction_) : QVariant();
}

void BlankCanvasViewModel::setPendingEditorActionValue(const QVariant& action) {
    if (action.metaType() == QMetaType::fromType<CanvasEditorAction>())
        setPendingEditorAction(action.value<CanvasEditorAction>());
    else
        setPendingEditorAction(std::nullopt);
}

std::vector<Attachment> BlankCanvasViewModel::unembeddedAttachments() const {
    std::vector<Attachment> strip;
    if (!item_) return strip;
    const std::set<std::string> embedded = extractInlineFileIds(bodyText_.toStdString());
    // A fresh attachment whose token is on its way stays out too, so it never flashes as a chip.
    for (const Attachment& attachment : item_->attachments)
        if (!embedded.contains(attachment.id) && !removedFileIds_.contains(attachment.id) &&
            !announcedFileIds_.contains(attachment.id))
            strip.push_back(attachment);
    return strip;
}

void BlankCanvasViewModel::updateStrip() { strip_.setAttachments(unembeddedAttachments()); }

void BlankCanvasViewModel::setHome(HomeViewModel* home) {
    if (home_ == home) return;
    if (home_) disconnect(home_, nullptr, this, nullptr);
    home_ = home;
    emit homeChanged();
    if (!home_) return;
    connect(home_, &HomeViewModel::appleContactsCacheChanged, this, &BlankCanvasViewModel::feedEditorContacts);
    feedEditorContacts();
    home_->preloadContacts();
}

void BlankCanvasViewModel::feedEditorContacts() {
    if (editor_ && home_) editor_->setAppleContacts(home_->appleContactsCache());
}

void BlankCanvasViewModel::openLink(const QString& link) {
    if (store_) ItemsScrollListModel::openLink(*store_, link);
}

void BlankCanvasViewModel::cancelSave() {
    if (saveTimer_ == 0) return;
    if (store_) store_->services().scheduler->cancel(saveTimer_);
    saveTimer_ = 0;
}

void BlankCanvasViewModel::scheduleSave() {
    scheduleSaveIn(saveDebounceMs);
}

void BlankCanvasViewModel::scheduleSaveIn(int delayMs) {
    cancelSave();
    if (!store_ || !item_ || deleted_) return;
    QPointer<BlankCanvasViewModel> self(this);
    saveTimer_ = store_->services().scheduler->schedule(delayMs, [self] {
        if (!self) return;
        self->saveTimer_ = 0;
        self->flushSaveNow();
    });
}

// An empty title field never empties the stored title.
std::string BlankCanvasViewModel::savingTitle() const {
    const std::string title = trimmed(titleText_.toStdString());
    return title.empty() ? item_->title : title;
}

bool BlankCanvasViewModel::holdsUnsavedText() const {
    return item_ && !deleted_ && (savingTitle() != item_->title || bodyText_.toStdString() != item_->bodyMd);
}

// The toast says it once as the failure starts and again for each request the user made; the
// banner over the editor stays while it lasts. The text goes to disk at once and again on every
// refused save pause, so a kill loses no more than the last pause.
void BlankCanvasViewModel::reportFailedSave(Attempt attempt) {
    if (!saveFailed_ || attempt == Attempt::requested)
        store_->showToast(QStringLiteral("Failed to save changes"), std::nullopt, false, std::nullopt);
    setSaveFailed(true);
    keepDraft();
}

void BlankCanvasViewModel::setSaveFailed(bool failed) {
    // Once nothing is left to store, no start may write the draft over what is stored.
    if (!failed && store_ && item_ && std::exchange(draftKept_, false)) store_->dropEditorDraft(item_->id);
    if (!failed) setKeeping(TextKeeping::onDisk);
    if (saveFailed_ == failed) return;
    saveFailed_ = failed;
    emit saveFailedChanged();
}

// Read back only by the next start: while this editor is open, the draft is its own.
void BlankCanvasViewModel::keepDraft() {
    if (!store_ || !holdsUnsavedText()) return setKeeping(TextKeeping::onDisk);
    const TextKeeping kept = store_->keepEditorDraft(draftOf(savingTitle(), bodyText_.toStdString()));
    // A draft kept earlier holds older text at best: what is typed now is only here.
    if (kept != TextKeeping::nowhere) draftKept_ = true;
    setKeeping(kept);
}

EditorDraft BlankCanvasViewModel::draftOf(const std::string& title, const std::string& body) const {
    return EditorDraft{.itemId = item_->id,
                       .kind = item_->kind,
                       .title = title,
                       .bodyMd = body,
                       .seenTitle = item_->title,
                       .seenBodyMd = item_->bodyMd,
                       .seenUpdatedAt = item_->updatedAt,
                       .seenServerSeq = item_->serverSeq,
                       .baseServerSeq = baseServerSeq_};
}

// A start that ends between the write and the draft's removal then finds the draft's text stored
// and only removes the draft; an older text would go back over it, the stored one kept as another
// device's. A draft that cannot be brought up to date (no room) is set aside for the write, which
// takes no room: a start that finds it so never writes it over another version, and a refused
// write puts it back. Were it removed, a kill after a refused write would lose its text; one whose
// rename is refused stays, as older text over a save beats none.
void BlankCanvasViewModel::refreshDraft(const ItemPatch& patch) {
    if (!draftKept_) return;
    if (store_->keepEditorDraft(draftOf(patch.title.value_or(savingTitle()),
                                        patch.bodyMd.value_or(bodyText_.toStdString()))) != TextKeeping::nowhere)
        return;
    store_->setEditorDraftAside(item_->id);
    draftAside_ = true;
}

void BlankCanvasViewModel::settleDraftAside(bool stored) {
    if (!std::exchange(draftAside_, false) || stored) return; // a stored text drops it with the rest
    store_->putEditorDraftBack(item_->id);
}

// The draft names the copy before it is stored, so a start that ends before the typed text is
// written over that version makes no second copy. With no room for that, the older draft stays as it
// is and such a start keeps that version once more. Setting it aside would not help: no file would
// say whether the copy was stored, and that version would stay the item, with its copy and the
// typed text beside it; as it is, the typed text at least lands in its item. Nothing is lost either
// way.
void BlankCanvasViewModel::noteKeptCopy(const Item& copy) {
    if (!draftKept_) return;
    EditorDraft draft = draftOf(savingTitle(), bodyText_.toStdString());
    draft.keptCopyId = copy.id;
    store_->keepEditorDraft(draft);
}

QString BlankCanvasViewModel::saveFailedMessage() const {
    switch (keeping_) {
    case TextKeeping::nowhere:
        return QStringLiteral(
            "Not saved, and no copy could be kept on disk: this text is only in this window. "
            "Free some space; it is saved as soon as storage works again.");
    case TextKeeping::untilLogout:
        return QStringLiteral(
            "Not saved, and no copy could be kept on disk: this text is kept in memory only, until you log "
            "out. Free some space; it is saved as soon as storage works again.");
    case TextKeeping::onDisk:
        break;
    }
    return QStringLiteral("Not saved. Your text stays here and is saved as soon as storage works again.");
}

void BlankCanvasViewModel::setKeeping(TextKeeping keeping) {
    if (store_) store_->quitGuard().setKeeping(this, keeping);
    if (keeping_ == keeping) return;
    keeping_ = keeping;
    emit keepingChanged();
}

// Unlike disappear(), the editor stays as it is: the quit may be held over text kept nowhere.
void BlankCanvasViewModel::retryBeforeQuit() {
    if (holdsUnsavedText()) flush(Attempt::requested);
}

std::optional<ItemPatch> BlankCanvasViewModel::typedTextPatch() const {
    if (!holdsUnsavedText()) return std::nullopt;
    return ItemPatch{.title = savingTitle(), .bodyMd = bodyText_.toStdString()};
}

void BlankCanvasViewModel::flushSaveNow() {
    flush(Attempt::debounced);
}

void BlankCanvasViewModel::retrySave() {
    flush(Attempt::requested);
}

void BlankCanvasViewModel::flush(Attempt attempt) {
    cancelSave();
    if (!store_ || !item_ || deleted_) return;
    if (writeShown([this] { return typedTextPatch(); }, attempt) == Written::nothingToWrite)
        setSaveFailed(false);
}

BlankCanvasViewModel::Written
BlankCanvasViewModel::writeShown(const std::function<std::optional<ItemPatch>()>& patch, Attempt attempt) {
    using Outcome = ShownItemWrite::Outcome;
    // Each round follows one version stored elsewhere; a pull every round is not worth more.
    bool revived = false;
    for (int round = 0; round < 3; ++round) {
        const std::optional<ItemPatch> next = patch();
        if (!next) return Written::nothingToWrite;
        refreshDraft(*next);
        ShownItemWrite write;
        {
            const QScopedValueRollback guard(busy_, true);
            write = store_->updateShownItem(*item_, *next, baseServerSeq_);
        }
        settleDraftAside(write.outcome == Outcome::written);
        switch (write.outcome) {
        case Outcome::written:
            // The item takes the text only once it is stored, so a failed write stays pending.
            item_ = std::move(write.stored);
            shownTexts_.insert(textKey(*item_));
            itemTextShown_ = true;
            setSaveFailed(false);
            emit itemChanged();
            emit unembeddedAttachmentsChanged();
            return Written::yes;
        case Outcome::gone: {
            // Deleted on another device while text typed here was not stored yet: the typed text
            // keeps the item alive, as an undo of that delete would. (This editor's own delete
            // button never writes again.)
            if (revived) {
                reportFailedSave(attempt);
                return Written::no;
            }
            revived = true;
            std::optional<Item> restored;
            {
                const QScopedValueRollback guard(busy_, true);
                restored = store_->reviveForUnsavedText(item_->id);
            }
            if (!restored) {
                reportFailedSave(attempt);
                return Written::no;
            }
            if (follow(*restored) == Follow::blocked) {
                reportFailedSave(attempt);
                return Written::no;
            }
            break;
        }
        case Outcome::failed:
            reportFailedSave(attempt);
            return Written::no;
        case Outcome::changedElsewhere:
            switch (follow(*write.stored)) {
            case Follow::blocked:
                reportFailedSave(attempt);
                return Written::no;
            case Follow::taken:
                return Written::nothingToWrite;
            default:
                break;
            }
        }
    }
    reportFailedSave(attempt);
    return Written::no;
}

BlankCanvasViewModel::Follow BlankCanvasViewModel::follow(const Item& stored) {
    const bool sameVersion = stored.updatedAt == item_->updatedAt && stored.serverSeq == item_->serverSeq;
    const bool sameAsItem = stored.title == item_->title && stored.bodyMd == item_->bodyMd;
    const bool sameAsTyped = stored.title == savingTitle() && stored.bodyMd == bodyText_.toStdString();
    const std::size_t text = textKey(stored);
    if (sameVersion || sameAsItem || sameAsTyped || shownTexts_.contains(text) || keptTexts_.contains(text)) {
        // Only a version whose text the editor shows moves the base on; an echo of an earlier
        // push or a version kept aside leaves it, so the Host PC still sees what the text rests on.
        if (sameAsTyped || (sameAsItem && itemTextShown_)) {
            baseServerSeq_ = stored.serverSeq;
            itemTextShown_ = true;
            shownTexts_.insert(text);
        } else if (!sameAsItem) {
            itemTextShown_ = false;
        }
        const bool changed = !(stored == *item_);
        item_ = stored;
        if (changed) {
            emit itemChanged();
            emit unembeddedAttachmentsChanged();
        }
        return Follow::adopted;
    }
    if (!holdsUnsavedText()) {
        takeText(stored);
        return Follow::taken;
    }
    // Typed text over a version the editor never showed: both are kept.
    {
        const QScopedValueRollback guard(busy_, true);
        if (!store_->keepConflictCopy(stored, [this](const Item& copy) { noteKeptCopy(copy); }))
            return Follow::blocked;
    }
    keptTexts_.insert(text);
    item_ = stored;
    itemTextShown_ = false;
    emit itemChanged();
    emit unembeddedAttachmentsChanged();
    return Follow::keptBoth;
}

void BlankCanvasViewModel::takeText(const Item& stored) {
    start(stored);
    for (const std::string& id : lastInlineFileIds_) {
        removedFileIds_.erase(id);
        announcedFileIds_.erase(id);
    }
    setSaveFailed(false);
    emit itemChanged();
    emit titleTextChanged();
    emit bodyTextChanged();
    emit unembeddedAttachmentsChanged();
    emit storedTextTaken();
}

void BlankCanvasViewModel::reconcileInlineTags(const QString& newBody) {
    if (!store_ || !item_ || deleted_) return;
    const std::string body = newBody.toStdString();

    // A: file tokens that left the body. Their attachments wait for the close.
    std::set<std::string> newIds = extractInlineFileIds(body);
    std::vector<std::string> removed;
    std::set_difference(lastInlineFileIds_.begin(), lastInlineFileIds_.end(), newIds.begin(), newIds.end(),
                        std::back_inserter(removed));
    bool stripChanged = newIds != lastInlineFileIds_;
    for (auto it = announcedFileIds_.begin(); it != announcedFileIds_.end();) {
        if (!newIds.contains(*it)) {
            ++it;
            continue;
        }
        it = announcedFileIds_.erase(it);
        stripChanged = true;
    }
    for (const std::string& id : newIds) removedFileIds_.erase(id);
    lastInlineFileIds_ = std::move(newIds);
    if (!removed.empty()) {
        removedFileIds_.insert(removed.begin(), removed.end());
        cancelSave();
        writeShown([this] { return typedTextPatch(); }, Attempt::debounced);
    }
    if (stripChanged) emit unembeddedAttachmentsChanged();

    applyTagState(body);
}

// B: a changed inline tag state becomes the item's fields.
void BlankCanvasViewModel::applyTagState(const std::string& body) {
    InlineTagState next = QuilletCanvasFormatter::extractInlineTagState(body);
    if (next == lastInlineTags_) return;
    const InlineTagState old = std::exchange(lastInlineTags_, std::move(next));
    const InlineTagState& now = lastInlineTags_;
    Item& item = *item_;
    ItemPatch patch;
    bool changed = false;

    if (now.status ? now.status != old.status : old.status.has_value()) {
        item.status = now.status.value_or(ItemStatus::todo);
        patch.status = item.status;
        changed = true;
    }
    if (now.priority ? now.priority != old.priority : old.priority.has_value()) {
        item.priority = now.priority.value_or(ItemPriority::normal);
        patch.priority = item.priority;
        changed = true;
    }
    if (now.isPinned != old.isPinned) {
        item.isPinned = now.isPinned;
        patch.isPinned = item.isPinned;
        changed = true;
    }
    // A vanished "note" token turns the item back into a task; a vanished "task" token changes nothing.
    if (now.kind ? now.kind != old.kind : old.kind == ItemKind::note) {
        item.kind = now.kind.value_or(ItemKind::task);
        patch.kind = item.kind;
        changed = true;
    }
    if (now.goalIds != old.goalIds) {
        std::vector<std::string> linked;
        for (const GoalSummary& goal : item.goals) linked.push_back(goal.id);
        patch.goalIds = mergeLinks(std::move(linked), now.goalIds, old.goalIds);
        changed = true;
    }
    if (now.personIds != old.personIds) {
        std::vector<std::string> linked;
        for (const ItemPersonLink& person : item.people) linked.push_back(person.id);
        patch.peopleIds = mergeLinks(std::move(linked), now.personIds, old.personIds);
        changed = true;
    }
    if (!changed) return;

    cancelSave();
    emit itemChanged();
    const Written written = writeShown(
        [this, patch] {
            ItemPatch next = patch;
            next.title = savingTitle();
            next.bodyMd = bodyText_.toStdString();
            return std::optional<ItemPatch>(next);
        },
        Attempt::debounced);
    if (written == Written::no) {
        // The next change compares against the stored fields again and retries.
        lastInlineTags_ = old;
        rereadItem();
    }
}

void BlankCanvasViewModel::rereadItem() {
    reread(true);
}

void BlankCanvasViewModel::storeReloaded() {
    reread(false);
}

void BlankCanvasViewModel::reread(bool sameVersionToo) {
    if (!store_ || !item_ || deleted_ || busy_) return;
    std::optional<Item> stored;
    try {
        stored = store_->repo().getItem(item_->id);
    } catch (const std::exception&) {
        return;
    }
    if (!stored) return;
    // A reload re-reads the item only for a version stored elsewhere: attachments stored on the
    // way to the body (a photo batch) stay out of the strip until their tokens are in.
    if (!sameVersionToo && stored->updatedAt == item_->updatedAt && stored->serverSeq == item_->serverSeq &&
        stored->title == item_->title && stored->bodyMd == item_->bodyMd) {
        if (saveFailed_ && holdsUnsavedText()) scheduleSaveIn(0);
        return;
    }
    const Follow followed = follow(*stored);
    if (followed == Follow::blocked) return reportFailedSave(Attempt::debounced);
    // Typed text over a kept version, and text a failed write left, go in now: a reload follows
    // every write that worked, so storage may take it again.
    if (holdsUnsavedText() && (followed == Follow::keptBoth || saveFailed_))
        scheduleSaveIn(0);
    else if (holdsUnsavedText() && !hasPendingSave())
        scheduleSave();
}

void BlankCanvasViewModel::replaceItem(const Item& item) {
    item_ = item;
    emit itemChanged();
    emit unembeddedAttachmentsChanged();
}

void BlankCanvasViewModel::submitTitle() {
    flush(Attempt::requested);
    setPendingEditorAction(CanvasEditorAction::focusBody());
}

bool BlankCanvasViewModel::leave() {
    flush(Attempt::requested);
    if (saveFailed_ && holdsUnsavedText()) return false;
    deleteRemovedAttachments();
    return true;
}

// A write storage refuses keeps the draft up to date (reportFailedSave).
void BlankCanvasViewModel::disappear() {
    flush(Attempt::requested);
    deleteRemovedAttachments();
}

// A token may name another item's file (pasted before such tokens were copied, or come by sync):
// only the item's own files are ever deleted from here.
bool BlankCanvasViewModel::ownsLiveAttachment(const std::string& id) const {
    try {
        const std::optional<Attachment> stored = store_->repo().getAttachment(id);
        return stored && stored->itemId == item_->id;
    } catch (const std::exception&) {
        return false;
    }
}

// A file is deleted only when neither the stored nor the typed body holds its token: after a
// failed save the stored body may still point at it.
void BlankCanvasViewModel::deleteRemovedAttachments() {
    if (!store_ || !item_ || removedFileIds_.empty()) return;
    const std::set<std::string> removed = std::exchange(removedFileIds_, {});
    if (deleted_) return; // the item's Undo brings it back with its files
    const std::set<std::string> typed = extractInlineFileIds(bodyText_.toStdString());
    const std::set<std::string> stored = extractInlineFileIds(item_->bodyMd);
    bool any = false;
    for (const std::string& id : removed) {
        if (typed.contains(id) || stored.contains(id) || !ownsLiveAttachment(id)) continue;
        store_->deleteAttachment(qs(id));
        any = true;
    }
    if (any) rereadItem();
}

void BlankCanvasViewModel::deleteItem() {
    if (!store_ || !item_ || deleted_) return;
    cancelSave();
    deleted_ = true;
    // The text typed into an item thrown away brings it back at no start.
    if (std::exchange(draftKept_, false)) store_->dropEditorDraft(item_->id);
    setKeeping(TextKeeping::onDisk);
    store_->deleteItem(*item_);
}

void BlankCanvasViewModel::attachEditor(RichCanvasTextView* editor) {
    editor_ = editor;
    if (!editor) return;
    QPointer<BlankCanvasViewModel> self(this);
    editor->onPromoteAppleContact = [self](const AppleContactCandidate& candidate) -> std::optional<Person> {
        if (!self || !self->store_) return std::nullopt;
        return self->store_->promoteAppleContact(candidate, false);
    };
    attachments_.attachEditor(editor);
    // The body follows the store's goals and people itself.
    if (store_ && !editor->store()) editor->setStore(store_);
    feedEditorContacts();
}

void BlankCanvasViewModel::updateHeaderChips() {
    headerChips_.setChips(item_ ? canvasHeaderChips(*item_, bodyText_.toStdString()) : std::vector<CanvasHeaderChip>{});
}

QString BlankCanvasViewModel::dateText() const {
    if (!item_ || !store_) return {};
    return qs(QuilletIDs::formatENDate(item_->effectiveDateISO(*store_->services().clock.timeZone())));
}

const ItemPersonLink* BlankCanvasViewModel::personLink(const QString& personId) const {
    if (!item_) return nullptr;
    for (const ItemPersonLink& link : item_->people)
        if (qs(link.id) == personId) return &link;
    return nullptr;
}

void BlankCanvasViewModel::unlink(bool goal, const QString& id) {
    std::vector<std::string> ids;
    if (goal)
        for (const GoalSummary& g : item_->goals) ids.push_back(g.id);
    else
        for (const ItemPersonLink& p : item_->people) ids.push_back(p.id);
    std::erase(ids, id.toStdString());
    ItemPatch patch;
    if (goal) patch.goalIds = std::move(ids);
    else patch.peopleIds = std::move(ids);
    store_->updateItem(item_->id, patch);
    rereadItem();
}

void BlankCanvasViewModel::tapHeaderChip(const QString& action, const QString& targetId) {
    if (!store_ || !item_ || deleted_) return;
    ItemPatch patch;
    if (action == QLatin1String("clearPriority")) {
        item_->priority = ItemPriority::normal;
        patch.priority = ItemPriority::normal;
    } else if (action == QLatin1String("clearStatus")) {
        item_->status = ItemStatus::todo;
        patch.status = ItemStatus::todo;
    } else if (action == QLatin1String("unpin")) {
        item_->isPinned = false;
        patch.isPinned = false;
    } else if (action == QLatin1String("unlinkGoal")) {
        unlink(true, targetId);
        return;
    } else if (action == QLatin1String("person")) {
        if (const ItemPersonLink* link = personLink(targetId))
            if (const auto person = LinkedPersonResolver::handleHomePersonTap(*link, *store_))
                emit editPersonRequested(editorFields(*person));
        return;
    } else {
        return;
    }
    // The screen keeps the cleared value even when the write fails; the store logs the failure.
    emit itemChanged();
    store_->updateItem(item_->id, patch);
}

QVariantMap BlankCanvasViewModel::personChipMenu(const QString& personId) const {
    const ItemPersonLink* link = personLink(personId);
    if (!link || !store_) return {};
    QVariantMap menu = personMenu(LinkedPersonResolver::resolveLinkedPerson(*link, *store_));
    QVariantList entries = menu.value(QStringLiteral("entries")).toList();
    entries << QVariantMap{{QStringLiteral("key"), QStringLiteral("divider")}}
            << QVariantMap{{QStringLiteral("key"), QStringLiteral("unlink")},
                           {QStringLiteral("title"), QStringLiteral("Unlink")},
                           {QStringLiteral("symbol"), QStringLiteral("trash")},
                           {QStringLiteral("destructive"), true}};
    menu.insert(QStringLiteral("entries"), entries);
    return menu;
}

void BlankCanvasViewModel::runPersonChipMenuEntry(const QString& personId, const QString& key) {
    const ItemPersonLink* link = personLink(personId);
    if (!link || !store_ || deleted_) return;
    if (key == QLatin1String("unlink")) {
        unlink(false, personId);
        return;
    }
    const Person person = LinkedPersonResolver::resolveLinkedPerson(*link, *store_);
    const QString phone = qs(person.phone);
    if (key == QLatin1String("edit")) emit editPersonRequested(editorFields(person));
    else if (phone.isEmpty()) return;
    else if (key == QLatin1String("whatsApp")) store_->openWhatsApp(phone);
    else if (key == QLatin1String("call")) store_->callPhone(phone);
    else if (key == QLatin1String("copyNumber")) store_->copyPhone(phone);
}

} // namespace quillet::app
