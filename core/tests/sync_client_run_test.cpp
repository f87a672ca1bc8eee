/*
 * Runs whole passes of syncOnce against a fake host and compares the returned SyncResult, the
 * local database and the requests the host saw. A pass sends the outbox to the push route in
 * batches, then reads pages of changes from the pull route, starting at the stored lastPulledSeq.
 * Scripted replies are used up one per request in the order given, after which the host's
 * in-memory model answers; FakeHostPc::always keeps a reply in place. Tests that loop over a table
 * call startOver() for each row, so that outbox entries and the pull position do not carry over.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "quillet/sync_state.h"
#include "support/sync_test_fixture.h"

namespace quillet {
namespace {

using nlohmann::json;
using Reply = FakeHostPc::Reply;
using namespace std::chrono_literals;

constexpr const char* push = "/api/v1/sync/push";
constexpr const char* pull = "/api/v1/sync/pull";
// Scripted where a test looks at the push, so that the pulled count does not depend on what the
// in-memory model would hand out. It names no next_seq, so the pull position stays where it was.
const std::string emptyPage = R"({"changes":[],"has_more":false})";

class SyncClientRun : public SyncTestFixture {};

// A blank address means syncing is not set up, which is a state of its own: "Local" instead of
// "Offline", with no pending count although one entry is waiting.
TEST_F(SyncClientRun, NoHostIsLocal) {
    addGoals(1);
    QuilletSyncClient client(repo, "  ", "key", cache, 10);
    const SyncResult result = client.syncOnce();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.statusText, "Local");
    EXPECT_EQ(result.error, "Host URL not set.");
    EXPECT_TRUE(host.requests().empty());
}

// 450 entries go as 200 + 200 + 50. Exactly 200 fill one batch, and no empty request follows it.
// With nothing to send there is no push at all, and the status drops the arrows because nothing
// moved either way.
TEST_F(SyncClientRun, PushesInBatchesOf200) {
    struct Case {
        int entries;
        std::vector<std::size_t> batches;
        std::string status;
    } cases[] = {
        {450, {200, 200, 50}, "Synced \u00b7 07:00 (\u2191450 \u21930)"},
        {200, {200}, "Synced \u00b7 07:00 (\u2191200 \u21930)"},
        {0, {}, "Synced \u00b7 07:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        startOver();
        // A host for each row, since the requests of earlier rows would otherwise be counted too.
        FakeHostPc fresh;
        addGoals(c.entries);
        fresh.script("GET", pull, Reply::answer(200, emptyPage));
        // The line break, as left by pasting a key, must be gone by the time the header is built;
        // the check below expects a plain "key".
        QuilletSyncClient client(repo, fresh.baseURL(), "key\n", cache, 10);
        const SyncResult result = client.syncOnce();
        EXPECT_TRUE(result.ok) << result.error.value_or("");
        EXPECT_EQ(result.statusText, c.status);
        EXPECT_EQ(result.pushed, c.entries);
        EXPECT_EQ(result.error, std::nullopt);

        const auto pushes = fresh.requests("POST", push);
        ASSERT_EQ(pushes.size(), c.batches.size());
        for (std::size_t i = 0; i < pushes.size(); ++i) {
            const json body = pushes[i].json();
            EXPECT_EQ(body["mutations"].size(), c.batches[i]);
            EXPECT_EQ(body["device_id"], db->deviceId());
            EXPECT_EQ(pushes[i].header("X-API-Key"), "key");
            EXPECT_EQ(pushes[i].header("Content-Type"), "application/json; charset=utf-8");
        }
        EXPECT_EQ(outboxCount(), 0);
        if (c.entries > 0) {
            const json first = pushes[0].json()["mutations"][0];
            EXPECT_EQ(first["table_name"], "goals");
            EXPECT_EQ(first["record_id"], "g0");
            EXPECT_EQ(first["payload"]["title"], "Goal 0");
            // The goal has never been on a host, so there is no server version the change could be
            // based on.
            EXPECT_EQ(first["base_server_seq"], 0);
            EXPECT_EQ(first["client_updated_at"], "u");
            // An acknowledgement has to repeat this number for the entry to leave the outbox;
            // naming the table and record is not enough, as MisbehavingHostCannotMakeARunLoop
            // shows.
            EXPECT_TRUE(first["outbox_id"].is_number_integer());
        }
    }
}

TEST_F(SyncClientRun, PullsPageByPageAndRemembersHowFar) {
    // Each record put on the host takes the next sequence number, so these run from 1 to 1200.
    for (int i = 0; i < 1200; ++i)
        host.putRecord(
            "goals",
            {{"id", "r" + std::to_string(i)}, {"title", "Remote"}, {"created_at", "c"}, {"updated_at", "u"}});
    const SyncResult result = client()->syncOnce();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.pulled, 1200);
    EXPECT_EQ(result.latestSeq, 1200);
    EXPECT_TRUE(result.dataChanged);
    // The clock of these tests stands at midnight UTC, as lastSyncAt shows below, and the status
    // gives local time, seven hours ahead.
    EXPECT_EQ(result.statusText, "Synced \u00b7 07:00 (\u21910 \u21931200)");

    const auto pulls = host.requests("GET", pull);
    // 1200 changes at 500 a page make 500 + 500 + 200. Each request starts from the sequence the
    // page before it ended at, and the third page promises no more.
    ASSERT_EQ(pulls.size(), 3u);
    EXPECT_EQ(pulls[0].query, "since_seq=0&limit=500");
    EXPECT_EQ(pulls[1].query, "since_seq=500&limit=500");
    EXPECT_EQ(pulls[2].query, "since_seq=1000&limit=500");
    EXPECT_FALSE(pulls[0].header("X-API-Key"));
    const SyncState state = repo.getSyncState();
    EXPECT_EQ(state.lastPulledSeq, 1200);
    EXPECT_EQ(state.lastSyncAt, "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(state.serverUrl, host.baseURL());
    expectBothSidesEqual(host);

    // The next run starts where this one ended.
    EXPECT_EQ(client()->syncOnce().statusText, "Synced \u00b7 07:00");
    EXPECT_EQ(host.requests("GET", pull).back().query, "since_seq=1200&limit=500");
}

// A record written after its subtasks and links comes in a later page than they do; a device
// that has never seen it still ends with every one of them.
TEST_F(SyncClientRun, ChildrenPulledBeforeTheirParentsArriveWithThem) {
    // Two changes a page, whatever limit the client asks for, so that a few records are enough to
    // spread parents and children over several pages.
    FakeHostPc pages(HostPcModel::Options{.pageCap = 2});
    auto otherDb = std::make_shared<QuilletDatabase>((folder() / "other.db").string(), clock);
    QuilletRepository other(otherDb, clock);
    QuilletSyncClient otherClient(other, pages.baseURL(), "", folder() / "other_cache");
    const Person sari = other.createPerson("Sari", "", "", {}, "", "");
    const Goal hemat = other.createGoal("Hemat", {}, std::nullopt, "");
    const Item task = other.createItem("Rapat", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                       std::nullopt, std::nullopt, {hemat.id}, {"Sari"}, std::nullopt,
                                       {"satu", "dua", "tiga"});
    ASSERT_TRUE(otherClient.syncOnce().ok);
    // These edits go out in a second run, after the subtasks and links are on the host. That gives
    // the item and the person newer sequence numbers than the rows that point at them.
    other.updateItem(task.id, ItemPatch{.title = "Rapat tim"});
    other.updatePerson(sari.id, std::nullopt, "0812345678", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(otherClient.syncOnce().ok);

    QuilletSyncClient fresh(repo, pages.baseURL(), "", cache);
    const SyncResult result = fresh.syncOnce();
    ASSERT_TRUE(result.ok) << result.error.value_or("");
    // No change is still held back for want of its parent.
    EXPECT_EQ(result.waiting, 0);
    const auto item = repo.getItem(task.id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Rapat tim");
    EXPECT_EQ(item->subtasks.size(), 3u);
    EXPECT_EQ(item->goals.size(), 1u);
    EXPECT_EQ(item->people.size(), 1u);
    // The pulled count has to match the rows now in the tables: a child that was kept and applied
    // later counts once, not a second time for the wait.
    EXPECT_EQ(result.pulled, count("SELECT (SELECT COUNT(*) FROM items) + (SELECT COUNT(*) FROM subtasks) + "
                                   "(SELECT COUNT(*) FROM item_goals) + (SELECT COUNT(*) FROM item_people) + "
                                   "(SELECT COUNT(*) FROM goals) + (SELECT COUNT(*) FROM people) AS n"));
    EXPECT_EQ(outboxCount(), 0);
}

// A link pulled before its person is kept in the file: a run that fails on the next page, or
// one that ends with the person not on the Host PC yet, loses it neither through a quit.
TEST_F(SyncClientRun, AKeptLinkOutlivesAQuitAndArrivesWithItsPerson) {
    struct Case {
        std::string name;
        bool failsOnTheSecondPage;
    } cases[] = {{"the run fails after the link's page", true}, {"the person comes after the run", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        const std::string path = db->path();
        // A separate handle on the fixture's file, which can be closed further down to play the
        // quit and then opened again.
        auto file = std::make_shared<QuilletDatabase>(path, clock);
        FakeHostPc pages(HostPcModel::Options{.pageCap = 2});
        pages.putRecord("items", {{"id", "i1"}, {"title", "Rapat"}, {"created_at", "c"}, {"updated_at", "u"}});
        pages.putRecord("item_people", {{"id", "l1"}, {"item_id", "i1"}, {"person_id", "p1"}, {"updated_at", "u"}});
        const json sari = {{"id", "p1"}, {"name", "Sari"}, {"created_at", "c"}, {"updated_at", "u"}};
        if (c.failsOnTheSecondPage) {
            pages.putRecord("people", sari);
            // The first page, with the item and the link, comes from the in-memory model; the
            // second, which would bring the person, fails.
            pages.script("GET", pull, Reply::inMemory());
            pages.script("GET", pull, Reply::answer(500));
        }
        {
            QuilletRepository first(file, clock);
            const SyncResult result = QuilletSyncClient(first, pages.baseURL(), "", cache).syncOnce();
            EXPECT_EQ(result.ok, !c.failsOnTheSecondPage);
            // A failed run reports 0 waiting even though the link is kept, so keptChangeCount
            // below is what proves it is there.
            EXPECT_EQ(result.waiting, result.ok ? 1 : 0);
            // The item took sequence 1 and the link 2, and the position has moved past both even
            // though the link could not be applied. The host will not send it again from here, so
            // the copy kept in the file is the only one this device has.
            EXPECT_EQ(first.getSyncState().lastPulledSeq, 2);
            EXPECT_EQ(first.keptChangeCount(), 1);
        }
        file->close();
        if (!c.failsOnTheSecondPage) pages.putRecord("people", sari);

        auto reopened = std::make_shared<QuilletDatabase>(path, clock);
        QuilletRepository second(reopened, clock);
        const SyncResult result = QuilletSyncClient(second, pages.baseURL(), "", cache).syncOnce();
        ASSERT_TRUE(result.ok) << result.error.value_or("");
        // The host sends just the person, sequence 3. The second one counted is the kept link,
        // applied now that its person exists.
        EXPECT_EQ(result.pulled, 2);
        EXPECT_EQ(result.waiting, 0);
        const auto item = second.getItem("i1");
        ASSERT_TRUE(item);
        ASSERT_EQ(item->people.size(), 1u);
        EXPECT_EQ(item->people[0].id, "p1");
        // Applying pulled or kept changes must not queue them as local edits, or they would be
        // sent straight back.
        EXPECT_EQ(second.outboxCount(), 0);
    }
}

TEST_F(SyncClientRun, ConflictsApplyTheMergedRecord) {
    addGoals(1);
    db->execute("UPDATE goals SET title = 'Mine' WHERE id = 'g0'");
    host.putRecord("goals", {{"id", "g0"},
                             {"title", "Theirs"},
                             {"description_md", "from the PC"},
                             {"created_at", "c"},
                             {"updated_at", "u"}});
    // The pull brings nothing, so the description and the new server_seq can only come from the
    // merged record in the push reply. The host held the goal at sequence 1 and stored the merge
    // as 2. A change that ended in a conflict is not counted as pushed, hence no arrows in the
    // status.
    host.script("GET", pull, Reply::answer(200, emptyPage));
    const SyncResult result = client()->syncOnce();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.conflicts, 1);
    EXPECT_TRUE(result.dataChanged);
    EXPECT_EQ(result.statusText, "Synced \u00b7 07:00 (1 conflicts)");
    const auto row = db->queryOne("SELECT * FROM goals WHERE id = 'g0'");
    EXPECT_EQ(row->stringOrEmpty("description_md"), "from the PC");
    EXPECT_EQ(row->intOrZero("server_seq"), 2);
}

// With 250 entries a second batch would be due, yet one request is expected: a reply that clears
// no entry has to end the push, or the same first 200 would be sent over and over. The run still
// counts as ok and goes on to the pull, and all 250 entries stay for a later run.
TEST_F(SyncClientRun, RepliesThatAcceptNothingEndThePush) {
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"conflicts without accepted", R"({"accepted":[],"conflicts":[{"table_name":"goals","record_id":"g0",
            "merged_record":{"id":"g0","title":"Merged","server_seq":5}}]})"},
        {"accepted as numbers", R"({"accepted":[1,2,3]})"},
        {"empty body", ""},
        {"not json", "<html>oops</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        FakeHostPc fresh;
        addGoals(250);
        fresh.script("POST", push, Reply::answer(200, c.reply));
        fresh.script("GET", pull, Reply::answer(200, emptyPage));
        QuilletSyncClient client(repo, fresh.baseURL(), "", cache, 10);
        const SyncResult result = client.syncOnce();
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.statusText, "Synced \u00b7 07:00");
        EXPECT_EQ(result.conflicts, 0);
        EXPECT_EQ(fresh.requests("POST", push).size(), 1u);
        EXPECT_EQ(outboxCount(), 250);
        // The first row's reply carries a merged record titled "Merged". As it accepts nothing,
        // that record is not applied and its conflict is not counted.
        EXPECT_EQ(db->queryOne("SELECT title FROM goals WHERE id = 'g0'")->stringOrEmpty("title"), "Goal 0");
    }
}

TEST_F(SyncClientRun, MisbehavingHostCannotMakeARunLoop) {
    // Accepts every entry of a full batch without naming an outbox row.
    addGoals(200);
    // Every entry matches a real goal by table and record id, so the missing outbox_id is the only
    // reason for the rows to stay.
    json accepted = json::array();
    for (int i = 0; i < 200; ++i)
        accepted.push_back(
            {{"table_name", "goals"}, {"record_id", "g" + std::to_string(i)}, {"server_seq", 1}});
    host.script("POST", push, Reply::answer(200, json{{"accepted", accepted}}.dump()), FakeHostPc::always);
    // Promises more for ever without moving on.
    host.script("GET", pull, Reply::answer(200, R"({"changes":[],"next_seq":0,"has_more":true})"),
                FakeHostPc::always);

    const SyncResult result = client()->syncOnce();
    EXPECT_TRUE(result.ok);
    // The 200 rows are still in the outbox, so another round would read and send the very same
    // batch.
    EXPECT_EQ(host.requests("POST", push).size(), 1u);
    // The request asked from 0 and the reply's next_seq is 0 as well. Without progress the promise
    // of more is ignored.
    EXPECT_EQ(host.requests("GET", pull).size(), 1u);
    EXPECT_EQ(outboxCount(), 200);
}

// An empty page does not end the pull as long as next_seq moves on: 0 to 4 here. The second page
// goes back from 4 to 2; its record is still applied, but the position never falls and the pull
// stops there.
TEST_F(SyncClientRun, PagesThatBringNothingButMoveOnKeepPulling) {
    host.script("GET", pull, Reply::answer(200, R"({"changes":[],"next_seq":4,"has_more":true})"));
    host.script("GET", pull, Reply::answer(200, R"({"changes":[{"table_name":"goals","server_seq":3,
        "record":{"id":"r","title":"Remote"}}],"next_seq":2,"has_more":true})"));
    // Should not be asked for. If it were, there would be a third request and latestSeq would be
    // 9.
    host.script("GET", pull, Reply::answer(200, R"({"changes":[],"next_seq":9,"has_more":"yes"})"));
    const SyncResult result = client()->syncOnce();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.pulled, 1);
    // The second page does not move the sequence on: asking again would bring the same page.
    EXPECT_EQ(result.latestSeq, 4);
    const auto pulls = host.requests("GET", pull);
    ASSERT_EQ(pulls.size(), 2u);
    EXPECT_EQ(pulls[1].query, "since_seq=4&limit=500");
    EXPECT_EQ(repo.getSyncState().lastPulledSeq, 4);
}

TEST_F(SyncClientRun, TheSamePageOverAndOverEndsThePull) {
    // A page with records, "more" promised, and a sequence that stops moving after the first page.
    host.script("GET", pull, Reply::answer(200, R"({"changes":[{"table_name":"goals","server_seq":5,
        "record":{"id":"r","title":"Remote"}}],"next_seq":5,"has_more":true})"),
                FakeHostPc::always);
    const SyncResult result = client()->syncOnce();
    EXPECT_TRUE(result.ok);
    // The first page moves the position from 0 to 5, so a second is asked for; that one ends at 5
    // again and stops the pull. Records in a page do not count as progress, only a higher sequence
    // does.
    EXPECT_EQ(host.requests("GET", pull).size(), 2u);
    EXPECT_EQ(result.latestSeq, 5);
    EXPECT_EQ(repo.getSyncState().lastPulledSeq, 5);
}

TEST_F(SyncClientRun, DeeplyNestedReplyIsMalformedAndAppliesNothing) {
    // 60,000 levels inside one record: 120 KB that would overflow the stack of any walk per level.
    const std::string nested = std::string(60000, '[') + std::string(60000, ']');
    const std::string page = R"({"changes":[{"table_name":"goals","server_seq":1,"record":{"id":"r",
        "title":"Remote","color":)" + nested + R"(}}],"next_seq":1,"has_more":false})";
    host.script("GET", pull, Reply::answer(200, page));
    const SyncResult result = client()->syncOnce();
    // A page that cannot be read is taken as an empty one, not as a failure. The position stays at
    // 0 instead of taking the page's next_seq of 1, so a later run asks for the same changes again
    // and none is skipped.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.pulled, 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM goals"), 0);
    EXPECT_EQ(repo.getSyncState().lastPulledSeq, 0);
}

TEST_F(SyncClientRun, OversizedReplyFailsThePull) {
    // Just past the cap: spaces are valid JSON, so only the size can refuse it.
    std::string page = R"({"changes":[],"has_more":false)";
    // The cap is 64 MiB, 67108864 bytes. The spaces bring the text to one byte more and the
    // closing brace adds another, 67108866 in all.
    page.append((64u << 20) + 1 - page.size(), ' ');
    page += "}";
    host.script("GET", pull, Reply::answer(200, page));
    // A time-out long enough that only the size can end the transfer, on a busy machine too.
    const SyncResult result = client(120)->syncOnce();
    // Unlike a malformed page, which leaves the run ok, a reply over the cap fails it.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.statusText, "Offline");
    EXPECT_EQ(result.error, "The reply is larger than 67108864 bytes.");
}

// A failed push leaves its three entries behind, hence "3 pending". In the pull rows the in-memory
// model has already taken the push, so the outbox is empty and the status is a plain "Offline".
// The host's "detail" text replaces the fixed wording when there is one, and a 401 has its own
// status without a count, whichever request it met.
TEST_F(SyncClientRun, FailuresBecomeStatusTexts) {
    struct Case {
        const char* name;
        const char* path;
        Reply reply;
        std::string status;
        std::string error;
    } cases[] = {
        {"push 500", push, Reply::answer(500, "{}"), "Offline \u00b7 3 pending", "HTTP 500: Push gagal"},
        {"push 500 with detail", push, Reply::answer(500, R"({"detail":"disk full"})"),
         "Offline \u00b7 3 pending", "HTTP 500: disk full"},
        {"push 401", push, Reply::answer(401, "{}"), "Invalid API Key", "401"},
        {"pull 503", pull, Reply::answer(503, "nope"), "Offline", "HTTP 503: Pull gagal"},
        {"pull 401 after a push", pull, Reply::answer(401, "{}"), "Invalid API Key", "401"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        FakeHostPc fresh;
        addGoals(3);
        // Compared as std::string, since == on two const char* would compare addresses. The push
        // route is a POST and the pull route a GET.
        fresh.script(std::string(c.path) == push ? "POST" : "GET", c.path, c.reply);
        QuilletSyncClient client(repo, fresh.baseURL(), "", cache, 10);
        const SyncResult result = client.syncOnce();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.statusText, c.status);
        EXPECT_EQ(result.error, c.error);
        // Holds for the pull rows too, where three entries did go out: a failed run reports no
        // partial counts.
        EXPECT_EQ(result.pushed, 0);
        EXPECT_EQ(result.latestSeq, 0);
        EXPECT_FALSE(result.dataChanged);
    }
}

// The same client runs twice, first with an empty outbox and then with two entries, which shows
// that the count is read anew in each run. The error text comes from the transport, so it is only
// required not to be empty.
TEST_F(SyncClientRun, UnreachableHostIsOffline) {
    QuilletSyncClient empty(repo, "127.0.0.1:" + std::to_string(unusedLoopbackPort()), "", cache, 10);
    EXPECT_EQ(empty.syncOnce().statusText, "Offline");
    addGoals(2);
    const SyncResult result = empty.syncOnce();
    EXPECT_EQ(result.statusText, "Offline \u00b7 2 pending");
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.error->empty());
}

// The address is not blank, so this is not "Local", but the space in the host name makes it
// unusable. The waiting entry is still counted in the status.
TEST_F(SyncClientRun, InvalidHostUrl) {
    addGoals(1);
    QuilletSyncClient client(repo, "http://ho st", "", cache, 10);
    const SyncResult result = client.syncOnce();
    EXPECT_EQ(result.error, "Invalid Host URL.");
    EXPECT_EQ(result.statusText, "Offline \u00b7 1 pending");
}

// After any fault the outbox keeps every change the Host PC has not acknowledged, and a later run
// against a healthy Host PC ends with an empty outbox and both sides equal.
TEST_F(SyncClientRun, RecoversFromFaults) {
    struct Case {
        const char* name;
        Reply secondPush;
        std::int64_t waitingAfterFault;
    } cases[] = {
        {"connection dropped before the push was applied", Reply::answer(200, "{}").dropped(), 250},
        {"reply lost after the push was applied", Reply::inMemory().dropped(), 250},
        {"server error", Reply::answer(500, R"({"detail":"boom"})"), 250},
        {"key rejected", Reply::answer(401, "{}"), 250},
        {"no reply within the time-out", Reply::answer(200, "{}").after(4s), 250},
        {"malformed reply", Reply::answer(200, "{\"accepted\": [{\"outbox_id\""), 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        FakeHostPc fresh;
        addGoals(450);
        // The in-memory model takes the first 200 of the 450 entries, so the fault hits the second
        // batch. Only those 200 are acknowledged, and 250 must remain in every row, even where the
        // host has applied the second batch and just its reply was lost.
        fresh.script("POST", push, Reply::inMemory());
        fresh.script("POST", push, c.secondPush);
        // Two seconds, so that the reply held back for 4 s runs into the time-out.
        QuilletSyncClient faulty(repo, fresh.baseURL(), "", cache, 2);
        // The result is not looked at because the rows differ in it: a malformed reply ends a run
        // as ok, a server error does not. What they share is the state of the outbox.
        faulty.syncOnce();
        EXPECT_EQ(outboxCount(), c.waitingAfterFault);

        // Changes made meanwhile go out with the rest.
        addGoals(5, 1000);
        QuilletSyncClient healthy(repo, fresh.baseURL(), "", cache, 10);
        const SyncResult result = healthy.syncOnce();
        EXPECT_TRUE(result.ok) << result.error.value_or("");
        EXPECT_EQ(outboxCount(), 0);
        // The 450 goals from before the fault and the 5 added after it; the second argument of
        // addGoals keeps the new ids clear of the old ones.
        EXPECT_EQ(fresh.records("goals").size(), 455u);
        // Whatever went out twice is still one record on the Host PC.
        expectBothSidesEqual(fresh);
    }
}

} // namespace
} // namespace quillet
