/*
 * Stream output for the enums: each operator writes the text that rawValueView gives for the
 * value, so streamed text and raw value stay the same.
 */
#include "quillet/enums.h"

#include <ostream>

namespace quillet {

std::ostream& operator<<(std::ostream& out, ItemKind v) {
    return out << rawValueView(v);
}
std::ostream& operator<<(std::ostream& out, ItemStatus v) {
    return out << rawValueView(v);
}
std::ostream& operator<<(std::ostream& out, ItemPriority v) {
    return out << rawValueView(v);
}
std::ostream& operator<<(std::ostream& out, PillFilter v) {
    return out << rawValueView(v);
}
std::ostream& operator<<(std::ostream& out, GoalSubFilter v) {
    return out << rawValueView(v);
}

} // namespace quillet
