#pragma once

#include <QString>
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
    // The head of the all-items list (pill filter all, no goal, no search, done left out): its
    // first AppStore::recentItemsHead tasks and notes.
    static std::vector<Item> recentItems(QuilletRepository& repo);
    // The search of the drawer's recent list and the incoming-file sheet, its first `limit`
    // items; writes nothing.
    static std::vector<Item> searchRecent(AppStore& store, const QString& query, const QString& kindFilter,
                                          std::size_t limit);
};

} // namespace quillet::app
