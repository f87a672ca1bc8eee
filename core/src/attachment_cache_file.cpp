#include "quillet/attachment_cache_file.h"

#include "quillet/text.h"

#include <unicode/utf8.h>

namespace quillet {
namespace {

bool isUnsafeInName(UChar32 c) {
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

} // namespace

std::string attachmentCacheFileName(std::string_view attachmentId, std::string_view fileName) {
    std::string joined;
    joined.reserve(attachmentId.size() + 1 + fileName.size());
    joined.append(attachmentId).append("_").append(fileName);
    const std::string clean = text::sanitizeUtf8(joined);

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

std::filesystem::path attachmentCachePath(const std::filesystem::path& cacheFolder,
                                          std::string_view attachmentId, std::string_view fileName) {
    return cacheFolder / std::filesystem::path(attachmentCacheFileName(attachmentId, fileName));
}

} // namespace quillet
