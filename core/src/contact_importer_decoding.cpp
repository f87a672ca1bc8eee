// Turning the bytes of contact files and quoted-printable values into text.

#include "contact_importer_internal.h"
#include "icu_string.h"
#include "quillet/text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>

#include <climits>
#include <memory>

namespace quillet::contact_import {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

enum class Utf16Order { none, littleEndian, bigEndian };

// UTF-16 text without a byte-order mark shows itself by NUL bytes on one side of its
// code units (the high bytes of ASCII characters, which contact files are full of: digits,
// delimiters, property names). Plain text in other encodings has none; a stray NUL is no evidence.
Utf16Order utf16OrderFromNuls(std::string_view bytes) {
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++(i % 2 == 0 ? even : odd);
    const std::size_t units = bytes.size() / 2;
    const auto shows = [units](std::size_t side, std::size_t other) {
        return side > 0 && side * 8 >= units && other * 2 < side;
    };
    if (shows(odd, even)) return Utf16Order::littleEndian;
    if (shows(even, odd)) return Utf16Order::bigEndian;
    return Utf16Order::none;
}

bool hasVCardHeader(std::string_view bytes) {
    static constexpr std::string_view kHeader = "begin:vcard";
    for (std::size_t i = 0; i + kHeader.size() <= bytes.size(); ++i) {
        std::size_t k = 0;
        while (k < kHeader.size() &&
               (bytes[i + k] >= 'A' && bytes[i + k] <= 'Z' ? bytes[i + k] + 32 : bytes[i + k]) == kHeader[k])
            ++k;
        if (k == kHeader.size()) return true;
    }
    return false;
}

// The bytes with every folded line joined to the one before it (a line break and the space or
// tab after it removed), as the vCard reader joins them.
std::string withFoldsJoined(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            std::size_t next = i + 1;
            if (c == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
            if (next < bytes.size() && (bytes[next] == ' ' || bytes[next] == '\t')) {
                i = next;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

std::optional<std::string> decodeCharset(std::string_view bytes, const char* charset, bool strict) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> conv(ucnv_open(charset, &status));
    if (U_FAILURE(status) || !conv) return std::nullopt;
    if (strict) {
        ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    icu::UnicodeString u(bytes.data(), static_cast<int32_t>(bytes.size()), conv.get(), status);
    if (U_FAILURE(status)) return std::nullopt;
    return icu_string::toUtf8(u);
}

std::string decodeFileBytes(std::string_view bytes) {
    // Only a byte-order mark or NUL bytes make a file UTF-16: without such evidence almost any
    // even-length file would "decode" as UTF-16 and turn Latin-1 text into garbage.
    if (startsWith(bytes, "\xFF\xFE"))
        return decodeCharset(bytes.substr(2), "UTF-16LE", false).value_or(std::string());
    if (startsWith(bytes, "\xFE\xFF"))
        return decodeCharset(bytes.substr(2), "UTF-16BE", false).value_or(std::string());
    switch (utf16OrderFromNuls(bytes)) {
    case Utf16Order::littleEndian:
        if (auto t = decodeCharset(bytes, "UTF-16LE", true)) return *t;
        break;
    case Utf16Order::bigEndian:
        if (auto t = decodeCharset(bytes, "UTF-16BE", true)) return *t;
        break;
    case Utf16Order::none:
        break;
    }
    if (text::isValidUtf8(bytes)) return std::string(bytes);
    // A vCard may fold a line inside a UTF-8 character; joined again, the text is UTF-8.
    if (hasVCardHeader(bytes)) {
        std::string joined = withFoldsJoined(bytes);
        if (text::isValidUtf8(joined)) return joined;
    }
    // Single-byte text as Windows writes it: windows-1252 agrees with Latin-1 on every printable
    // Latin-1 character and has the quotes and dashes at 0x80-0x9F.
    return decodeCharset(bytes, "windows-1252", false).value_or(std::string());
}

std::string decodeQuotedPrintable(std::string_view input, std::string_view charset) {
    std::string bytes;
    bytes.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '=' && i + 2 < input.size()) {
            const int hi = hexValue(input[i + 1]);
            const int lo = hexValue(input[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(input[i]);
    }
    // The value's own charset (vCard 2.1 writes e.g. ISO-8859-1); UTF-8 when it names none or
    // one that ICU does not know.
    if (!charset.empty()) {
        if (auto t = decodeCharset(bytes, std::string(charset).c_str(), true)) return *t;
    }
    if (text::isValidUtf8(bytes)) return bytes;
    return std::string(input);
}

} // namespace quillet::contact_import
