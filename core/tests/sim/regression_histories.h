#pragma once

// Shortest histories of faults the simulation found, kept so that each stays mended whatever
// later changes do to the seeds' plans.

#include <string>
#include <utility>
#include <vector>

#include "sim/sync_history.h"

namespace quillet::sim {

inline std::vector<std::pair<std::string, Plan>> regressionHistories() {
    using Form = HostPcModel::PullForm;
    return {
        // A person deleted on one device reaches the other as a record of only the deleted
        // columns; the device that has the person must delete it too.
        {"bare tombstone of a stored row",
         {2, Form::changeLog, 0,
          {{1, StepKind::createPerson, 1u, 60},
           {1, StepKind::sync, 2u, 60},
           {0, StepKind::sync, 3u, 60},
           {1, StepKind::deletePerson, 4u, 60}}}},
        // A relink tombstones a link with a record that leaves out its item and person.
        {"bare tombstone of a link",
         {5, Form::changeLog, 0.1,
          {{1, StepKind::createGoal, 11494349795192724045u, 94},
           {1, StepKind::createItem, 4951618985558881704u, 76},
           {1, StepKind::relink, 16350859679950309625u, 4}}}},
    };
}

} // namespace quillet::sim
