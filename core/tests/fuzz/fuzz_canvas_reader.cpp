// Any body through every reading of the canvas markup, checking what must hold for all of them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillet/canvas_formatter.h"
#include "quillet/inline_tag_state.h"
#include "quillet/item_location.h"

using namespace quillet;
using F = QuilletCanvasFormatter;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const auto segments = F::parseSegments(body);

    // No empty text segment, never two text segments in a row.
    bool previousText = false;
    for (const auto& segment : segments) {
        const bool text = segment.kind() == CanvasSegment::Kind::text;
        if (text) check(!std::get<std::string>(segment.value).empty());
        check(!(text && previousText));
        previousText = text;
    }

    // Every token read is written so that it reads back as one token of its kind, and writing that
    // again changes nothing.
    for (const auto& segment : segments) {
        if (segment.kind() != CanvasSegment::Kind::token) continue;
        const auto& token = std::get<CanvasToken>(segment.value);
        const std::string markup = token.markdownString();
        if (markup.empty() || markup[0] == '@') continue;
        const auto again = F::parseSegments(markup);
        check(again.size() == 1 && again[0].kind() == CanvasSegment::Kind::token);
        const auto& read = std::get<CanvasToken>(again[0].value);
        check(read.kind() == token.kind());
        check(read.markdownString() == markup);
    }

    F::serialize(segments);
    F::extractTokens(body);
    F::extractPersonTokens({body});
    F::extractLocations({body});
    F::stripLocTokens(body);
    F::extractInlineTagState(body);
    F::cleanPreviewText(body);
    return 0;
}
