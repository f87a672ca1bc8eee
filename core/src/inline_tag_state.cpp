/*
 * Decides whether two inline tag states are equal: scalar fields compare directly, while goal and
 * person ids compare as text in list order.
 */
#include "quillet/inline_tag_state.h"

#include "quillet/text.h"

#include <algorithm>

namespace quillet {

bool operator==(const InlineTagState& a, const InlineTagState& b) {
    const auto sameTexts = [](const std::vector<std::string>& x, const std::vector<std::string>& y) {
        // The four-iterator form makes lists of different lengths unequal, and the same ids in
        // another order are unequal too.
        return std::equal(
            x.begin(), x.end(), y.begin(), y.end(),
            [](const std::string& p, const std::string& q) { return text::canonicallyEqual(p, q); });
    };
    return a.status == b.status && a.priority == b.priority && a.kind == b.kind && a.isPinned == b.isPinned &&
           sameTexts(a.goalIds, b.goalIds) && sameTexts(a.personIds, b.personIds);
}

} // namespace quillet
