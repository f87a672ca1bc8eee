/*
 * Turns a colour text into an opaque QColor along two routes. A "#RRGGBB" text is read directly;
 * anything else is trimmed at both ends to letters, marks and digits, must then count six
 * graphemes, and has its leading hex digits split into three bytes. Both routes share one digit
 * reader, so they agree on every text the direct one accepts.
 */
#include "theme/color_from_hex.h"

#include <QString>

#include <cstdint>
#include <optional>

#include "quillet/text.h"

namespace quillet::app {

namespace {

// Letters, marks and digits, decided per code point like the platform's alphanumeric set.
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

std::u32string trimmedToAlphanumerics(QStringView text) {
    // Whole code points, so a character stored as a surrogate pair is judged once. Text with
    // nothing alphanumeric makes the two ends meet and gives an empty string.
    const QList<uint> ucs4 = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = ucs4.size();
    while (begin < end && !isAlphanumeric(ucs4[begin])) ++begin;
    while (end > begin && !isAlphanumeric(ucs4[end - 1])) --end;
    std::u32string out;
    out.reserve(static_cast<std::size_t>(end - begin));
    for (qsizetype i = begin; i < end; ++i) out.push_back(static_cast<char32_t>(ucs4[i]));
    return out;
}

// The -1 for a non-digit ends the number in leadingHexValue but rejects the whole text in hashRgb.
int hexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

// Leading hex digits after an optional 0x/0X, saturating like a 64-bit scanner would.
std::uint64_t leadingHexValue(const std::u32string& s) {
    std::size_t i = 0;
    // The prefix counts only with a hex digit behind it; otherwise "0x" reads as a 0 ended by the
    // x.
    if (s.size() > 2 && s[0] == U'0' && (s[1] == U'x' || s[1] == U'X') && hexDigit(s[2]) >= 0) i = 2;
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int digit = hexDigit(s[i]);
        if (digit < 0) break;
        // Tested before the shift, which would otherwise push the top four bits out.
        if (value > (UINT64_MAX >> 4)) return UINT64_MAX;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

// A stored "#RRGGBB", read without the general rule (rows read goal colours often); the general
// rule gives the same colour for it. Nothing for any other text.
std::optional<QColor> hashRgb(QStringView text) {
    if (text.size() != 7 || text[0] != u'#') return std::nullopt;
    QRgb rgb = 0;
    for (qsizetype i = 1; i < 7; ++i) {
        const int digit = hexDigit(text[i].unicode());
        if (digit < 0) return std::nullopt;
        rgb = rgb << 4 | QRgb(digit);
    }
    return QColor::fromRgb(0xFF000000u | rgb);
}

} // namespace

QColor colorFromHex(QStringView text) {
    if (const auto color = hashRgb(text)) return *color;
    const std::u32string trimmed = trimmedToAlphanumerics(text);
    const QString trimmedText = QString::fromUcs4(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    if (text::graphemeCount(trimmedText.toStdString()) != 6) return QColor::fromRgb(255, 255, 255);
    // "4285F4" gives 66, 133, 244. "12G456" also passes the count, but reading stops at G, so 0x12
    // gives 0, 0, 18.
    const std::uint64_t value = leadingHexValue(trimmed);
    return QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                           static_cast<int>(value & 0xFF));
}

} // namespace quillet::app
