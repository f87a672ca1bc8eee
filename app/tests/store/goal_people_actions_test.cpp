/*
 * Runs the goal and people actions against a store from the fixture and reads the outcome from
 * what a user or maintainer would notice: the toast, the lists, the console lines, haptics, the
 * clipboard and the opened links. Most tests go through AppStore. One builds GoalPeopleActions
 * directly on a context of recording callbacks, because the order of its calls is the thing being
 * checked. Case tables build a new fixture for each row, so nothing carries over between rows.
 * Settings, sync backend and URL opener are put into the fixture before its store is first asked
 * for.
 */
#include "support/fake_sync_backend.h"
#include "support/store_fixture.h"

#include <QPromise>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using quillet::app::testing::StoreFixture;

namespace {

QString toastText(const AppStore& store) {
    return store.toast() ? store.toast()->message : QStringLiteral("<none>");
}

// The name doubles as the id, so two contacts made with one name also share an id. Tests that need
// a nickname or an appleContactId set them on the result.
AppleContactCandidate contact(const QString& name, const QString& phone) {
    return AppleContactCandidate{.id = name,
                                 .name = name,
                                 .phone = phone,
                                 .rawPhone = phone,
                                 .org = {},
                                 .nickname = {},
                                 .appleContactId = {}};
}

} // namespace

TEST(GoalActions, CreateUpdateDelete) {
    StoreFixture f;
    AppStore& store = f.store();

    // The title is trimmed before it is stored: "  Work " becomes 'Work' in the toast.
    EXPECT_TRUE(store.createGoal("  Work ", {}));
    EXPECT_EQ(toastText(store), "Goal 'Work' created");
    ASSERT_EQ(store.goals().size(), 1u);
    // A copy, because its id is used again below after the goal has been renamed and then deleted.
    const Goal work = store.goals()[0];

    // A title of blanks is refused with false and one console line. No new toast replaces the
    // earlier one, so the text still names 'Work'.
    EXPECT_FALSE(store.createGoal("   ", {}));
    EXPECT_EQ(toastText(store), "Goal 'Work' created");
    ASSERT_EQ(f.console->lines.size(), 1);
    EXPECT_TRUE(f.console->lines[0].startsWith("[Quillet createGoal error] "));

    EXPECT_TRUE(store.updateGoal(QString::fromStdString(work.id), "Kerja", {"kantor"}, 3));
    EXPECT_EQ(toastText(store), "Goal 'Kerja' updated");
    EXPECT_EQ(store.goals()[0].title, "Kerja");

    store.deleteGoal(store.goals()[0]);
    EXPECT_EQ(toastText(store), "Goal 'Kerja' deleted");
    EXPECT_TRUE(store.goals().empty());

    // A goal deleted meanwhile: nothing visible happens.
    store.setToast(std::nullopt);
    // The id no longer matches a goal, which counts as a quiet miss: false, no toast, and the
    // console stays at the one line the blank title left.
    EXPECT_FALSE(store.updateGoal(QString::fromStdString(work.id), "Lagi", {}, 1));
    EXPECT_FALSE(store.toast());
    EXPECT_EQ(f.console->lines.size(), 1);
}

TEST(GoalActions, DeletingTheOpenGoalReturnsToToday) {
    struct Case {
        bool deleteOpenGoal;
        PillFilter filterAfter;
        bool goalStaysOpen;
    };
    // Deleting the open goal closes it and moves the filter to today. Deleting another goal leaves
    // both the filter and the open goal as they were.
    for (const Case c : {Case{true, PillFilter::today, false}, Case{false, PillFilter::done, true}}) {
        StoreFixture f;
        AppStore& store = f.store();
        store.createGoal("Rumah", {});
        store.createGoal("Kantor", {});
        // Both goals are copied before the delete changes the list. Which title comes first does
        // not matter, as the roles are given by position.
        const Goal open = store.goals()[0];
        const Goal other = store.goals()[1];
        // The filter starts at done, not today, so a return to today can be told from a filter
        // nobody touched.
        store.selectFilter(PillFilter::done);
        store.selectGoal(QString::fromStdString(open.id));
        store.deleteGoal(c.deleteOpenGoal ? open : other);
        EXPECT_EQ(store.activeFilter(), c.filterAfter);
        EXPECT_EQ(store.activeGoalId().has_value(), c.goalStaysOpen);
    }
}

TEST(PeopleActions, PromoteAndDelete) {
    StoreFixture f;
    AppStore& store = f.store();
    AppleContactCandidate ana = contact("Ana Putri", "6281234567890");
    ana.nickname = "Nana";
    ana.appleContactId = "uid-1";
    // The second argument tells whether the contact is part of an import: false shows a toast for
    // this contact, true keeps quiet.
    const auto person = store.promoteAppleContact(ana, false);
    ASSERT_TRUE(person);
    EXPECT_EQ(toastText(store), "Saved & synced @Ana Putri");
    EXPECT_EQ(person->phone, "6281234567890");
    EXPECT_EQ(person->appleContactId, "uid-1");
    // The nickname is stored as an alias in lower case: "Nana" is found as "nana".
    EXPECT_NE(std::find(person->aliases.begin(), person->aliases.end(), "nana"), person->aliases.end());
    ASSERT_EQ(store.people().size(), 1u);

    store.setToast(std::nullopt);
    // Saving the same contact again succeeds and updates the person already there, so the list
    // still holds one.
    EXPECT_TRUE(store.promoteAppleContact(ana, true));
    EXPECT_FALSE(store.toast());
    EXPECT_EQ(store.people().size(), 1u);

    // Storage refuses a contact without a name: a contact picked on its own says so, one of an
    // import leaves that to the import.
    store.setToast(std::nullopt);
    EXPECT_FALSE(store.promoteAppleContact(contact("", ""), true));
    EXPECT_FALSE(store.toast());
    EXPECT_FALSE(store.promoteAppleContact(contact("", ""), false));
    EXPECT_EQ(toastText(store), "Failed to save contact");

    store.deletePerson(store.people()[0]);
    EXPECT_EQ(toastText(store), "Deleted @Ana Putri");
    EXPECT_TRUE(store.people().empty());
    // Neither saving a single contact nor deleting a person gives haptic feedback, unlike a
    // complete import.
    EXPECT_TRUE(f.haptics->impacts.empty());
}

TEST(PeopleActions, ImportCountsWhatWasSaved) {
    struct Case {
        bool configured;
        QList<AppleContactCandidate> candidates;
        int saved;
        QString toast;
    };
    // A contact without a phone number is accepted; the missing name is what makes storage refuse
    // one.
    const QList<AppleContactCandidate> two{contact("Ana", "081234567890"), contact("Budi", "")};
    // Storage refuses a contact without a name.
    const QList<AppleContactCandidate> threeOneFailing{contact("Ana", "081234567890"), contact("", ""),
                                                       contact("Budi", "")};
    const std::vector<Case> cases{
        {false, two, 2, "Imported 2 contacts"},
        {true, two, 2, "Imported 2 · syncing..."},
        {false, {contact("Ana", "")}, 1, "Imported 1 contacts"},
        {true, {}, 0, "<none>"},
        // Fewer stored than chosen: said so, with no sync to wait for.
        {false, threeOneFailing, 2, "Imported 2 of 3 contacts · storage refused"},
        {true, threeOneFailing, 2, "Imported 2 of 3 contacts · storage refused"},
        {true, {contact("", "")}, 0, "Imported 0 of 1 contacts · storage refused"},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        // A sync counts as configured once both the mode and the host are set. The assertion
        // further down confirms it before the import runs.
        if (c.configured) {
            f.settings()->setValue("quillet.syncMode", "client");
            f.settings()->setValue("quillet.hostURL", "http://host:8080");
        }
        auto backend = std::make_shared<quillet::app::testing::FakeSyncBackend>();
        f.syncBackend = backend;
        AppStore& store = f.store();
        ASSERT_EQ(store.isSyncConfigured(), c.configured);
        QFuture<int> future = store.importAppleContacts(c.candidates);
        // An empty import is also "all stored" (0 of 0), which is why the checks below ask for at
        // least one saved contact as well.
        const bool allStored = c.saved == c.candidates.size();
        // The import finishes with the sync it starts.
        EXPECT_EQ(backend->openRuns(), c.configured && allStored && c.saved > 0 ? 1u : 0u);
        // The test ends the run itself. While a run is open the import's future stays unfinished,
        // and the assertion below would fail.
        if (backend->openRuns() > 0) backend->finishRun(quillet::app::testing::FakeSyncBackend::synced());
        ASSERT_TRUE(future.isFinished());
        EXPECT_EQ(future.result(), c.saved);
        EXPECT_EQ(toastText(store), c.toast);
        EXPECT_EQ(int(store.people().size()), c.saved);
        EXPECT_EQ(f.haptics->impacts.size(), allStored && c.saved ? 1u : 0u);
        // Each refused contact leaves one console line: three chosen and two saved gives one.
        EXPECT_EQ(f.console->linesStartingWith("[Quillet promoteAppleContact error] ").size(),
                  c.candidates.size() - c.saved);
    }
}

// The context's callbacks write their names into one list, so the order across reload, toast and
// sync can be compared as a whole.
TEST(PeopleActions, ImportFinishesWithTheSyncItStarts) {
    StoreFixture f;
    AppStore& store = f.store();
    QPromise<void> run;
    std::vector<std::string> steps;
    ActionContext context;
    context.repo = &store.repo();
    context.services = f.services();
    context.reloadAll = [&] { steps.push_back("reload"); };
    context.scheduleDebouncedSync = [&] { steps.push_back("schedule"); };
    context.showToast = [&](const QString& m, const std::optional<QString>&, bool,
                            std::optional<ItemStatus>) { steps.push_back(m.toStdString()); };
    context.isSyncConfigured = [] { return true; };
    context.syncNow = [&] {
        // The promise is started here and finished by the test later, which keeps the sync running
        // while the import's state is looked at.
        steps.push_back("sync now");
        run.start();
        return run.future();
    };
    GoalPeopleActions actions(context);

    QFuture<int> future =
        actions.importAppleContacts({contact("Ana", "0812345678"), contact("Budi", "0813345678")});
    // Each save only schedules a sync; the lists are read once at the end.
    EXPECT_EQ(steps, (std::vector<std::string>{"schedule", "schedule", "reload", "Imported 2 · syncing...",
                                               "sync now"}));
    // Both people are already stored at this point; only the sync holds the future open. Its
    // result is the number saved, not anything the sync reports.
    EXPECT_FALSE(future.isFinished());
    run.finish();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), 2);
}

TEST(PeopleActions, PhoneLinksAndCopies) {
    struct Case {
        const char* name;
        std::function<void(AppStore&)> act;
        bool whatsAppInstalled;
        QList<QUrl> opened;
        QString toast;
        QString clipboard;
    };
    // Spaces and dashes are dropped and a leading 0 becomes the country code 62: "0812 3456 7890"
    // opens as 6281234567890. A copied number is laid out for reading instead, and text that is no
    // number is copied trimmed.
    const std::vector<Case> cases{
        {"web chat without an app",
         [](AppStore& s) { s.openWhatsApp("0812 3456 7890"); },
         false,
         {QUrl("https://wa.me/6281234567890")},
         "<none>",
         ""},
        {"the app when installed",
         [](AppStore& s) { s.openWhatsApp("0812 3456 7890"); },
         true,
         {QUrl("whatsapp://send?phone=6281234567890")},
         "<none>",
         ""},
        {"no number for chat",
         [](AppStore& s) { s.openWhatsApp("abc"); },
         true,
         {},
         "Invalid WhatsApp number",
         ""},
        {"call",
         [](AppStore& s) { s.callPhone("0812 3456 7890"); },
         false,
         {QUrl("tel:+6281234567890")},
         "<none>",
         ""},
        {"no number to call", [](AppStore& s) { s.callPhone(""); }, false, {}, "No phone number", ""},
        {"copy",
         [](AppStore& s) { s.copyPhone("0812-3456-7890"); },
         false,
         {},
         "Copied: +62 812-3456-7890",
         "+62 812-3456-7890"},
        {"copy a text that is no number",
         [](AppStore& s) { s.copyPhone(" Kantor "); },
         false,
         {},
         "Copied: Kantor",
         "Kantor"},
        {"copy nothing", [](AppStore& s) { s.copyPhone(""); }, false, {}, "<none>", ""},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.urlOpener->whatsAppInstalled = c.whatsAppInstalled;
        AppStore& store = f.store();
        c.act(store);
        EXPECT_EQ(f.urlOpener->opened, c.opened) << c.name;
        EXPECT_EQ(toastText(store), c.toast) << c.name;
        EXPECT_EQ(f.clipboard->text(), c.clipboard) << c.name;
        // A copy is the one action here that gives haptic feedback, so a filled clipboard stands
        // for it. Copying nothing gives neither.
        EXPECT_EQ(f.haptics->impacts.size(), c.clipboard.isEmpty() ? 0u : 1u) << c.name;
        // An invalid or missing number is told to the user at most by a toast and is not logged as
        // an error.
        EXPECT_TRUE(f.console->lines.isEmpty()) << c.name;
    }
}

TEST(PeopleActions, ARefusedLinkLogsItsScheme) {
    StoreFixture f;
    // No application takes the link, so opening it fails after the number has been accepted.
    f.urlOpener->handlerAvailable = false;
    AppStore& store = f.store();
    store.callPhone("0812 3456 7890");
    // The line holds the scheme alone, so the phone number does not end up in the log.
    EXPECT_EQ(f.console->lines, QStringList{"[Quillet openURL error] tel"});
    EXPECT_FALSE(store.toast());
}
