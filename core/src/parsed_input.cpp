/*
 * Equality of two parsed inputs, field by field. The chain stops at the first difference, so goals
 * and people are compared only when the fields before them agree.
 */
#include "quillet/parsed_input.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const ParsedInput& a, const ParsedInput& b) {
    using detail::sameText;
    return sameText(a.rawText, b.rawText) && sameText(a.title, b.title) && a.kind == b.kind &&
           a.kindExplicit == b.kindExplicit && a.status == b.status && a.priority == b.priority &&
           sameText(a.targetDate, b.targetDate) && sameText(a.targetTime, b.targetTime) &&
           a.goals == b.goals && detail::sameTexts(a.people, b.people) && sameText(a.category, b.category);
}

} // namespace quillet
