#include "platform/place_text_limits.h"

#include <QTextBoundaryFinder>

namespace quillet::app {

QString cutPlaceText(const QString& text) {
    if (text.size() <= maximumPlaceTextLength) return text;
    // Whether a character ends at the cut depends on what comes before it and the one code point
    // after it.
    const QString head = text.left(maximumPlaceTextLength + 2);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
    characters.setPosition(maximumPlaceTextLength);
    const qsizetype end = characters.isAtBoundary() ? maximumPlaceTextLength : characters.toPreviousBoundary();
    if (end > 0) return head.left(end);
    // One character longer than the limit (marks piled on a letter): cut it, not a surrogate pair.
    return head.left(head.at(maximumPlaceTextLength).isLowSurrogate() ? maximumPlaceTextLength - 1
                                                                      : maximumPlaceTextLength);
}

} // namespace quillet::app
