#pragma once

#include "store/action_context.h"
#include "store/editor_draft.h"
#include "store/shown_item_write.h"

#include <QString>
#include <functional>
#include <optional>
#include <quillet/item_patch.h>
#include <quillet/records.h>
#include <string>
#include <vector>

namespace quillet::app {

// The changes of one item (or of the whole carry-over list) the screens ask for, with their
// haptic, toast and undo. A change that reaches storage runs: repository, haptic, reload,
// debounced sync, toast. A failed repository call logs one line and does nothing else.
class ItemActions {
public:
    explicit ItemActions(ActionContext context) : ctx_(std::move(context)) {}

    // Items are taken by value: the caller's may live in a list the reload replaces.

    // Done (with undo back to the status the item had) or, for a done item, back to todo.
    void toggleDone(Item item);
    void toggleWaiting(Item item);
    void toggleKind(Item item);
    void bringItemToToday(Item item);
    void archiveItem(Item item);
    // The title onto the clipboard; ends any undo on offer.
    void copyItemText(Item item);
    // Soft delete with undo (restore).
    void deleteItem(Item item);
    // False when storage refused it (editors keep their input then).
    bool updateItem(const std::string& itemId, const ItemPatch& patch);
    // The editor's write of the item it shows: made only while the stored item is still the
    // version the editor saw (`seen`'s updated_at, server_seq, title and body), checked and written in one
    // transaction, so a record a pull brought meanwhile is never written over. `baseServerSeq` is
    // the server version the editor's text rests on; the outbox entry carries it.
    ShownItemWrite updateShownItem(const Item& seen, const ItemPatch& patch, std::int64_t baseServerSeq);
    // Keeps `other` (a version the open editor could not show) as a new item titled
    // "<title> (conflict)", with its body, fields and links, and tells the user; none when
    // storage refused it. `beforeCommit` is told the copy inside its transaction, before it commits.
    std::optional<Item> keepConflictCopy(const Item& other,
                                         const std::function<void(const Item& copy)>& beforeCommit = {});
    // Whether `copyId` names a stored conflict copy of `version`'s title and body; false also when
    // storage cannot say.
    bool holdsConflictCopyOf(const std::string& copyId, const Item& version);
    // Takes the tombstone off an item another device deleted while an editor here held unsaved
    // text for it, so that text has a live item to land in, and tells the user; the restored
    // item, or none when storage refused it.
    std::optional<Item> reviveForUnsavedText(const std::string& itemId);
    // Writes a draft an editor left behind into its item: over the version it was typed on (or
    // one that differs only in other fields); over any other version once that one is kept as a
    // conflict copy, in the same transaction; into its item brought back when another device
    // deleted it; as a new item when the file holds no such item (named by the body's first line
    // when the title is blank). True also when there was nothing to write (the text is stored
    // already, or the draft holds neither title nor body); false when storage refused it, and then
    // nothing of it is stored.
    // `keepProgress` is told, before the new item is stored, the draft that names the item made of
    // it, so that a start ending before the draft is removed does not make that item twice.
    // A version kept as the conflict copy the draft names counts as the one it was typed on. A
    // draft set aside goes only over the version it was typed on; beside any other (which may be a
    // later save of its own text) it is kept as a conflict copy, once.
    bool restoreEditorDraft(const EditorDraft& draft,
                            const std::function<void(const EditorDraft&)>& keepProgress = {});
    // Whether the item stored now is the version `draft` was typed on (or one kept as the copy it
    // names); false also when storage cannot say.
    bool restsOnStoredVersion(const EditorDraft& draft);
    // An absent or blank day clears the date. False when storage refused it.
    bool setItemDate(const std::string& itemId, const std::optional<std::string>& isoDate);
    // Acts on the undo of the current toast, if it offers one, and takes the toast away.
    void performUndo();
    void bringAllCarryoverToToday();
    void parkAllCarryover();

    // The first `maxGraphemes` characters as a user sees them and "…", or the title unchanged.
    static QString shortenedTitle(const std::string& title, std::size_t maxGraphemes);

private:
    // The conflict copy's rows, in the caller's transaction; throws when storage refuses.
    Item storeConflictCopy(const Item& other);
    // holdsConflictCopyOf and restsOnStoredVersion over `stored`; throw when storage refuses.
    bool isConflictCopyOf(const std::string& copyId, const Item& version);
    bool restsOn(const EditorDraft& draft, const Item& stored);
    // Moves every carry-over task with `move`; `toast` takes the count as %1.
    void moveAllCarryover(const std::function<void(const std::vector<std::string>&)>& move,
                          const char* operation, const QString& toast);

    ActionContext ctx_;
};

} // namespace quillet::app
