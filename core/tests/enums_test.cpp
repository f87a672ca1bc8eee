/*
 * Checks the conversions between enum values and their text, and the order in which allCases lists
 * them. Reading text is exact: case, spaces and unknown words yield an empty optional rather than
 * a default.
 */
#include "quillet/enums.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

using namespace quillet;

TEST(Enums, BuildingFromTextIsExact) {
    EXPECT_EQ(fromRawValue<ItemStatus>("archived"), ItemStatus::archived);
    for (const char* text : {"Archived", " archived", "archived ", "", "deleted"}) {
        EXPECT_FALSE(fromRawValue<ItemStatus>(text)) << text;
    }
    EXPECT_EQ(fromRawValue<ItemPriority>("urgent"), ItemPriority::urgent);
    EXPECT_FALSE(fromRawValue<ItemKind>("todo"));
}

TEST(Enums, AllCasesInDeclaredOrder) {
    auto names = [](const auto& cases) {
        std::vector<std::string> out;
        for (auto c : cases)
            out.push_back(rawValue(c));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(allCases<ItemKind>()), (V{"task", "note"}));
    EXPECT_EQ(names(allCases<ItemStatus>()), (V{"todo", "waiting", "done", "archived"}));
    EXPECT_EQ(names(allCases<ItemPriority>()), (V{"normal", "high", "urgent"}));
    EXPECT_EQ(names(allCases<PillFilter>()),
              (V{"today", "all", "task", "note", "waiting", "done", "archived"}));
    EXPECT_EQ(names(allCases<GoalSubFilter>()), (V{"all", "task", "note", "waiting", "done"}));
}

// Takes its values from allCases, so a value added there is covered without editing this test.
template <typename E> void expectRoundTrip() {
    for (E c : allCases<E>()) {
        EXPECT_EQ(fromRawValue<E>(rawValue(c)), c) << c;
    }
}

TEST(Enums, RawValueRoundTrips) {
    expectRoundTrip<ItemKind>();
    expectRoundTrip<ItemStatus>();
    expectRoundTrip<ItemPriority>();
    expectRoundTrip<PillFilter>();
    expectRoundTrip<GoalSubFilter>();
}

TEST(Enums, StreamsTextValue) {
    std::ostringstream out;
    out << PillFilter::today << ' ' << GoalSubFilter::done;
    EXPECT_EQ(out.str(), "today done");
}
