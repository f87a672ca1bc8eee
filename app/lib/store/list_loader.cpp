#include "store/list_loader.h"

#include "store/app_store.h"

#include <quillet/ids.h>
#include <quillet/text.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace quillet::app {

namespace {

// The reload's reads in their order, each result handed to `sink` as soon as its call returns.
template <typename Sink>
void readLists(QuilletRepository& repo, const ListState& state, const std::string& today, Sink&& sink) {
    sink.goals(repo.listGoals(false));
    sink.people(repo.listPeople());
    sink.categories(repo.listCategories());
    sink.items(repo.queryItems(state.activeFilter, state.activeGoalId, state.goalSubFilter, state.searchQuery,
                               state.showDone, std::nullopt));
    // Read with every reload: the list must hold what the reload saw, even for a reader that only
    // comes after later writes (a sync run's pulled records before its own reload). Its readers
    // show only its first rows of one kind, so only those are read.
    sink.recentItems(ListLoader::recentItems(repo));
    sink.counts(ListLoader::readCounts(repo, today));
}

} // namespace

std::string ListLoader::localToday(const Clock& clock) {
    return QuilletIDs::localTodayISO(clock.now(), *clock.timeZone());
}

// Writes each list and the counts to the store.
struct ListLoader::StoreWriter {
    AppStore& store;
    const std::string& today;
    void goals(std::vector<Goal> v) { store.setGoals(std::move(v)); }
    void people(std::vector<Person> v) { store.setPeople(std::move(v)); }
    void categories(std::vector<Category> v) { store.setCategories(std::move(v)); }
    void items(std::vector<Item> v) { store.setItems(std::move(v)); }
    void recentItems(std::vector<Item> v) { store.setRecentItems(std::move(v)); }
    void counts(const ListCounts& v) { applyCounts(store, v, today); }
};

void ListLoader::reload(AppStore& store) {
    // The day first: should it turn while the lists are read, the next change reloads them all.
    const ListsReadFor readFor{store.listState_, localToday(store.services().clock)};
    store.listsLoadedFor_.reset();
    readLists(store.repo(), readFor.state, readFor.today, StoreWriter{store, readFor.today});
    store.listsLoadedFor_ = readFor;
}

ListSnapshot ListLoader::read(QuilletRepository& repo, const ListState& state, const std::string& today) {
    ListSnapshot lists;
    lists.readFor = {state, today};
    struct {
        ListSnapshot& lists;
        void goals(std::vector<Goal> v) { lists.goals = std::move(v); }
        void people(std::vector<Person> v) { lists.people = std::move(v); }
        void categories(std::vector<Category> v) { lists.categories = std::move(v); }
        void items(std::vector<Item> v) { lists.items = std::move(v); }
        void recentItems(std::vector<Item> v) { lists.recentItems = std::move(v); }
        void counts(const ListCounts& v) { lists.counts = v; }
    } collector{lists};
    readLists(repo, state, today, collector);
    return lists;
}

bool ListLoader::apply(AppStore& store, ListSnapshot lists) {
    if (!(lists.readFor.state == store.listState_)) return false;
    store.listsLoadedFor_.reset();
    StoreWriter writer{store, lists.readFor.today};
    writer.goals(std::move(lists.goals));
    writer.people(std::move(lists.people));
    writer.categories(std::move(lists.categories));
    writer.items(std::move(lists.items));
    writer.recentItems(std::move(lists.recentItems));
    writer.counts(lists.counts);
    store.listsLoadedFor_ = lists.readFor;
    return true;
}

ListCounts ListLoader::readCounts(QuilletRepository& repo, const std::string& today) {
    ListCounts counts;
    counts.waiting = int(repo.countItems(PillFilter::waiting, std::nullopt, GoalSubFilter::all, "", false, today));
    counts.done = int(repo.countItems(PillFilter::done, std::nullopt, GoalSubFilter::all, "", false, today));
    counts.doneToday = int(repo.countDoneToday(today));
    // The home screen shows only how many tasks carry over; the list itself is read for its
    // observers or when asked.
    counts.carryover = int(repo.countCarryoverTasks(today));
    counts.lastPulledSeq = repo.getSyncState().lastPulledSeq;
    return counts;
}

void ListLoader::applyCounts(AppStore& store, const ListCounts& counts, const std::string& today) {
    QuilletRepository& repo = store.repo();
    store.setWaitingCount(counts.waiting);
    store.setDoneCount(counts.done);
    store.setDoneTodayCount(counts.doneToday);
    store.setCarryoverCount(counts.carryover);
    if (store.carryoverTasksWatched()) {
        store.setCarryoverTasks(repo.getCarryoverTasks(today));
    } else if (!store.carryoverTasksStale_) {
        store.carryoverTasksStale_ = true;
        std::vector<Item>().swap(store.carryoverTasks_);
        store.carryoverTasksModel_.setItems({});
    }
    // Only the settings screen shows the outbox's length.
    if (store.outboxPendingWatched())
        store.setOutboxPending(int(repo.outboxCount()));
    else
        store.outboxPendingStale_ = true;
    store.setLastPulledSeq(counts.lastPulledSeq);
    if (!store.isSyncConfigured()) store.setSyncStatusText(QStringLiteral("Local-First · 0ms"));
}

bool ListLoader::reloadItem(AppStore& store, const std::string& itemId) {
    QuilletRepository& repo = store.repo();
    const ListState state = store.listState_;
    const std::string today = localToday(store.services().clock);
    if (!(store.listsLoadedFor_ == ListsReadFor{state, today})) return false;
    // Until every list is right again a failure leaves them to a full reload.
    store.listsLoadedFor_.reset();

    const std::optional<Item> item = repo.getItem(itemId);
    // Goals count their items; people and categories do not change with an item.
    store.setGoals(repo.listGoals(false));

    // The main list: the row leaves where it was and, when the item is still on the list, enters
    // where the list's order puts it among the others (found by halves, asking the order itself).
    const std::vector<Item>& items = store.items_;
    std::optional<std::size_t> from;
    for (std::size_t row = 0; row < items.size() && !from; ++row)
        if (items[row].id == itemId) from = row;
    std::optional<std::size_t> to;
    if (item && repo.isItemOnList(itemId, state.activeFilter, state.activeGoalId, state.goalSubFilter,
                                  state.searchQuery, state.showDone, today)) {
        const auto other = [&](std::size_t row) -> const Item& { return items[from && row >= *from ? row + 1 : row]; };
        std::size_t low = 0, high = items.size() - (from ? 1 : 0);
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (repo.itemPrecedes(itemId, other(middle).id))
                high = middle;
            else
                low = middle + 1;
        }
        to = low;
    }
    store.moveItem(from, to, item);

    reloadRecentHead(store, itemId, item);
    applyCounts(store, readCounts(repo, today), today);
    store.listsLoadedFor_ = ListsReadFor{state, today};
    return true;
}

void ListLoader::reloadRecentHead(AppStore& store, const std::string& itemId, const std::optional<Item>& item) {
    QuilletRepository& repo = store.repo();
    // An item that was not in the head and is not on the all-items list now left the head as it
    // was (most changes to items of a long history).
    const bool wasInHead = std::any_of(store.recentItems_.begin(), store.recentItems_.end(),
                                       [&](const Item& known) { return known.id == itemId; });
    if (!wasInHead && !(item && repo.isItemOnList(itemId, PillFilter::all, std::nullopt, GoalSubFilter::all, "",
                                                  false)))
        return;
    const std::vector<std::string> ids = repo.queryItemsHeadIds(PillFilter::all, std::nullopt, GoalSubFilter::all, "",
                                                                false, std::size_t(AppStore::recentItemsHead));
    std::unordered_map<std::string_view, const Item*> loaded;
    for (const Item& known : store.recentItems_) loaded.emplace(known.id, &known);
    std::vector<Item> recent;
    recent.reserve(ids.size());
    for (const std::string& id : ids) {
        if (id == itemId && item) {
            recent.push_back(*item);
        } else if (const auto found = loaded.find(id); found != loaded.end() && id != itemId) {
            recent.push_back(*found->second);
        } else if (std::optional<Item> read = repo.getItem(id)) {
            // An item from beyond the head, moved up by the change.
            recent.push_back(std::move(*read));
        }
    }
    store.setRecentItems(std::move(recent));
}

std::vector<Item> ListLoader::recentItems(QuilletRepository& repo) {
    return repo.queryItemsHead(PillFilter::all, std::nullopt, GoalSubFilter::all, "", false,
                               std::size_t(AppStore::recentItemsHead), std::nullopt);
}

std::vector<Item> ListLoader::searchRecent(AppStore& store, const QString& query, const QString& kindFilter,
                                           std::size_t limit) {
    std::optional<ItemKind> kind;
    if (kindFilter != QLatin1String("all")) {
        kind = fromRawValue<ItemKind>(kindFilter.toStdString());
        // No item has a kind of another name.
        if (!kind) return {};
    }
    const std::string trimmed = text::trimWhitespaceAndNewlines(query.toStdString());
    if (trimmed.empty()) {
        std::vector<Item> out;
        for (const Item& item : store.recentItems()) {
            if (out.size() >= limit) break;
            if (!kind || item.kind == *kind) out.push_back(item);
        }
        return out;
    }
    try {
        return store.repo().searchItems(trimmed, kind, limit);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace quillet::app
