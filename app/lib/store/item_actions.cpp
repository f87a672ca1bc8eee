/*
 * Runs the item changes that screens and editors ask for: it calls the repository, and once that
 * succeeds reloads, schedules a sync and in most cases shows a toast. Plain field changes go
 * through updateItem, whose bool tells the caller whether to toast. Marking done and deleting
 * leave undo data in their toast, which performUndo later reads back from the context. Editor text
 * takes stricter paths that compare the stored version with the one typed on and write in the same
 * transaction. Reloads, sync and toasts wait until that transaction has ended, so they reflect
 * stored data.
 */
#include "store/item_actions.h"

#include "store/conversions.h"

#include <algorithm>
#include <quillet/ids.h>
#include <quillet/text.h>

namespace quillet::app {

namespace {
// Both limits count graphemes of the title alone; the "Done: " or "Deleted: " prefix and the
// ellipsis come on top.
constexpr std::size_t doneTitleLength = 22;
constexpr std::size_t deletedTitleLength = 20;
QString conflictKeptMessage() { return QStringLiteral("Edited on another device · both versions kept"); }
QString textKeptMessage() {
    return QStringLiteral("Deleted on another device · your text kept");
}

// The first line of `body` that is not blank, trimmed.
std::string firstLine(const std::string& body) {
    // For "\n  Buy milk \nEggs" the first pass sees an empty line, the second returns "Buy milk".
    // The loop condition admits start equal to the size, where substr still yields an empty
    // string; one further and substr would throw.
    std::size_t start = 0;
    while (start <= body.size()) {
        // With no newline left, find gives npos and min turns it into the body's end, so the next
        // start is size + 1 and the loop stops.
        const std::size_t end = std::min(body.find('\n', start), body.size());
        std::string line = text::trimWhitespaceAndNewlines(body.substr(start, end - start));
        if (!line.empty()) return line;
        start = end + 1;
    }
    return {};
}
} // namespace

QString ItemActions::shortenedTitle(const std::string& title, std::size_t maxGraphemes) {
    // With a limit of 20, a title of 20 graphemes comes back whole, while one of 21 becomes its
    // first 20 plus the ellipsis. Cutting by bytes could split a multi-byte character.
    if (text::graphemeCount(title) <= maxGraphemes) return qs(title);
    return qs(text::graphemePrefix(title, maxGraphemes)) + QChar(0x2026);
}

void ItemActions::toggleDone(Item item) {
    const bool wasDone = item.status == ItemStatus::done;
    try {
        ctx_.repo->updateItem(item.id, ItemPatch{.status = wasDone ? ItemStatus::todo : ItemStatus::done});
    } catch (const std::exception& error) {
        ctx_.logError("toggleDone", error);
        return;
    }
    ctx_.services.haptics->impact(HapticStyle::medium);
    ctx_.reloadAfterItemChange(item.id);
    ctx_.scheduleDebouncedSync();
    if (wasDone)
        ctx_.toast(QStringLiteral("Moved to Todo"));
    else
        ctx_.showToast(QStringLiteral("Done: ") + shortenedTitle(item.title, doneTitleLength), qs(item.id),
                       false, item.status);
}

// A failed update shows no toast: it would report the change as made.
void ItemActions::toggleWaiting(Item item) {
    const bool wasWaiting = item.status == ItemStatus::waiting;
    if (updateItem(item.id, ItemPatch{.status = wasWaiting ? ItemStatus::todo : ItemStatus::waiting}))
        ctx_.toast(wasWaiting ? QStringLiteral("Cleared Waiting") : QStringLiteral("Marked Waiting"));
}

void ItemActions::toggleKind(Item item) {
    const bool wasTask = item.kind == ItemKind::task;
    if (updateItem(item.id, ItemPatch{.kind = wasTask ? ItemKind::note : ItemKind::task}))
        ctx_.toast(wasTask ? QStringLiteral("Moved to Note") : QStringLiteral("Moved to Task"));
}

void ItemActions::bringItemToToday(Item item) {
    const Clock& clock = ctx_.services.clock;
    // The day comes from the clock's own time zone, since the UTC date can differ from the user's
    // around midnight. The zone is dereferenced, so the clock must supply one.
    const std::string today = QuilletIDs::localTodayISO(clock.now(), *clock.timeZone());
    if (updateItem(item.id, ItemPatch{.targetDate = today})) ctx_.toast(QStringLiteral("Moved to Today"));
}

void ItemActions::archiveItem(Item item) {
    if (updateItem(item.id, ItemPatch{.status = ItemStatus::archived}))
        ctx_.toast(QStringLiteral("Archived"));
}

void ItemActions::copyItemText(Item item) {
    // Nothing stored changes here, so there is no reload and no sync.
    ctx_.services.clipboard->setText(qs(item.title));
    ctx_.services.haptics->impact(HapticStyle::light);
    ctx_.toast(QStringLiteral("Copied"));
}

void ItemActions::deleteItem(Item item) {
    try {
        ctx_.repo->deleteItem(item.id);
    } catch (const std::exception& error) {
        ctx_.logError("deleteItem", error);
        return;
    }
    ctx_.services.haptics->impact(HapticStyle::light);
    ctx_.reloadAfterItemChange(item.id);
    ctx_.scheduleDebouncedSync();
    // The true flag marks a deletion, so undo restores the item and needs no earlier status.
    ctx_.showToast(QStringLiteral("Deleted: ") + shortenedTitle(item.title, deletedTitleLength), qs(item.id),
                   true, std::nullopt);
}

bool ItemActions::updateItem(const std::string& itemId, const ItemPatch& patch) {
    try {
        ctx_.repo->updateItem(itemId, patch);
    } catch (const std::exception& error) {
        ctx_.logError("updateItem", error);
        return false;
    }
    // Reached only after the repository call returned. The toast is left to the caller, which
    // knows what the change meant.
    ctx_.reloadAfterItemChange(itemId);
    ctx_.scheduleDebouncedSync();
    return true;
}

ShownItemWrite ItemActions::updateShownItem(const Item& seen, const ItemPatch& patch,
                                            std::int64_t baseServerSeq) {
    ShownItemWrite result;
    try {
        // Text alone does not decide: if the title and body match but server_seq is 8 where the
        // editor saw 7, the item still counts as changed elsewhere and is not written.
        ctx_.repo->db()->inTransaction([&] {
            std::optional<Item> stored = ctx_.repo->getItem(seen.id);
            if (!stored) {
                result.outcome = ShownItemWrite::Outcome::gone;
            } else if (stored->updatedAt != seen.updatedAt || stored->serverSeq != seen.serverSeq ||
                       stored->title != seen.title || stored->bodyMd != seen.bodyMd) {
                // The stored version goes back to the caller, which can then show it or keep it.
                result = {ShownItemWrite::Outcome::changedElsewhere, std::move(stored)};
            } else {
                result = {ShownItemWrite::Outcome::written,
                          ctx_.repo->updateItem(seen.id, patch, baseServerSeq)};
            }
        });
    } catch (const std::exception& error) {
        ctx_.logError("updateItem", error);
        // A fresh result, because the lambda may already have set the outcome to written when the
        // commit throws.
        return {};
    }
    if (result.outcome == ShownItemWrite::Outcome::written) {
        ctx_.reloadAfterItemChange(seen.id);
        ctx_.scheduleDebouncedSync();
    }
    return result;
}

Item ItemActions::storeConflictCopy(const Item& other) {
    return ctx_.repo->storeConflictCopy(other);
}

std::optional<Item> ItemActions::keepConflictCopy(const Item& other,
                                                  const std::function<void(const Item& copy)>& beforeCommit) {
    std::optional<Item> copy;
    try {
        copy = ctx_.repo->db()->inTransaction([&] {
            Item made = storeConflictCopy(other);
            // An exception thrown here ends like a storage failure: logged, no toast, and none
            // returned.
            if (beforeCommit) beforeCommit(made);
            return made;
        });
    } catch (const std::exception& error) {
        ctx_.logError("conflictCopy", error);
        return std::nullopt;
    }
    ctx_.reloadAfterItemChange(copy->id);
    ctx_.scheduleDebouncedSync();
    ctx_.toast(conflictKeptMessage());
    return copy;
}

bool ItemActions::isConflictCopyOf(const std::string& copyId, const Item& version) {
    if (copyId.empty()) return false;
    const std::optional<Item> copy = ctx_.repo->getItem(copyId);
    // A copy whose title or body was edited after it was made no longer matches, so it does not
    // count as holding this version.
    return copy && copy->title == QuilletRepository::conflictCopyTitle(version.title) &&
           copy->bodyMd == version.bodyMd;
}

bool ItemActions::holdsConflictCopyOf(const std::string& copyId, const Item& version) {
    try {
        return isConflictCopyOf(copyId, version);
    } catch (const std::exception&) {
        // An unreadable copy counts as not held, so a caller does not take the version for kept
        // when that is unproven.
        return false;
    }
}

bool ItemActions::restsOn(const EditorDraft& draft, const Item& stored) {
    // Compares text only, unlike updateShownItem: a date or status changed elsewhere leaves the
    // draft resting on the stored version. The copy is looked up only when the text differs.
    return (stored.title == draft.seenTitle && stored.bodyMd == draft.seenBodyMd) ||
           isConflictCopyOf(draft.keptCopyId, stored);
}

bool ItemActions::restsOnStoredVersion(const EditorDraft& draft) {
    try {
        const std::optional<Item> stored = ctx_.repo->getItem(draft.itemId);
        return stored && restsOn(draft, *stored);
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<Item> ItemActions::reviveForUnsavedText(const std::string& itemId) {
    std::optional<Item> revived;
    try {
        revived = ctx_.repo->restoreItem(itemId);
    } catch (const std::exception& error) {
        ctx_.logError("restoreItem", error);
        return std::nullopt;
    }
    // No error, but no item to bring back either, so nothing is reloaded or announced.
    if (!revived) return std::nullopt;
    ctx_.reloadAfterItemChange(itemId);
    ctx_.scheduleDebouncedSync();
    ctx_.toast(textKeptMessage());
    return revived;
}

bool ItemActions::restoreEditorDraft(const EditorDraft& draft,
                                     const std::function<void(const EditorDraft&)>& keepProgress) {
    // The title is stored trimmed. The body is trimmed only for the blank test and is stored as
    // typed.
    const std::string title = text::trimWhitespaceAndNewlines(draft.title);
    // Nothing typed to keep.
    if (title.empty() && text::trimWhitespaceAndNewlines(draft.bodyMd).empty()) return true;
    // The transaction fills these in and the steps after it read them; a failure returns before
    // they are used.
    std::optional<Item> copy;
    std::optional<Item> made;
    bool revived = false;
    bool written = false;
    std::string writtenId = draft.itemId;
    // The copy of a version stored meanwhile and the draft's write are one step: a start that ends
    // between them would keep that version again at the next start.
    try {
        ctx_.repo->db()->inTransaction([&] {
            // The text's home is sought in order: the live item, the deleted item restored, the
            // item an earlier start made, and last a new one.
            std::optional<Item> stored = ctx_.repo->getItem(draft.itemId);
            if (!stored) {
                // Deleted meanwhile (a pull): the text keeps the item, as in an open editor.
                stored = ctx_.repo->restoreItem(draft.itemId);
                // Stays set even if the restored item already holds the text and nothing more is
                // written, so the reload, sync and toast still follow.
                revived = stored.has_value();
            }
            // Made of this text by an earlier start that ended before the draft was removed.
            if (!stored && !draft.madeItemId.empty()) stored = ctx_.repo->getItem(draft.madeItemId);
            if (!stored) {
                // Not in this file at all (a recovered copy): the text becomes an item of its own,
                // named by the body's first line when it has no title.
                const std::string name = title.empty() ? firstLine(draft.bodyMd) : title;
                // The name cannot be empty: a draft with both title and body blank has already
                // returned.
                made = ctx_.repo->createItem(name, name, draft.kind, ItemStatus::todo, ItemPriority::normal,
                                             draft.bodyMd);
                // Called before the commit. If the commit then fails, the noted id finds no item
                // at the next start and the text is made into one again.
                if (keepProgress) {
                    EditorDraft progressed = draft;
                    progressed.madeItemId = made->id;
                    keepProgress(progressed);
                }
                // Leaves the lambda only; the transaction still commits and the steps after it
                // run.
                return;
            }
            // A blank title never empties the stored one, as in the editor.
            const std::string newTitle = title.empty() ? stored->title : title;
            if (stored->title == newTitle && stored->bodyMd == draft.bodyMd) return;
            // Say the draft was typed on "A" and now reads "B". Stored "A" is simply overwritten.
            // Stored "C" is first copied as a conflict, then overwritten with "B". If the draft
            // was set aside, "C" stays and "B" becomes the copy.
            if (!restsOn(draft, *stored)) {
                if (draft.aside) {
                    // The stored text may be a later save of its own editor, which the draft's
                    // older text never goes over: that text is kept beside it, once.
                    if (ctx_.repo->findLiveItemWithText(QuilletRepository::conflictCopyTitle(newTitle),
                                                        std::nullopt, draft.bodyMd))
                        return;
                    // Starting from the stored item gives the copy that item's other fields, with
                    // only title and body taken from the draft.
                    Item typed = *stored;
                    typed.title = newTitle;
                    typed.bodyMd = draft.bodyMd;
                    copy = storeConflictCopy(typed);
                    return;
                }
                // Must come before the update below, which replaces this text.
                copy = storeConflictCopy(*stored);
            }
            ctx_.repo->updateItem(stored->id, ItemPatch{.title = newTitle, .bodyMd = draft.bodyMd},
                                  draft.baseServerSeq);
            // May be the item made by an earlier start, not the one the draft names.
            writtenId = stored->id;
            written = true;
        });
    } catch (const std::exception& error) {
        ctx_.logError("draft", error);
        return false;
    }
    // Told only now that all of it is stored.
    if (copy) ctx_.reloadAfterItemChange(copy->id);
    if (made) ctx_.reloadAfterItemChange(made->id);
    if (revived || written) ctx_.reloadAfterItemChange(writtenId);
    if (!copy && !made && !revived && !written) return true; // already stored
    ctx_.scheduleDebouncedSync();
    if (revived) ctx_.toast(textKeptMessage());
    if (copy) ctx_.toast(conflictKeptMessage());
    // A set-aside draft kept only as a copy gets just the conflict toast, since its item was left
    // alone.
    if (made || revived || written) ctx_.toast(QStringLiteral("Unsaved changes restored"));
    return true;
}

bool ItemActions::setItemDate(const std::string& itemId, const std::optional<std::string>& isoDate) {
    try {
        ctx_.repo->setItemDate(itemId, isoDate);
    } catch (const std::exception& error) {
        ctx_.logError("setItemDate", error);
        return false;
    }
    ctx_.reloadAfterItemChange(itemId);
    ctx_.scheduleDebouncedSync();
    return true;
}

void ItemActions::performUndo() {
    const std::optional<ToastBannerState> toast = ctx_.currentToast();
    if (!toast || !toast->undoItemId) return;
    // Dismissed before storage is touched, so the same undo is not left on offer while it runs or
    // after it fails. The local copy keeps the data needed below.
    ctx_.dismissToast();
    const std::string itemId = toStd(*toast->undoItemId);
    try {
        if (toast->undoWasDelete)
            ctx_.repo->restoreItem(itemId);
        else if (toast->undoPreviousStatus)
            ctx_.repo->updateItem(itemId, ItemPatch{.status = *toast->undoPreviousStatus});
    } catch (const std::exception& error) {
        ctx_.logError("undo", error);
        return;
    }
    ctx_.reloadAfterItemChange(itemId);
    ctx_.scheduleDebouncedSync();
}

void ItemActions::bringAllCarryoverToToday() {
    moveAllCarryover([this](const std::vector<std::string>& ids) { ctx_.repo->bringCarryoverToToday(ids); },
                     "bringCarryover", QStringLiteral("Moved %1 to Today"));
}

void ItemActions::parkAllCarryover() {
    moveAllCarryover([this](const std::vector<std::string>& ids) { ctx_.repo->parkCarryoverToBacklog(ids); },
                     "parkCarryover", QStringLiteral("Parked %1 to All"));
}

void ItemActions::moveAllCarryover(const std::function<void(const std::vector<std::string>&)>& move,
                                   const char* operation, const QString& toast) {
    // Taken before the move, because the reload changes the carry-over list and the toast needs
    // the original count: three tasks give "Moved 3 to Today".
    const std::vector<Item> tasks = ctx_.carryoverTasks();
    std::vector<std::string> ids;
    for (const Item& item : tasks)
        ids.push_back(item.id);
    try {
        move(ids);
    } catch (const std::exception& error) {
        ctx_.logError(operation, error);
        return;
    }
    // Many items may have changed, so everything is reloaded once instead of item by item.
    ctx_.reloadAll();
    ctx_.scheduleDebouncedSync();
    ctx_.toast(toast.arg(tasks.size()));
}

} // namespace quillet::app
