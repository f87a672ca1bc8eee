#pragma once

#include "store/list_snapshot.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>
#include <quillet/records.h>
#include <quillet/repository.h>

namespace quillet::app {

class AppStore;

// Reads the store's lists and counts from the repository, one call after another, each result
// written as soon as its call returns.
class ListLoader {
public:
    ListLoader() = delete;
    // Throws the first repository failure; what was written before it stays.
    static void reload(AppStore& store);
    // Every list and count of a reload for `state` on the local day `today`; touches no store, so
    // it may run on any thread that may use `repo`.
    static ListSnapshot read(QuilletRepository& repo, const ListState& state, const std::string& today);
    // Writes what read() gave, as reload() would; false, with nothing written, when the store's
    // filters are no longer those it was read for.
    static bool apply(AppStore& store, ListSnapshot lists);
    // After a change of the one item `itemId` and of nothing else, the lists and counts as
    // reload() would read them: the item and the counts are read again, and the item's row is
    // placed by the list's own rule and order. False, with nothing written, when the lists are
    // not those a reload of the current filters and day left; throws the first repository
    // failure, leaving the lists for a full reload.
    static bool reloadItem(AppStore& store, const std::string& itemId);
    // The head of the all-items list (pill filter all, no goal, no search, done left out): its
    // first AppStore::recentItemsHead tasks and notes.
    static std::vector<Item> recentItems(QuilletRepository& repo);
    // The search of the drawer's recent list and the incoming-file sheet, its first `limit`
    // items; writes nothing.
    static std::vector<Item> searchRecent(AppStore& store, const QString& query, const QString& kindFilter,
                                          std::size_t limit);
    // The local day the lists are read for.
    static std::string localToday(const Clock& clock);
    // The counts a reload reads.
    static ListCounts readCounts(QuilletRepository& repo, const std::string& today);

private:
    struct StoreWriter;

    // The counts, the carry-over list while observed, the outbox count and the sync state.
    static void applyCounts(AppStore& store, const ListCounts& counts, const std::string& today);
    // The all-items list's head read again by id: loaded items stay, only new ones are read.
    static void reloadRecentHead(AppStore& store, const std::string& itemId, const std::optional<Item>& item);
};

} // namespace quillet::app
