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
