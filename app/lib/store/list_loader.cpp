#include "store/list_loader.h"

#include "store/app_store.h"

#include "models/drawer_view_model.h"
#include "models/incoming_file_sheet_model.h"

#include <quillet/text.h>

namespace quillet::app {

// Every reader of the all-items list cuts it to at most this many rows of one kind.
static_assert(AppStore::recentItemsHead >= DrawerViewModel::searchLimit &&
              AppStore::recentItemsHead >= DrawerViewModel::recentLimit &&
              AppStore::recentItemsHead >= IncomingFileSheetModel::maxResults);

void ListLoader::reload(AppStore& store) {
    QuilletRepository& repo = store.repo();
    const ListState& state = store.listState_;
    store.setGoals(repo.listGoals(false));
    store.setPeople(repo.listPeople());
    store.setCategories(repo.listCategories());
    store.setItems(repo.queryItems(state.activeFilter, state.activeGoalId, state.goalSubFilter, state.searchQuery,
                                   state.showDone, std::nullopt));
    // Read with every reload: the list must hold what the reload saw, even for a reader that only
    // comes after later writes (a sync run's pulled records before its own reload). Its readers
    // show only its first rows of one kind, so only those are read.
    store.setRecentItems(recentItems(repo));
    store.setWaitingCount(
        int(repo.countItems(PillFilter::waiting, std::nullopt, GoalSubFilter::all, "", false, std::nullopt)));
    store.setDoneCount(
        int(repo.countItems(PillFilter::done, std::nullopt, GoalSubFilter::all, "", false, std::nullopt)));
    store.setDoneTodayCount(int(repo.countDoneToday(std::nullopt)));
    // The home screen shows only how many tasks carry over; the list itself is read for its
    // observers or when asked.
    store.setCarryoverCount(int(repo.countCarryoverTasks(std::nullopt)));
    if (store.carryoverTasksWatched()) {
        store.setCarryoverTasks(repo.getCarryoverTasks(std::nullopt));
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
    store.setLastPulledSeq(repo.getSyncState().lastPulledSeq);
    if (!store.isSyncConfigured()) store.setSyncStatusText(QStringLiteral("Local-First · 0ms"));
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
