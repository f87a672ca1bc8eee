#include "quillet/canvas_formatter.h"

#include "quillet/inline_tag_state.h"
#include "quillet/text.h"

#include <string_view>

namespace quillet {
namespace {

void applyTagWord(std::string_view word, InlineTagState& state) {
    if (word == "important" || word == "penting") {
        state.priority = ItemPriority::high;
    } else if (word == "urgent") {
        state.priority = ItemPriority::urgent;
    } else if (word == "normal") {
        state.priority = ItemPriority::normal;
    } else if (word == "selesai" || word == "done") {
        state.status = ItemStatus::done;
    } else if (word == "waiting" || word == "tunggu") {
        state.status = ItemStatus::waiting;
    } else if (word == "todo") {
        state.status = ItemStatus::todo;
    } else if (word == "archive" || word == "arsip") {
        state.status = ItemStatus::archived;
    } else if (word == "pin") {
        state.isPinned = true;
    } else if (word == "catatan" || word == "note") {
        state.kind = ItemKind::note;
    } else if (word == "task") {
        state.kind = ItemKind::task;
    }
}

void appendOnce(std::vector<std::string>& ids, const std::string& id) {
    if (!id.empty() && !text::containsCanonical(ids, id)) ids.push_back(id);
}

} // namespace

InlineTagState QuilletCanvasFormatter::extractInlineTagState(std::string_view body) {
    InlineTagState state;
    for (const auto& token : extractTokens(body)) {
        switch (token.kind()) {
        case CanvasToken::Kind::tag:
            applyTagWord(text::lowercased(std::get<CanvasToken::Tag>(token.value).command), state);
            break;
        case CanvasToken::Kind::goal:
            appendOnce(state.goalIds, std::get<CanvasToken::Goal>(token.value).goalId);
            break;
        case CanvasToken::Kind::person:
            appendOnce(state.personIds, std::get<CanvasToken::Person>(token.value).personId);
            break;
        case CanvasToken::Kind::file:
        case CanvasToken::Kind::location:
            break;
        }
    }
    return state;
}

} // namespace quillet
