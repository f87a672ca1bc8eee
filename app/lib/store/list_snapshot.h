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

// What one reload reads for the filters `state` on the local day `today`: plain values, read on
// any thread and written to the store on its own.
struct ListSnapshot {
    ListState state;
    std::string today;
    std::vector<Goal> goals;
    std::vector<Person> people;
    std::vector<Category> categories;
    std::vector<Item> items;
    std::vector<Item> recentItems;
    ListCounts counts;
};

} // namespace quillet::app
