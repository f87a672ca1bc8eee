#include "vcard_photo_strip.h"

#include "text_decoding.h"

#include <cstring>

namespace quillet::share {

namespace {

bool startsWithNoCase(const char* line, qsizetype length, const char* upperPrefix) {
    const qsizetype prefixLength = qsizetype(std::strlen(upperPrefix));
    if (length < prefixLength) return false;
    for (qsizetype i = 0; i < prefixLength; ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != upperPrefix[i]) return false;
    }
    return true;
}

} // namespace

// Works on the UTF-8 bytes line by line: a card with photos runs to megabytes, and the property
// names are ASCII.
QByteArray stripHeavyVCardPhoto(const QByteArray& bytes) {
    const QByteArray text = contactTextAsUtf8(bytes);
    const char* data = text.constData();
    const qsizetype size = text.size();

    QByteArray out;
    out.reserve(size);
    bool firstKept = true;
    bool inDroppedRun = false;
    qsizetype start = 0;
    for (;;) {
        // The line runs to the next CR or LF; CR LF counts as one break.
        qsizetype end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
        const char* line = data + start;
        const qsizetype length = end - start;

        const bool heavy = startsWithNoCase(line, length, "PHOTO") || startsWithNoCase(line, length, "LOGO");
        const bool continuation = length > 0 && (line[0] == ' ' || line[0] == '\t');
        if (heavy) {
            inDroppedRun = true;
        } else if (!(inDroppedRun && continuation)) {
            inDroppedRun = false;
            if (!firstKept) out += '\n';
            out.append(line, length);
            firstKept = false;
        }

        if (end >= size) break;
        start = end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

} // namespace quillet::share
