/*
 * Derives an item's state from the tokens in its body text. extractInlineTagState walks the tokens
 * in text order, lets applyTagWord set fields for tags, and collects goal and person ids through
 * one IdList each. File and location tokens leave the state as it was.
 */
#include "quillet/canvas_formatter.h"

#include "quillet/inline_tag_state.h"
#include "quillet/text.h"

#include <string_view>
#include <unordered_set>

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

// Ids in first-seen order, a repeat (canonically equal) taken once. The normalised forms seen so
// far answer "seen before?" at once, so a body with many distinct ids costs one look-up per token.
class IdList {
public:
    explicit IdList(std::vector<std::string>& ids) : ids_(ids) {}
    void add(const std::string& id) {
        // The normalised form serves only the comparison; the list receives the id as first
        // written. Empty ids are dropped before they reach the set.
        if (!id.empty() && seen_.insert(text::nfc(id)).second) ids_.push_back(id);
    }

private:
    std::vector<std::string>& ids_;
    std::unordered_set<std::string> seen_;
};

} // namespace

InlineTagState QuilletCanvasFormatter::extractInlineTagState(std::string_view body) {
    InlineTagState state;
    // Both lists write straight into vectors of the state, so it has to be declared before them
    // and outlive them.
    IdList goals(state.goalIds);
    IdList people(state.personIds);
    for (const auto& token : extractTokens(body)) {
        switch (token.kind()) {
        case CanvasToken::Kind::tag:
            applyTagWord(text::lowercased(std::get<CanvasToken::Tag>(token.value).command), state);
            break;
        case CanvasToken::Kind::goal:
            goals.add(std::get<CanvasToken::Goal>(token.value).goalId);
            break;
        case CanvasToken::Kind::person:
            people.add(std::get<CanvasToken::Person>(token.value).personId);
            break;
        case CanvasToken::Kind::file:
        case CanvasToken::Kind::location:
            break;
        }
    }
    return state;
}

} // namespace quillet
