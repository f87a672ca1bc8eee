#pragma once

// The one storage object over the database. Every read and write of the app's data is a member
// of QuilletRepository; the members are implemented in one source file per concern
// (repository.cpp holds the frame, repository_<concern>.cpp the rest).
//
// Writers follow one pattern: normalise the arguments (throwing QuilletRepositoryError before
// anything is written), read what decides the write, take one `nowISO()` for the whole operation,
// then run every INSERT/UPDATE inside one db().inTransaction, each followed by its
// enqueueOutbox row, so a change never commits without its outbox entry.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quillet/clock.h"
#include "quillet/database.h"
#include "quillet/item_patch.h"
#include "quillet/records.h"
#include "quillet/log_sink.h"
#include "quillet/repository_error.h"

namespace quillet {

struct OutboxEntry;

class QuilletRepository {
public:
    // `clock` gives "now" for every time stamp and identifier, and the device's time zone.
    explicit QuilletRepository(std::shared_ptr<QuilletDatabase> db, Clock clock = Clock::system());

    const std::shared_ptr<QuilletDatabase>& db() const { return db_; }
    const Clock& clock() const { return clock_; }

    // The synced tables, parents before the rows that refer to them.
    static const std::vector<std::string>& pullTableOrder();
    // For each synced table, the columns a pulled record may set, in table order.
    static const std::map<std::string, std::vector<std::string>>& syncTableColumns();

    // ---- Goals ----------------------------------------------------------------------------------

    // Live goals in list order with their item counts; only 'active' ones unless includeArchived.
    std::vector<Goal> listGoals(bool includeArchived);
    // A new active goal at the end of the list. Without keywords they come from the title; without
    // a palette index the next accent in turn is used. Throws emptyTitle for a blank title.
    Goal createGoal(const std::string& title, const std::vector<std::string>& keywords,
                    std::optional<std::int64_t> paletteIdx, const std::string& descriptionMd);
    // Absent arguments keep the stored values; absent when there is no live goal with that id.
    std::optional<Goal> updateGoal(const std::string& goalId, const std::optional<std::string>& title,
                                   const std::optional<std::vector<std::string>>& keywords,
                                   std::optional<std::int64_t> paletteIdx,
                                   const std::optional<std::string>& descriptionMd,
                                   const std::optional<std::string>& status);
    // Tombstones the goal and its live item links (items stay as they are).
    void deleteGoal(const std::string& id);

    // ---- People ---------------------------------------------------------------------------------

    // Live people ordered by name (ASCII-insensitive byte order).
    std::vector<Person> listPeople();
    std::optional<Person> getPerson(const std::string& id);
    // Throws emptyTitle for a blank name. The phone is stored in its WhatsApp digit form.
    Person createPerson(const std::string& name, const std::string& phone, const std::string& org,
                        const std::vector<std::string>& aliases, const std::string& note,
                        const std::string& appleContactId);
    // Absent arguments keep the stored values; a given empty text clears the field, except the name,
    // which is never emptied. Absent when there is no live person with that id.
    std::optional<Person> updatePerson(const std::string& id, const std::optional<std::string>& name,
                                       const std::optional<std::string>& phone,
                                       const std::optional<std::string>& org,
                                       const std::optional<std::vector<std::string>>& aliases,
                                       const std::optional<std::string>& note,
                                       const std::optional<std::string>& appleContactId);
    // Merges a contact into the person with the same address-book id, else the same phone, else the
    // same name (ignoring case); creates one when nobody matches. Empty incoming values never erase
    // stored ones.
    Person upsertPersonFromContact(const std::string& name, const std::string& phone, const std::string& org,
                                   const std::vector<std::string>& aliases, const std::string& note,
                                   const std::string& appleContactId);
    // Tombstones the person and its live item links (items stay as they are).
    void deletePerson(const std::string& id);
    // Stores these values under `id` and makes that person live: a tombstoned person comes back, a
    // live one is updated, and an id no row has (a token or link naming a person never stored here)
    // gets a new person under it; an empty id gets a new one. The values are cleaned as
    // createPerson does; an absent address-book id keeps the stored one. One "people" outbox row
    // with every column, "deleted_at" null included, based on the row's server_seq (0 for a new
    // row), so the host takes the return as a plain change. Item links keep their state. Throws
    // emptyTitle for a blank name.
    Person restorePerson(const std::string& id, const std::string& name, const std::string& phone,
                         const std::string& org, const std::vector<std::string>& aliases,
                         const std::string& note, const std::optional<std::string>& appleContactId);

    // ---- Categories -----------------------------------------------------------------------------

    // Live categories ordered by name (byte order, so upper-case ASCII sorts first).
    std::vector<Category> listCategories();
    // The id of the live category called `name` (trimmed, lower-cased; ASCII-insensitive on the
    // stored side), created with colour #4285F4 when there is none. A category the server has never
    // seen and that has no pending outbox row gets one. Joins the caller's transaction.
    std::string getOrCreateCategory(const std::string& name);

    // ---- Items: create --------------------------------------------------------------------------

    using ItemPatch = quillet::ItemPatch;

    // Stores a new item with its goal and people links, category and subtasks in one transaction and
    // returns it read back. Throws QuilletRepositoryError::emptyTitle when title and raw text are blank.
    Item createItem(const std::string& title, const std::string& rawText, ItemKind kind, ItemStatus status,
                    ItemPriority priority, const std::string& bodyMd = "",
                    const std::optional<std::string>& targetDate = std::nullopt,
                    const std::optional<std::string>& targetTime = std::nullopt,
                    const std::vector<std::string>& goalIds = {}, const std::vector<std::string>& peopleNames = {},
                    const std::optional<std::string>& categoryName = std::nullopt,
                    const std::vector<std::string>& subtasks = {}, bool isPinned = false);

    // ---- Items: read ----------------------------------------------------------------------------

    // The live item, hydrated; absent for unknown and deleted ids.
    std::optional<Item> getItem(const std::string& id);
    // The id of a live item with the title, raw text and body given (one given as none is not
    // compared); absent when there is none. Reads every row it has to: a check made once in a
    // while, not a list.
    std::optional<std::string> findLiveItemWithText(const std::optional<std::string>& title,
                                                    const std::optional<std::string>& rawText,
                                                    const std::optional<std::string>& bodyMd);

    // ---- Items: update, date, delete, restore ---------------------------------------------------

    // Writes exactly the fields the patch names; absent when `id` names no live item. The outbox
    // entry of the item's row names `baseServerSeq` as the server version the change was made on,
    // by default the stored row's: an editor that showed an older version passes that one, so the
    // Host PC sees a change made over another device's as a conflict.
    std::optional<Item> updateItem(const std::string& id, const ItemPatch& patch,
                                   std::optional<std::int64_t> baseServerSeq = std::nullopt);
    // Moves the item to a day (cut to 10 characters), or takes its day away when blank or absent.
    std::optional<Item> setItemDate(const std::string& id, const std::optional<std::string>& isoDate);
    // Tombstones a live item and returns it as it was before.
    std::optional<Item> deleteItem(const std::string& id);
    // Takes the tombstone off; absent only when no row has that id.
    std::optional<Item> restoreItem(const std::string& id);

    // ---- Lists, search and the today view -------------------------------------------------------

    // The items of one list filter or search, hydrated, done items last, then pinned, by priority
    // and newest first. A search (non-blank `searchQuery`) matches every word as a word prefix and
    // ignores the pill filter and `showDone` unless a goal is given. The today filter keeps what
    // belongs to `todayISO` (default: the local day of the clock) and applies only without goal
    // and search. A present but empty `goalId` means no goal yet still turns the today filter off.
    std::vector<Item> queryItems(PillFilter pillFilter, const std::optional<std::string>& goalId,
                                 GoalSubFilter goalSubFilter, const std::string& searchQuery, bool showDone,
                                 const std::optional<std::string>& todayISO = std::nullopt);
    // The first `perKind` tasks and the first `perKind` notes of queryItems' list for the same
    // arguments, in its order: all that a reader showing at most that many of one kind needs.
    std::vector<Item> queryItemsHead(PillFilter pillFilter, const std::optional<std::string>& goalId,
                                     GoalSubFilter goalSubFilter, const std::string& searchQuery, bool showDone,
                                     std::size_t perKind, const std::optional<std::string>& todayISO = std::nullopt);
    // The ids of queryItemsHead's list for the same arguments, in its order, none read whole.
    std::vector<std::string> queryItemsHeadIds(PillFilter pillFilter, const std::optional<std::string>& goalId,
                                               GoalSubFilter goalSubFilter, const std::string& searchQuery,
                                               bool showDone, std::size_t perKind,
                                               const std::optional<std::string>& todayISO = std::nullopt);
    // Whether the live item `id` is on queryItems' list for the same arguments.
    bool isItemOnList(const std::string& id, PillFilter pillFilter, const std::optional<std::string>& goalId,
                      GoalSubFilter goalSubFilter, const std::string& searchQuery, bool showDone,
                      const std::optional<std::string>& todayISO = std::nullopt);
    // Whether the stored item `first` comes before the stored item `second` in the lists' order;
    // false when either is unknown or both are the same.
    bool itemPrecedes(const std::string& first, const std::string& second);
    // The length of queryItems' list for the same arguments, counted without reading the items.
    std::int64_t countItems(PillFilter pillFilter, const std::optional<std::string>& goalId,
                            GoalSubFilter goalSubFilter, const std::string& searchQuery, bool showDone,
                            const std::optional<std::string>& todayISO = std::nullopt);
    // The first `limit` items of queryItems(all, none, all, searchQuery, true) (for a non-blank
    // `searchQuery`: the search over every item that is not archived), only those of `kind` when
    // given, in the same order; the items after the first `limit` are never read.
    std::vector<Item> searchItems(const std::string& searchQuery, const std::optional<ItemKind>& kind,
                                  std::size_t limit);

    // ---- Carryover and done count ---------------------------------------------------------------

    // Live tasks done on the local day `todayISO` (default: the clock's), by completion time or,
    // lacking one, by last update.
    std::int64_t countDoneToday(const std::optional<std::string>& todayISO = std::nullopt);
    // Open tasks dated before `todayISO` (an empty stored date included), latest date first.
    std::vector<Item> getCarryoverTasks(const std::optional<std::string>& todayISO = std::nullopt);
    // The length of getCarryoverTasks' list, counted without reading the items.
    std::int64_t countCarryoverTasks(const std::optional<std::string>& todayISO = std::nullopt);
    // Dates every item to the one day worked out at the start; each update commits on its own and
    // the first failure ends the loop.
    void bringCarryoverToToday(const std::vector<std::string>& ids,
                               const std::optional<std::string>& todayISO = std::nullopt);
    // Takes the date away from every item, one update each; the first failure ends the loop.
    void parkCarryoverToBacklog(const std::vector<std::string>& ids);

    // ---- Attachments ----------------------------------------------------------------------------

    Attachment addAttachment(const std::string& id, const std::string& itemId, const std::string& fileName,
                             const std::optional<std::string>& relPath, const std::string& mimeType,
                             std::int64_t sizeBytes, const std::string& sha256, const std::string& localCachePath);
    // Live attachments with a local copy that the host does not hold yet, oldest first.
    std::vector<Attachment> listPendingUploadAttachments();
    // With `sizeBytes`, the size of the bytes the Host PC took: they may be an edit whose record a
    // lost commit took, with another size than the record names.
    void markAttachmentUploaded(const std::string& attachmentId, const std::string& minioKey,
                                const std::string& syncedSha256, std::optional<std::int64_t> sizeBytes = std::nullopt);
    void markAttachmentDirty(const std::string& attachmentId, std::int64_t sizeBytes, const std::string& sha256);
    void clearAttachmentDirty(const std::string& attachmentId);
    std::optional<Attachment> getAttachment(const std::string& attachmentId);
    // The row also when it was deleted: a file token cut from its item still names it.
    std::optional<Attachment> getAttachmentIncludingDeleted(const std::string& attachmentId);
    void setAttachmentLocalCache(const std::string& attachmentId, const std::string& localPath,
                                 const std::optional<std::string>& syncedSha256);
    void deleteAttachment(const std::string& attachmentId);
    // Where the Host PC is known to hold the bytes with `sha256` of an attachment: as the file's
    // own version (the hash its record last named), or as another live file of its item (the
    // conflict copy an upload of them made). Bytes it holds are no edit of this device's.
    struct HostHeldBytes {
        bool asTheFile = false;
        // The other file's id.
        std::optional<std::string> asCopy;
        // The record names some version the Host PC holds of the file (a download noted it).
        bool hostNamed = false;
        // The bytes the file's last download brought: the Host PC's, whatever a later pull names.
        bool downloaded = false;
    };
    HostHeldBytes hostHeldBytes(const std::string& attachmentId, const std::string& sha256);
    // Records that the Host PC holds the bytes with `sha256` as the attachment's version, and that
    // a download brings them.
    void noteHostBytes(const std::string& attachmentId, const std::string& sha256);
    // The local edit is given up for the Host PC's version, which another file keeps it beside: the
    // record takes the hash and size the Host PC's record last named, as it would by its reply.
    void takeHostFileState(const std::string& attachmentId);

    // ---- Sync state, outbox batches and acknowledgements ----------------------------------------

    // Rows waiting in sync_outbox.
    std::int64_t outboxCount();
    // The highest id of a row waiting in sync_outbox; 0 when none waits.
    std::int64_t outboxHighestId();
    // The one sync_state row (empty values when it is missing).
    SyncState getSyncState();
    // Updates only the given fields; nothing runs when all are absent.
    void updateSyncState(std::optional<std::int64_t> lastPulledSeq, std::optional<std::string> lastSyncAt,
                         std::optional<std::string> serverUrl);
    // Up to `limit` outbox entries, oldest first (a negative limit gives all).
    std::vector<OutboxEntry> fetchOutboxBatch(std::int64_t limit);
    // Applies a push reply's "accepted" objects as sent, in one transaction: raises each named
    // record's server_seq and deletes each named outbox row. An acknowledgement naming another
    // record than its outbox row holds answers a change sent before under the same id (the file
    // was put back to an older copy of itself, and the Host PC remembers the id): that row, and
    // every row before it the reply answers, is kept to go again under a new device id. Returns
    // the outbox ids so kept.
    std::vector<std::int64_t> ackOutboxEntries(const std::vector<nlohmann::json>& acknowledgements);
    // Gives the file a new device id, under which the Host PC knows none of its outbox ids.
    void renewDevice();

    // ---- The first sync after a recovery whose outbox took damage ------------------------------

    // The file holds a recovery's mark: its first sync compares it with the Host PC before it sends.
    bool awaitsRecheck();
    // The file holds a recovery's mark, compared or not: the next pull starts from the beginning,
    // and endRecheck, once that pull is whole, takes the mark away.
    bool pullsAllAgain();
    void endRecheck();
    // Starts the comparison: an empty table of the Host PC's records, this connection's own.
    void beginRecheck();
    // Adds a pulled page's change objects to the Host PC's records, each the sum of its writes.
    void stageHostChanges(const std::vector<nlohmann::json>& changes);
    // Compares every row with the Host PC's record of it, in one transaction, and queues what this
    // device holds that the Host PC lacks: a record it has not as a creation; the columns that
    // differ from a version the file last saw (an item back from the search index: its texts,
    // where the file's last pull had brought that version) as a change on it. Where another device
    // wrote since, its version stands, and an item whose title or body this device may have typed
    // is kept beside it as a copy. What the recovery reset, or a value waiting for its parent, is
    // never sent, nor again what a waiting change carries, and a kept change that names a record
    // sent as new goes after it; a waiting change that changes nothing the Host PC holds, one a
    // lost device gave out of a record the Host PC has moved past, one of a record the damage
    // took without its creation or its parents, and the columns of one the row has since set
    // otherwise, go no more. A removal made here goes over any live version but one the Host PC
    // brought back after taking that very removal. Where the mark's details are lost,
    // only new records, removals and copies beside go. Leaves the mark for the pull from the
    // beginning (with the file's last pull in it, for a recovery before that pull ends); the
    // number of changes and copies queued.
    std::int64_t finishRecheck();

    // The title of a copy kept beside another version of an item.
    static std::string conflictCopyTitle(const std::string& title);
    // Keeps `other` as a new item titled conflictCopyTitle, with its body, fields and links; joins
    // the caller's transaction.
    Item storeConflictCopy(const Item& other);

    // ---- Applying pulled changes ----------------------------------------------------------------

    // Upserts the records of change objects ({"table_name", "record", "server_seq"}) in table
    // order, parents first, in one transaction; malformed changes are skipped, and a record the
    // database rejects is skipped under its own savepoint with one console line. A change whose
    // parent is not stored is kept (see keepChange) and applied, in its turn, by the call that
    // brings the parent. Returns the number of records written, kept ones included.
    std::int64_t applyRemoteChanges(const std::vector<nlohmann::json>& changes);

    // ---- Changes kept until their parent is pulled ----------------------------------------------

    // A pulled subtask, attachment or link whose item, goal or person this file does not hold yet,
    // and the category of an item whose category it does not hold, are kept (the item itself is
    // stored without it) and applied once the parent is stored, as if it had come first.
    // applyRemoteChanges keeps and applies them by itself; these calls are for other roads.
    //
    // Keeps a change object (as applyRemoteChanges takes it) until its parent is stored, merged
    // column by column with the one kept for the same record (the higher sequence wins). Its
    // parent need not be missing: applyKeptChanges then applies it. False, with nothing kept, for
    // a malformed change or a record that has no parent (goals, people, categories, an item
    // naming no category). Joins the caller's transaction.
    bool keepChange(const nlohmann::json& change);
    // Applies every kept change whose parent is stored now, in table and sequence order under
    // applyRemoteChanges' rules; the others stay kept. Returns the number applied.
    std::int64_t applyKeptChanges();
    // Changes kept waiting for their parent.
    std::int64_t keptChangeCount();

    // Where the repository's console lines go; standard error until set. An empty sink drops them.
    void setLogSink(LogSink sink) { logSink_ = std::move(sink); }

private:
    // Lets the tests reach the private JSON helpers.
    friend struct RepositoryTestAccess;

    // ---- Frame: time, identifiers, JSON and the outbox ------------------------------------------

    // The stored timestamp of the clock's current time (take it once per operation).
    std::string nowISO() const;
    // A fresh identifier for a new row.
    std::string newId() const;
    // The device's current time zone.
    std::shared_ptr<const icu::TimeZone> timeZone() const;

    // Compact JSON text of a payload object or a list of texts. Invalid UTF-8 in a text is
    // replaced by U+FFFD rather than losing the whole payload; "{}" only for a value that is
    // neither an object nor an array.
    static std::string jsonString(const nlohmann::json& value);
    static std::string jsonString(const std::vector<std::string>& texts);
    // The texts of a stored JSON array; empty for anything unreadable. Non-string elements give
    // their JSON text.
    static std::vector<std::string> decodeStringArray(const std::optional<std::string>& text);
    // Records one change in sync_outbox; call inside the change's transaction, right after it. The
    // record's row notes the columns it changed as owed to the Host PC (local_changes_json: each
    // column with the outbox id of its last change), until an acknowledgement of that change or a
    // pulled value over it.
    void enqueueOutbox(const std::string& tableName, const std::string& recordId,
                       const nlohmann::json& payload, std::int64_t baseServerSeq, const std::string& now);
    // Columns of a change that every write moves, which tell nothing of what it changed.
    static bool isStamp(const std::string& column);
    // A change (or a row kept aside) that creates its record: it names its parent, or its creation
    // time; of an item, its kind too.
    static bool namesCreation(const std::string& table, const nlohmann::json& payload);

    // ---- Goals (private) ----

    // ---- People (private) ----

    friend struct PeopleRepositoryTestAccess;
    // The id of the person whose name or alias equals `name` (ignoring case), created when there is
    // none. Joins the caller's transaction.
    std::string getOrCreatePerson(const std::string& name);
    static Person mapPerson(const SQLRow& row);

    // ---- Categories (private) ----

    // ---- Items (private) ----

    // The items of a statement over `items i` selecting `i.*` and `c.name AS category_name`, in
    // row order, with their own columns only. `keep`, when given, sees each item with only the
    // columns that place it on a list (kind, status, dates, stamps, pin) and drops it early.
    std::vector<Item> readItems(const std::string& sql, const std::vector<SQLValue>& params,
                                const std::function<bool(const Item&)>& keep = {});
    // The items `keep` keeps of a statement selecting `i.id` and the columns that place an item,
    // in its row order: only the kept rows are then read whole.
    std::vector<Item> readKeptItems(const std::string& placeSql, const std::vector<SQLValue>& params,
                                    const std::function<bool(const Item&)>& keep);
    // The live items of `ids` with their own columns, in the order of `ids`; unknown or removed
    // ids are left out.
    std::vector<Item> readItemsInOrder(const std::vector<std::string>& ids);
    // Completes items with their links and the places and web links of their texts, with one
    // statement per kind of link. `written`: the subtasks of the one item createItem has just
    // written; such an item has no attachments yet, so neither list is read back.
    void hydrateLinks(std::vector<Item>& items, const std::vector<Subtask>* written = nullptr);
    // Make the item's live links equal to the given ids, inside the caller's transaction.
    void syncItemGoals(const std::string& itemId, const std::vector<std::string>& newGoalIds,
                       const std::string& now);
    void syncItemPeopleByIds(const std::string& itemId, const std::vector<std::string>& newPeopleIds,
                             const std::string& now);

    // ---- Lists and carryover (private) ----

    // `todayISO` when given, else the local day of the clock in the device's zone.
    std::string todayOr(const std::optional<std::string>& todayISO) const;

    // ---- Attachments (private) ----

    static Attachment mapAttachment(const SQLRow& row);

    // ---- Sync (private) ----

    // Absent, null or "".
    static bool isNullOrMissing(const nlohmann::json* value);
    // Whether `table` (a fixed name) holds a row with `id`, tombstoned rows included.
    bool fkExists(const std::string& table, const std::string& id);
    // The record's `column` (a fixed parent key of a link, subtask or attachment table), or the
    // stored row's when the record leaves it out.
    std::string parentId(const std::string& table, const nlohmann::json& record, const std::string& column);
    // One change of an ordered apply: pulled (`change` set) or kept (`kept` names its row, read
    // again when its turn comes, since an earlier change may have taken it).
    struct OrderedChange {
        const nlohmann::json* change = nullptr;
        std::pair<std::string, std::string> kept;
        int position = 99;
        std::int64_t seq = 0;
    };
    // Applies the changes in (table position, sequence) order inside the caller's transaction,
    // each under its own savepoint. `keptAny`: whether kept_changes may hold a row.
    std::int64_t applyInOrder(std::vector<OrderedChange>& changes, bool keptAny);
    // Outbox ids from this one on were given out while the changes being applied were written.
    std::int64_t applyOutboxBound_ = 0;
    // Kept changes of the rows `rowsSql` selects from kept_changes k, as ordered changes.
    std::vector<OrderedChange> keptInOrder(const std::string& whereSql, const std::vector<SQLValue>& params);
    // Writes one pulled change; false when it is skipped or kept for its parent.
    // laterLinkEnd: the page's later tombstone of the same link, when there is one. `keptAny` is
    // set once a change is kept.
    bool applyRemoteChange(const nlohmann::json& change, const nlohmann::json* laterLinkEnd, bool& keptAny);
    // The row's note of owed columns (local_changes_json, `owedText`) once `record` writes the
    // columns `written` over it: a value of this device's own that a pulled one replaces is owed no
    // more. None where the note stays as it is.
    std::optional<std::string> owedOver(const std::string& table, const std::string& id,
                                        const std::optional<std::string>& owedText, const nlohmann::json& record,
                                        const std::vector<std::string>& written, bool createdAtWritten);
    // Applies the kept category of an item when the item still has none and no local change of
    // its category waits; drops it either way once the category is stored.
    bool applyKeptCategory(const std::string& itemId);
    // Stores (replaces) the kept change of a record.
    void keepRecord(const std::string& table, const std::string& id, const nlohmann::json& record,
                    std::int64_t seq, const std::string& parentTable, const std::string& parentId);
    // Removes and returns the kept record of (table, id) with its sequence; with `upTo`, only one
    // kept at that sequence or below.
    std::optional<std::pair<nlohmann::json, std::int64_t>> takeKept(const std::string& table, const std::string& id,
                                                                     std::optional<std::int64_t> upTo = std::nullopt);
    // Merges the kept version of (table, id), taking it out, with `record` at `seq`: column by
    // column, the higher sequence wins; `seq` becomes the higher one.
    void mergeKept(const std::string& table, const std::string& id, nlohmann::json& record, std::int64_t& seq);
    // Removes, as removing the goal or person `to` removes its stored links, the kept links of
    // `table` whose `column` names it, and queues each removal for the Host PC, which holds the
    // link live.
    void removeKeptLinks(const std::string& table, const std::string& column, const std::string& to,
                         const std::string& now);
    // The parent row a record of `table` hangs on that this file lacks (table, id), else its first
    // parent; absent for a table without parents. An id may be "" (none named).
    std::optional<std::pair<std::string, std::string>> waitedParent(const std::string& table,
                                                                    const nlohmann::json& record, bool& missing);
    // Keeps the hash and size a pulled attachment record names (only those it carries).
    void keepHostFileState(const std::string& attachmentId, const std::optional<SQLValue>& sha256,
                           const std::optional<SQLValue>& sizeBytes);
    // Of the waiting changes the comparison moves after the creation of an item back from the
    // search index, takes out the columns the creation carries as they end; the texts the index
    // holds newer than they leave them, to go after them (item id, payload).
    std::vector<std::pair<std::string, nlohmann::json>> settleChangesOfIndexItems();
    // Takes out of the waiting changes (up to `keptUpTo`) of records the Host PC holds the columns
    // whose rows the user has since set to another value, by a change the damage took.
    void dropChangesTakenBack(std::int64_t keptUpTo);
    // Writes the recovery's mark again into its copy, where the file keeps one.
    void keepMarkCopy();
    // Settles an incoming live link against another live local link of the same pair.
    void settleLinkPair(const std::string& table, nlohmann::json& record, const std::string& itemId,
                        const std::string& otherId);

    std::shared_ptr<QuilletDatabase> db_;
    Clock clock_;
    LogSink logSink_ = logToStandardError;
};

} // namespace quillet
