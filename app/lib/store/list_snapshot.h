#pragma once

#include "store/list_state.h"

#include <QtGlobal>
#include <string>
#include <vector>
#include <quillet/records.h>

namespace quillet::app {

// The counts a reload reads.
struct ListCounts {
    int waiting = 0;
    int done = 0;
    int doneToday = 0;
    int carryover = 0;
    qint64 lastPulledSeq = 0;
};

// The filters and local day a reload read the lists for.
struct ListsReadFor {
    ListState state;
    std::string today;

    friend bool operator==(const ListsReadFor&, const ListsReadFor&) = default;
};

// What one reload reads: plain values, read on any thread and written to the store on its own.
struct ListSnapshot {
    ListsReadFor readFor;
    std::vector<Goal> goals;
    std::vector<Person> people;
    std::vector<Category> categories;
    std::vector<Item> items;
    std::vector<Item> recentItems;
    ListCounts counts;
};

} // namespace quillet::app
