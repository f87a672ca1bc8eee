#include "quillet/canvas_formatter.h"
#include "quillet/inline_tag_state.h"

#include <gtest/gtest.h>

using namespace quillet;
using F = QuilletCanvasFormatter;

TEST(InlineTagState, LastWordWinsPerField) {
    struct Case {
        std::string body;
        InlineTagState state;
    } cases[] = {
        {"plain text", InlineTagState{std::nullopt, std::nullopt, std::nullopt, false, {}, {}}},
        {"[[tag:penting]] x [[tag:normal]]", {.priority = ItemPriority::normal}},
        {"[[tag:urgent]]", {.priority = ItemPriority::urgent}},
        {"[[tag:important]] [[tag:done]] [[tag:tunggu]]",
         {.status = ItemStatus::waiting, .priority = ItemPriority::high}},
        {"[[tag:arsip]] [[tag:todo]] [[tag:archive]]", {.status = ItemStatus::archived}},
        {"[[tag:selesai]]", {.status = ItemStatus::done}},
        {"[[tag:task]] [[tag:catatan]]", {.kind = ItemKind::note}},
        {"[[tag:note]] [[tag:task]]", {.kind = ItemKind::task}},
        {"[[tag:pin:besok]] [[tag:rapi]]", {.isPinned = true}},
        {"[[tag:PIN]]", {}},
        {"[[goal:g1|A]] [[goal:g1|B]] [[goal:g2|C]] [[person: |Budi]] [[person:p1|X]] [[person: |Y]]",
         {.goalIds = {"g1", "g2"}, .personIds = {" ", "p1"}}},
        {"[[file:f|x]] [[loc:Rumah|y]]", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::extractInlineTagState(c.body), c.state) << c.body;
    }
}

TEST(InlineTagState, ListOrderMatters) {
    EXPECT_NE((InlineTagState{.goalIds = {"a", "b"}}), (InlineTagState{.goalIds = {"b", "a"}}));
    EXPECT_NE((InlineTagState{.isPinned = true}), InlineTagState{});
}

// Repeats are found by canonical equivalence, whatever the ids look like and however many there
// are: "é" written precomposed and as "e" with a combining accent is one id, kept as first seen.
TEST(InlineTagState, IdsKeepFirstSeenOrderAndDropCanonicalRepeats) {
    const std::string composed = "caf\xC3\xA9";     // café, U+00E9
    const std::string decomposed = "cafe\xCC\x81";  // café, e + U+0301
    const std::string angstrom = "\xE2\x84\xAB";    // U+212B, canonically U+00C5
    const std::string ringA = "\xC3\x85";           // U+00C5
    struct Case {
        std::string body;
        std::vector<std::string> goalIds;
        std::vector<std::string> personIds;
    } cases[] = {
        {"[[goal:" + decomposed + "|A]] [[goal:" + composed + "|B]] [[goal:x|C]]", {decomposed, "x"}, {}},
        {"[[person:" + angstrom + "|A]] [[person:" + ringA + "|B]]", {}, {angstrom}},
        // The two lists are apart: the same id may stand in both.
        {"[[goal:p1|G]] [[person:p1|P]] [[goal:p1|G]] [[person:p1|P]]", {"p1"}, {"p1"}},
        // Ids stay as written: blanks count, case counts.
        {"[[goal: g|A]] [[goal:g|B]] [[goal:G|C]] [[goal:g |D]] [[goal: g|E]]", {" g", "g", "G", "g "}, {}},
        {"[[goal:b|1]] [[goal:a|2]] [[goal:b|3]] [[goal:c|4]] [[goal:a|5]]", {"b", "a", "c"}, {}},
    };
    for (const auto& c : cases) {
        const InlineTagState state = F::extractInlineTagState(c.body);
        EXPECT_EQ(state.goalIds, c.goalIds) << c.body;
        EXPECT_EQ(state.personIds, c.personIds) << c.body;
    }

    // Thousands of distinct ids, each coming back later in its other normal form.
    std::string body;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string id = "p" + std::to_string(i) + composed;
        expected.push_back(id);
        body += "[[person:" + id + "|x]] ";
    }
    for (int i = 2999; i >= 0; --i)
        body += "[[person:p" + std::to_string(i) + decomposed + "|x]] ";
    EXPECT_EQ(F::extractInlineTagState(body).personIds, expected);
}
