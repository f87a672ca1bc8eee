/*
 * Finds the one span in which two texts differ and carries a caret position across it. change
 * compares from both ends and pulls each end back to a grapheme boundary; map shifts the position
 * by the change and then checks the result against the boundaries of the new text.
 */
#include "editor/body/caret_mapping.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace quillet::app {

CaretMapping::Change CaretMapping::change(const QString& before, const QString& after) {
    const int oldLength = int(before.size());
    const int newLength = int(after.size());
    const int shorter = std::min(oldLength, newLength);
    QTextBoundaryFinder oldChars(QTextBoundaryFinder::Grapheme, before);
    QTextBoundaryFinder newChars(QTextBoundaryFinder::Grapheme, after);
    const auto boundary = [](QTextBoundaryFinder& chars, int at, int length) {
        if (at == 0 || at == length) return true;
        chars.setPosition(at);
        return chars.isAtBoundary();
    };
    const auto whole = [&](int oldAt, int newAt) {
        return boundary(oldChars, oldAt, oldLength) && boundary(newChars, newAt, newLength);
    };

    int prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    while (prefix > 0 && !whole(prefix, prefix)) --prefix;

    // Stops short of the prefix so that repeated characters are not counted twice: "aa" to "aaa"
    // has prefix 2 and suffix 0, giving {2, 2, 3}.
    int suffix = 0;
    while (suffix < shorter - prefix && before[oldLength - 1 - suffix] == after[newLength - 1 - suffix]) ++suffix;
    while (suffix > 0 && !whole(oldLength - suffix, newLength - suffix)) --suffix;

    return {prefix, oldLength - suffix, newLength - suffix};
}

int CaretMapping::map(const QString& before, const QString& after, int position) {
    return map(change(before, after), after, position);
}

int CaretMapping::map(const Change& change, const QString& after, int position) {
    int at = 0;
    // Tested first because an insertion has start equal to removedEnd: for {2, 2, 3} a caret at 2
    // moves to 3 instead of staying.
    if (position >= change.removedEnd) at = position + (change.addedEnd - change.removedEnd);
    else if (position <= change.start) at = std::max(position, 0);
    else at = change.addedEnd;
    at = std::clamp(at, 0, int(after.size()));
    if (at == 0 || at == int(after.size())) return at;
    // Text after the change may group differently (a flag's pairing counts from its start).
    QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, after);
    chars.setPosition(at);
    if (!chars.isAtBoundary()) at = int(chars.toNextBoundary());
    return at;
}

} // namespace quillet::app
