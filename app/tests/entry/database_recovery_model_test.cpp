// What the damaged-file window says of a recovery is true when it says it, and a step that failed
// is reported as failed, never as done.
#include "entry/database_recovery_model.h"

#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>
#include <quillet/database_error.h>

#include "support/held_recovery.h"
#include "support/print_qstring.h"

namespace quillet::app::testing {
namespace {

using Table = DatabaseRecoveryReport::Table;

// Builds the common base of the cases: the sync identity kept and the recovered path set, the
// other flags left as the struct has them. A case then sets only what it differs in, and one about
// a lost or renewed device must clear deviceKept itself.
DatabaseRecoveryReport reportWith(std::int64_t fromRows, std::int64_t fromIndex, std::vector<Table> tables) {
    DatabaseRecoveryReport report;
    report.itemsFromRows = fromRows;
    report.itemsFromIndex = fromIndex;
    report.tables = std::move(tables);
    report.deviceKept = true;
    report.recoveredPath = "/data/recovered.db";
    return report;
}

// Each report's text holds what it must and none of what would be untrue of it.
TEST(DatabaseRecoveryModel, TheReportSaysWhatCameBackAndNothingElse) {
    // Each table entry gives a name, the records read, the records left out and whether damaged
    // pages were met. So 5 rows and 2 from the index make "7 items came back", item_goals gives
    // "links to goals 4" and "3 records were left out", and only items is named as damaged.
    DatabaseRecoveryReport lost = reportWith(5, 2, {{"items", 5, 0, true}, {"item_goals", 4, 3, false}});
    lost.itemsLost = 1;
    lost.syncs = true;
    // No item came back, but one sync_state record did, which is enough for the report to name a
    // new file instead of saying that nothing could be read.
    DatabaseRecoveryReport settingsOnly =
        reportWith(0, 0, {{"items", 0, 0, true}, {"sync_state", 1, 0, false}});
    // With deviceKept cleared and deviceRenewed not set, the report must say the sync settings
    // were lost. syncs is not set either, so no sentence may promise what the next sync pulls.
    DatabaseRecoveryReport newDevice = reportWith(3, 0, {{"items", 3, 0, false}, {"sync_state", 0, 0, true}});
    newDevice.deviceKept = false;
    // Also without the kept device, but deviceRenewed turns the sentence on lost settings into the
    // one on syncing as a new device.
    DatabaseRecoveryReport renewed = reportWith(3, 0, {{"items", 3, 0, false}, {"sync_outbox", 0, 0, true}});
    renewed.deviceKept = false;
    renewed.deviceRenewed = true;
    renewed.schemaDamaged = true;
    renewed.syncs = true;
    // The outbox is damaged while deviceKept stays true from reportWith, so the text must speak of
    // comparing with the Host PC and not of a new device.
    DatabaseRecoveryReport compared =
        reportWith(30, 0, {{"items", 30, 0, false}, {"sync_outbox", 4, 0, true}});
    compared.firstSyncCompares = true;
    compared.syncs = true;
    const struct {
        const char* name;
        DatabaseRecoveryReport report;
        QStringList says;
        // Mostly sentences that belong to other cases, so that a condition which lets one through
        // too often is caught.
        QStringList neverSays;
    } cases[] = {
        {"nothing read",
         DatabaseRecoveryReport{},
         {"Nothing could be read from this file"},
         {"came back", "new file is"}},
        {"only the sync settings read",
         settingsOnly,
         {"No items could be read.", "The new file is /data/recovered.db"},
         {"Nothing could be read", "Damaged pages were met in items, sync"}},
        {"items lost and links left out",
         lost,
         {"7 items came back: 5 from their own rows, 2 from the search index",
          "1 more item is named in the file, but its text could be read nowhere.",
          "Also read (removed ones included): links to goals 4.", "Damaged pages were met in items:",
          "3 records were left out", "The next sync pulls everything again from the Host PC"},
         {"Nothing could be read", "sync settings could not be read", "sent to it again"}},
        {"the sync settings lost",
         newDevice,
         {"3 items came back, each from its own row.", "The sync settings could not be read",
          "Damaged pages were met in sync settings:"},
         {"from the search index", "The next sync pulls", "left out", "more item"}},
        {"the outbox's counter lost under a damaged schema",
         renewed,
         {"3 items came back, each from its own row.", "The file's list of its tables was damaged",
          "this computer now syncs as a new device", "The next sync pulls everything again"},
         {"The sync settings could not be read", "left out", "sent to it again"}},
        {"the outbox damaged",
         compared,
         {"Damaged pages were met in changes waiting to sync:",
          "The list of changes waiting for the Host PC was damaged: the next sync first compares this file "
          "with "
          "the Host PC, and sends the changes made here that it lacks.",
          "the text typed here is kept beside it as a copy"},
         {"left out", "new device", "sent to it again"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = DatabaseRecoveryModel::reportText(c.report);
        // Matches are by substring: the order of the sentences and the wording between them are
        // left open.
        for (const QString& said : c.says)
            EXPECT_TRUE(text.contains(said)) << text.toStdString() << "\nlacks: " << said.toStdString();
        for (const QString& unsaid : c.neverSays)
            EXPECT_FALSE(text.contains(unsaid)) << text.toStdString() << "\nholds: " << unsaid.toStdString();
    }
}

// A recovery that fails (a full disk) says so and can be tried again; a recovered file that cannot
// be put in place says so, asks for no start again, and the recovery stays at hand.
TEST(DatabaseRecoveryModel, AFailedStepSaysSoAndAsksForNoStartAgain) {
    // Both are captured by reference, so every run of the recovery function sees the test's own
    // variables. The test changes full only once a run has ended.
    int recoveries = 0;
    bool full = true;
    DatabaseRecoveryModel recovery(
        "/data/quillet.db",
        [&](const std::string& damaged, const std::string& recovered, std::stop_token) {
            ++recoveries;
            // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not
            // compile in a lambda that returns a report.
            EXPECT_EQ(damaged, "/data/quillet.db");
            EXPECT_EQ(recovered, "/data/recovered.db");
            if (full)
                throw QuilletDatabaseError::executeFailed("database or disk is full",
                                                          QuilletDatabaseError::Cause::diskFull);
            return reportWith(4, 0, {{"items", 4, 0, false}});
        },
        [](const std::string&, const std::string&) -> std::string {
            // A body that only throws would have its return type deduced as void, hence the
            // std::string spelled out above.
            throw std::filesystem::filesystem_error("rename",
                                                    std::make_error_code(std::errc::permission_denied));
        });
    QSignalSpy changed(&recovery, &DatabaseRecoveryModel::stateChanged);
    QSignalSpy restart(&recovery, &DatabaseRecoveryModel::restartRequested);

    recovery.recover();
    // The state is checked before each wait, so an end already signalled is not waited for again,
    // and a change that does not end the run only leads to another wait.
    while (recovery.state() == DatabaseRecoveryModel::Recovering)
        ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(recovery.state(), DatabaseRecoveryModel::Failed);
    EXPECT_TRUE(recovery.report().startsWith("The recovery failed:")) << recovery.report().toStdString();
    EXPECT_TRUE(recovery.report().contains("database or disk is full")) << recovery.report().toStdString();
    // Nothing to use after a failure.
    recovery.useRecovered();
    EXPECT_EQ(recovery.state(), DatabaseRecoveryModel::Failed);

    full = false;
    recovery.recover();
    while (recovery.state() == DatabaseRecoveryModel::Recovering)
        ASSERT_TRUE(changed.wait(10000));
    // The count goes up before the throw, so the failed run is in it: one run for each recover().
    EXPECT_EQ(recoveries, 2);
    ASSERT_EQ(recovery.state(), DatabaseRecoveryModel::Recovered);
    EXPECT_TRUE(recovery.report().startsWith("4 items came back")) << recovery.report().toStdString();

    recovery.useRecovered();
    // A failed placing ends in the same state as a failed recovery; only the report's text tells
    // them apart.
    EXPECT_EQ(recovery.state(), DatabaseRecoveryModel::Failed);
    EXPECT_TRUE(recovery.report().startsWith("The recovered file could not be put in place"))
        << recovery.report().toStdString();
    // The spy has listened since before the first run, so this covers both failures and the
    // successful recovery between them.
    EXPECT_EQ(restart.count(), 0);
}

// The model's end during a recovery (the app quitting) stops it and waits only for it to let go,
// not for its own end, which here never comes.
TEST(DatabaseRecoveryModel, ItsEndStopsARecoveryStillRunning) {
    // Declared outside the block so that it outlives the model and can still be asked once the
    // model is gone.
    HeldRecovery held;
    {
        const auto recovery = held.model("/data/quillet.db");
        recovery->recover();
        // Were the recovery not running here, the model's end would have nothing to stop and the
        // checks below would prove nothing.
        ASSERT_EQ(recovery->state(), DatabaseRecoveryModel::Recovering);
    }
    EXPECT_TRUE(held.stopped());
    EXPECT_FALSE(held.endedByItself());
}

} // namespace
} // namespace quillet::app::testing
