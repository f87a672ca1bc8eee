/*
 * Checks the values the store derives from its state: the header subtitle, the active goal, the
 * day used for parsing, and the goal id as a Qt property. Rows written through the repo reach
 * these values only after reloadAll, so tests that need a goal write it first and then reload.
 * Clock and zone come from the fixture and can be moved while the store is open.
 */
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet::app;
using quillet::app::testing::StoreFixture;

TEST(StoreDerived, HeaderSubTitle) {
    StoreFixture f;
    AppStore& store = f.store();
    const quillet::Goal work = store.repo().createGoal("Work", {}, std::nullopt, "");
    // Loads "Work" into the store's goals; without this its id would fall back like the unknown
    // one.
    store.reloadAll();

    struct Case {
        const char* name;
        std::optional<std::string> goalId;
        QString query;
        quillet::PillFilter filter;
        QString expected;
    };
    const Case cases[] = {
        {"goal wins over search", work.id, "x", quillet::PillFilter::all, "Work"},
        {"unknown goal falls back", std::string("missing"), "", quillet::PillFilter::today, "Today"},
        {"two newlines are a search", std::nullopt, "\n\n", quillet::PillFilter::all, "Search"},
        {"spaces and tabs are not", std::nullopt, " \t ", quillet::PillFilter::done, "Done"},
        {"archived", std::nullopt, "", quillet::PillFilter::archived, "Archive"},
        {"task", std::nullopt, "", quillet::PillFilter::task, "Tasks"},
        {"note", std::nullopt, "", quillet::PillFilter::note, "Notes"},
        {"waiting", std::nullopt, "", quillet::PillFilter::waiting, "Waiting"},
        {"all", std::nullopt, "", quillet::PillFilter::all, "All"},
    };
    // One store serves all the cases, so each sets goal, query and filter together and nothing is
    // left from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setActiveGoalId(c.goalId);
        store.setSearchQuery(c.query);
        store.setActiveFilter(c.filter);
        EXPECT_EQ(store.headerSubTitle(), c.expected);
    }
}

TEST(StoreDerived, HeaderAndActiveGoalNotifyWhenTheGoalArrives) {
    StoreFixture f;
    AppStore& store = f.store();
    const quillet::Goal work = store.repo().createGoal("Work", {}, std::nullopt, "");
    QSignalSpy header(&store, &AppStore::headerSubTitleChanged);
    QSignalSpy goal(&store, &AppStore::activeGoalChanged);
    // The id is accepted although the goal list does not hold it yet. The header keeps its text,
    // so it stays silent until the reload brings the title.
    store.setActiveGoalId(work.id); // not loaded yet
    EXPECT_EQ(store.activeGoal(), nullptr);
    EXPECT_EQ(header.count(), 0);
    store.reloadAll();
    ASSERT_NE(store.activeGoal(), nullptr);
    EXPECT_EQ(store.headerSubTitle(), "Work");
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(goal.count(), 1);
    EXPECT_EQ(store.property("activeGoal").toMap().value("title").toString(), "Work");
}

TEST(StoreDerived, ParseContextIsTodayInTheDeviceZone) {
    StoreFixture f;
    AppStore& store = f.store();
    // 2025-01-01T17:30:00Z is already 2 January in Jakarta (UTC+7).
    EXPECT_EQ(store.parseContext().todayISO, "2025-01-02");
    f.setTimeZone("Europe/London");
    EXPECT_EQ(store.parseContext().todayISO, "2025-01-01");
    // 17:30 UTC plus seven hours is 00:30 on 2 January in London, which is on UTC in winter.
    f.setNow(StoreFixture::defaultNow + 7 * 3600); // past midnight in London
    EXPECT_EQ(store.parseContext().todayISO, "2025-01-02");

    const auto context = store.parseContext();
    EXPECT_EQ(context.timeDefaults.at("pagi"), "09:00");
    EXPECT_EQ(context.timeDefaults.at("siang"), "13:00");
    EXPECT_EQ(context.timeDefaults.at("sore"), "16:00");
    EXPECT_EQ(context.timeDefaults.at("malam"), "20:00");
    EXPECT_EQ(context.categories.size(), store.categories().size());
}

TEST(StoreDerived, ActiveGoalIdFromQmlNullAndText) {
    StoreFixture f;
    AppStore& store = f.store();
    store.setProperty("activeGoalId", QString(""));
    ASSERT_TRUE(store.activeGoalId().has_value()); // an empty id is still an id
    // A null from QML clears the goal, and reading the property back gives null rather than an
    // empty string.
    store.setProperty("activeGoalId", QVariant::fromValue(nullptr));
    EXPECT_FALSE(store.activeGoalId().has_value());
    EXPECT_TRUE(store.property("activeGoalId").isNull());
}
