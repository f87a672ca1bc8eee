/*
 * Reads a colour out of loose text in one pass over its code points: trim both ends, step over a
 * prefix, then gather hex digits up to the first other character.
 */
#include "editor/body/canvas_color_from_hex.h"

#include <QString>

#include <cstdint>

namespace quillet::app {

namespace {

bool isAlphanumeric(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// ASCII digits only: a digit of another script survives the trimming but gives -1 here and ends
// the number.
int hexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

} // namespace

QColor canvasColorFromHex(QStringView text) {
    const QList<uint> ucs4 = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = ucs4.size();
    while (begin < end && !isAlphanumeric(ucs4[begin])) ++begin;
    while (end > begin && !isAlphanumeric(ucs4[end - 1])) --end;

    qsizetype i = begin;
    // Without this step "0xFF8800" would stop at the x and come out black.
    if (end - i > 2 && ucs4[i] == U'0' && (ucs4[i + 1] == U'x' || ucs4[i + 1] == U'X') && hexDigit(ucs4[i + 2]) >= 0)
        i += 2;
    std::uint64_t value = 0;
    for (; i < end; ++i) {
        const int digit = hexDigit(ucs4[i]);
        if (digit < 0) break;
        // Another shift would push out set bits. A 1 followed by sixteen zeros saturates at its
        // last digit and so gives white.
        if (value > (UINT64_MAX >> 4)) {
            value = UINT64_MAX;
            break;
        }
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    // "#FF8800" gives 255, 136, 0. Short forms are not widened: "F80" is 0x000F80, so 0, 15, 128.
    return QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                           static_cast<int>(value & 0xFF));
}

} // namespace quillet::app
