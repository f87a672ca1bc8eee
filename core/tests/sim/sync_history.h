#pragma once

// One seeded history of the sync simulation: a plan of steps (which device does what, with a
// seed for its choices and its request faults), the run of that plan against a simulated Host PC,
// and the invariants checked during and after it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/host_pc_model.h"

namespace quillet::testing {
class PowerCutDisk;
}

namespace quillet::sim {

enum class StepKind {
    createItem,
    editItem,
    setDate,
    setStatus,
    deleteItem,
    restoreItem,
    relink,
    createGoal,
    renameGoal,
    deleteGoal,
    createPerson,
    renamePerson,
    deletePerson,
    addFile,
    editFile,
    deleteFile,
    previewFile,
    moveClock,
    sync,
    // The device starts here, with a fresh file; a device whose plan holds this step does nothing
    // before it (and joins before the end when the step is dropped).
    join,
    // The device's file is damaged, as a disk fault or a torn write leaves it, and recovered.
    recover,
    // The same, where what the device still owes the Host PC rests on the damaged pages: the
    // recovery's mark before the first sync after it, the outbox while a pulled change waits for
    // its parent, or a goal's or person's page with the outbox.
    recoverWaiting,
    // A goal or person that pulled links wait on (for their item) is removed.
    removeAwaitedParent,
    // The device's power goes: its file is put back to its last sync to disk.
    powerCut,
    // A sync, or a file opened, whose power goes after one of its commits or once the Host PC has
    // taken one of its requests (or right after it).
    powerCutInSync,
    powerCutOpeningFile,
    // The app is closed and its file copied aside; later that copy is put back in its place.
    backUp,
    restoreBackup,
    // A sync in which every download of a file's bytes is refused.
    syncDownloadsRefused,
    // A file opened while the Host PC cannot be reached.
    previewOffline,
    // Offline, an item is removed, set to another status or priority, or retitled; many other
    // items are edited; the change is taken back. The outbox's last leaf is then damaged, with the
    // taking back on it, and the file recovered.
    takeBack,
    // A removed person comes back.
    restorePerson,
    // An item or person the Host PC once brought back is removed, and the removal lost with the
    // outbox (and the item's row, now and then, with a leaf of the items) before any sync.
    removeRestored,
    // The app is closed and its whole folder copied aside: the file with the mark beside it. A
    // later restore puts both back.
    backUpFolder,
    // An item changed, and changed again while the push of that change waits for its reply; half
    // the time then, after many edits of others, changed twice more, and the outbox's last leaf,
    // with those two, damaged and the file recovered.
    changeWhilePushWaits,
    // A note moved to another day, which moves its creation time.
    moveNoteDay,
    // An item changed and synced with the file in use; then a frame of a page one of the sync's
    // commits wrote before another wrote it again (an acknowledgement's, then the pull's) damaged,
    // and the file recovered.
    damagePullAfterAck,
};

const char* stepName(StepKind kind);

struct Step {
    int device = 0;
    StepKind kind = StepKind::sync;
    // Seeds the step's choices and, for exchanges with the Host PC, its faults.
    std::uint64_t seed = 0;
    // Seconds of the simulation's time before the step.
    double pause = 0;
};

struct Plan {
    int devices = 2;
    HostPcModel::PullForm pullForm = HostPcModel::PullForm::latestRecords;
    double faultRate = 0.1;
    std::vector<Step> steps;
    // Above 0: the Host PC answers each pull with a page of 1 to pageCap changes, sizes drawn from
    // pageSeed, whatever the device asks for.
    std::int64_t pageCap = 0;
    std::uint64_t pageSeed = 0;
    // The Host PC merges a change made on an older version than another device's without naming
    // it among the conflicts of its reply.
    bool silentMerges = false;

    static Plan generate(std::uint64_t seed, double faultRate);
};

struct Outcome {
    // The invariant that failed and how; absent when the history passed.
    std::optional<std::string> failure;
    // What happened, step by step, with every exchange and its fault.
    std::vector<std::string> log;
    // The synced tables, outbox and sync state of every device at the end.
    std::string finalState;
};

// Runs on `disk`, SQLite's files' disk while it lives, whose power the plan's steps may cut.
Outcome runPlan(const Plan& plan, testing::PowerCutDisk& disk);

// A shorter plan that fails the same invariant, found by dropping steps.
Plan shrink(const Plan& plan, const std::string& invariant, testing::PowerCutDisk& disk);

// The plan as C++ initialiser text, for keeping a failing history as a regression case.
std::string describe(const Plan& plan);

// The invariant's name: the failure text up to its first colon.
std::string invariantOf(const std::string& failure);

} // namespace quillet::sim
