/*
 * Builds the name and path under which an attachment is cached: the id, an underscore and the file
 * name. Both parts are cleaned before they are measured, because cleaning can change their length
 * in bytes. A name over the limit first loses the end of its stem, so the id and a short extension
 * stay while they fit.
 */
#include "quillet/attachment_cache_file.h"

#include "quillet/text.h"

#include <unicode/utf8.h>

namespace quillet {
namespace {

// Negative values count as below 0x20, so the error value U8_NEXT gives for ill-formed bytes would
// be replaced too.
bool isUnsafeInName(UChar32 c) {
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// One part of the name with unsafe characters replaced and invalid UTF-8 repaired.
std::string cleanPart(std::string_view part) {
    const std::string clean = text::sanitizeUtf8(part);
    std::string out;
    out.reserve(clean.size());
    int32_t i = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(clean.data());
    const auto length = static_cast<int32_t>(clean.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (isUnsafeInName(c)) {
            out.push_back('_');
        } else {
            out.append(clean, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

// At most `limit` bytes of valid UTF-8, never ending inside a character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // The byte at `limit` is the first one dropped; if it continues a character, the cut steps
    // back to that character's lead byte. "aé" is 61 C3 A9: limit 2 lands on A9, moves to 1 and
    // leaves "a".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

std::string attachmentCacheFileName(std::string_view attachmentId, std::string_view fileName) {
    const std::string id = cleanPart(attachmentId);
    const std::string name = cleanPart(fileName);
    if (id.size() + 1 + name.size() <= maxAttachmentCacheFileNameBytes) return id + "_" + name;

    // Too long for the file system: the name part gives way, keeping its extension when short.
    std::string_view stem = name;
    std::string_view extension;
    const auto dot = name.rfind('.');
    // The 16 counts the dot itself, and a dot at the very start, as in ".profile", begins no
    // extension.
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
        stem = std::string_view(name).substr(0, dot);
        extension = std::string_view(name).substr(dot);
    }
    const std::size_t fixed = id.size() + 1 + extension.size();
    // Without this branch the subtraction below would wrap around, as both sizes are unsigned.
    if (fixed > maxAttachmentCacheFileNameBytes) {
        std::string joined = id + "_" + name;
        return std::string(utf8Prefix(joined, maxAttachmentCacheFileNameBytes));
    }
    return id + "_" + std::string(utf8Prefix(stem, maxAttachmentCacheFileNameBytes - fixed)) +
           std::string(extension);
}

std::filesystem::path attachmentCachePath(const std::filesystem::path& cacheFolder,
                                          std::string_view attachmentId, std::string_view fileName) {
    return cacheFolder / std::filesystem::path(attachmentCacheFileName(attachmentId, fileName));
}

} // namespace quillet
