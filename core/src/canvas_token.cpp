#include "quillet/canvas_token.h"

#include "quillet/canvas_formatter.h"
#include "quillet/doff_palette.h"
#include "quillet/text.h"

#include <unicode/utf8.h>

namespace quillet {
namespace {

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
}

// Cleans one part of a file, tag or goal token so that the written token reads back as the same
// token: every run of "]" and line breaks (and of "|" when the part ends at a bar) becomes one
// space, and a run of "[" is cut to one so that no "[[" opens inside the token. Everything else,
// a "|" in a file name included, is kept as it is.
std::string cleanTokenPart(std::string_view part, bool barEndsPart) {
    std::string out;
    out.reserve(part.size());
    bool inBreakRun = false;
    bool afterOpenBracket = false;
    std::size_t i = 0;
    while (i < part.size()) {
        const std::size_t start = i;
        UChar32 c;
        int32_t pos = static_cast<int32_t>(i);
        U8_NEXT(reinterpret_cast<const uint8_t*>(part.data()), pos, static_cast<int32_t>(part.size()), c);
        i = static_cast<std::size_t>(pos);
        const char32_t cp = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        if (cp == U']' || isLineBreak(cp) || (barEndsPart && cp == U'|')) {
            if (!inBreakRun) out += ' ';
            inBreakRun = true;
            afterOpenBracket = false;
            continue;
        }
        inBreakRun = false;
        if (cp == U'[') {
            if (!afterOpenBracket) out += '[';
            afterOpenBracket = true;
            continue;
        }
        afterOpenBracket = false;
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(part.substr(start, i - start));
        }
    }
    return out;
}

bool textsEqual(const std::string& a, const std::string& b) {
    return text::canonicallyEqual(a, b);
}

} // namespace

CanvasToken CanvasToken::file(std::string attachmentId, std::string fileName) {
    return CanvasToken{File{std::move(attachmentId), std::move(fileName)}};
}
CanvasToken CanvasToken::tag(std::string command, std::string arg) {
    return CanvasToken{Tag{std::move(command), std::move(arg)}};
}
CanvasToken CanvasToken::goal(std::string goalId, std::string title) {
    return CanvasToken{Goal{std::move(goalId), std::move(title)}};
}
CanvasToken CanvasToken::location(std::string label, std::string target) {
    return CanvasToken{Location{std::move(label), std::move(target)}};
}
CanvasToken CanvasToken::person(std::string personId, std::string name) {
    return CanvasToken{Person{std::move(personId), std::move(name)}};
}

std::string CanvasToken::markdownString() const {
    switch (kind()) {
    case Kind::file: {
        const auto& f = std::get<File>(value);
        return "[[file:" + cleanTokenPart(f.attachmentId, true) + "|" + cleanTokenPart(f.fileName, false) +
               "]]";
    }
    case Kind::tag: {
        const auto& t = std::get<Tag>(value);
        const std::string arg = cleanTokenPart(t.arg, false);
        if (arg.empty()) return "[[tag:" + t.command + "]]";
        return "[[tag:" + t.command + ":" + arg + "]]";
    }
    case Kind::goal: {
        const auto& g = std::get<Goal>(value);
        return "[[goal:" + cleanTokenPart(g.goalId, true) + "|" + cleanTokenPart(g.title, false) + "]]";
    }
    case Kind::location: {
        const auto& l = std::get<Location>(value);
        std::string label = QuilletCanvasFormatter::sanitizeLocPart(l.label);
        if (label.empty()) label = "Lokasi";
        const std::string target = QuilletCanvasFormatter::sanitizeLocPart(l.target);
        if (target.empty()) return "[[loc:" + label + "]]";
        return "[[loc:" + label + "|" + target + "]]";
    }
    case Kind::person: {
        const auto& p = std::get<Person>(value);
        const std::string id = QuilletCanvasFormatter::sanitizeLocPart(p.personId);
        std::string name = QuilletCanvasFormatter::sanitizeLocPart(p.name);
        if (name.empty()) name = "Kontak";
        if (id.empty()) return "@" + name;
        return "[[person:" + id + "|" + name + "]]";
    }
    }
    return {};
}

std::string CanvasToken::displayLabel() const {
    switch (kind()) {
    case Kind::file:
        return std::get<File>(value).fileName;
    case Kind::tag:
        return "#" + text::lowercased(std::get<Tag>(value).command);
    case Kind::goal:
        return "@" + std::get<Goal>(value).title;
    case Kind::location:
        return std::get<Location>(value).label;
    case Kind::person:
        return "@" + std::get<Person>(value).name;
    }
    return {};
}

std::string CanvasToken::colorHex() const {
    switch (kind()) {
    case Kind::file:
    case Kind::location:
        return QuilletDoffPalette::link;
    case Kind::tag:
        return QuilletDoffPalette::tagColorHex(std::get<Tag>(value).command);
    case Kind::goal:
        return QuilletDoffPalette::slate;
    case Kind::person:
        return QuilletDoffPalette::mauve;
    }
    return {};
}

bool operator==(const CanvasToken& a, const CanvasToken& b) {
    if (a.value.index() != b.value.index()) return false;
    return std::visit(
        [&b](const auto& x) {
            const auto& y = std::get<std::decay_t<decltype(x)>>(b.value);
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, CanvasToken::File>) {
                return textsEqual(x.attachmentId, y.attachmentId) && textsEqual(x.fileName, y.fileName);
            } else if constexpr (std::is_same_v<T, CanvasToken::Tag>) {
                return textsEqual(x.command, y.command) && textsEqual(x.arg, y.arg);
            } else if constexpr (std::is_same_v<T, CanvasToken::Goal>) {
                return textsEqual(x.goalId, y.goalId) && textsEqual(x.title, y.title);
            } else if constexpr (std::is_same_v<T, CanvasToken::Location>) {
                return textsEqual(x.label, y.label) && textsEqual(x.target, y.target);
            } else {
                return textsEqual(x.personId, y.personId) && textsEqual(x.name, y.name);
            }
        },
        a.value);
}

bool operator==(const CanvasSegment& a, const CanvasSegment& b) {
    if (a.value.index() != b.value.index()) return false;
    if (a.kind() == CanvasSegment::Kind::text)
        return textsEqual(std::get<std::string>(a.value), std::get<std::string>(b.value));
    return std::get<CanvasToken>(a.value) == std::get<CanvasToken>(b.value);
}

} // namespace quillet
