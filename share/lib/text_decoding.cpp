#include "text_decoding.h"

#include <QStringDecoder>
#include <optional>

namespace quillet::share {

namespace {

enum class Utf16Order { none, littleEndian, bigEndian };

// UTF-16 without a byte-order mark shows itself by NUL bytes on one side of its code units (the
// high bytes of the ASCII that contact files are full of); a stray NUL is no evidence.
Utf16Order utf16OrderFromNuls(const QByteArray& bytes) {
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++(i % 2 == 0 ? even : odd);
    const qsizetype units = bytes.size() / 2;
    const auto shows = [units](qsizetype side, qsizetype other) {
        return side > 0 && side * 8 >= units && other * 2 < side;
    };
    if (shows(odd, even)) return Utf16Order::littleEndian;
    if (shows(even, odd)) return Utf16Order::bigEndian;
    return Utf16Order::none;
}

// The units as text; a lone surrogate or a final odd byte fails a strict decode and becomes
// U+FFFD in a lenient one.
std::optional<QString> decodeUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding, bool strict) {
    const bool oddByte = bytes.size() % 2 != 0;
    if (strict && oddByte) return std::nullopt;
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes.first(bytes.size() - (oddByte ? 1 : 0)));
    if (oddByte) text += QChar::ReplacementCharacter;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) {
            ++i;
        } else if (text[i].isSurrogate()) {
            if (strict) return std::nullopt;
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

std::optional<QString> utf16Text(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) return decodeUtf16(QByteArrayView(bytes).sliced(2), QStringDecoder::Utf16LE, false);
    if (bytes.startsWith("\xFE\xFF")) return decodeUtf16(QByteArrayView(bytes).sliced(2), QStringDecoder::Utf16BE, false);
    switch (utf16OrderFromNuls(bytes)) {
    case Utf16Order::littleEndian:
        return decodeUtf16(bytes, QStringDecoder::Utf16LE, true);
    case Utf16Order::bigEndian:
        return decodeUtf16(bytes, QStringDecoder::Utf16BE, true);
    case Utf16Order::none:
        break;
    }
    return std::nullopt;
}

} // namespace

QString decodeContactText(const QByteArray& bytes) {
    if (std::optional<QString> text = utf16Text(bytes)) return *text;
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QByteArray contactTextAsUtf8(const QByteArray& bytes) {
    if (std::optional<QString> text = utf16Text(bytes)) return text->toUtf8();
    return bytes.isValidUtf8() ? bytes : QString::fromLatin1(bytes).toUtf8();
}

} // namespace quillet::share
