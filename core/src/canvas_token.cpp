/*
 * Builds, writes, labels, colours and compares canvas tokens. The factories store fields as given;
 * cleaning happens only in markdownString, which shapes each field so that CanvasTokenReader can
 * read the result back. Labels use the stored fields directly, and equality compares them by
 * canonical Unicode equivalence instead of by bytes.
 */
#include "quillet/canvas_token.h"

#include "quillet/canvas_formatter.h"
#include "quillet/doff_palette.h"
#include "quillet/text.h"


namespace quillet {
namespace {

// One field of a file, tag or goal token as written: only what would end the field early goes,
// each run of it becoming one space: "]" always, and "|" in a field that a bar ends (an
// identifier). Line breaks, "[" and a "|" in a name read back as they are and stay.
std::string cleanTokenPart(std::string_view part, bool barEndsPart) {
    // "a]]b|c" becomes "a b c" when a bar ends the part and "a b|c" when not. Working on bytes is
    // enough because "]" and "|" never occur inside a multi-byte UTF-8 character. A part of only
    // "]" gives one space, not an empty string, so it still fills the one character the reader
    // demands.
    std::string out;
    out.reserve(part.size());
    bool inRun = false;
    for (char c : part) {
        if (c == ']' || (barEndsPart && c == '|')) {
            if (!inRun) out += ' ';
            inRun = true;
            continue;
        }
        inRun = false;
        out += c;
    }
    return out;
}

// A tag command as the reader accepts it: lower case, only a-z and "_".
std::string tagCommandPart(std::string_view command) {
    std::string out;
    for (char c : text::lowercased(command))
        if ((c >= 'a' && c <= 'z') || c == '_') out += c;
    return out;
}

// Shown in place of an empty goal title or file name, so the token still reads back.
constexpr const char* kGoalPlaceholder = "Tujuan";
constexpr const char* kFilePlaceholder = "Berkas";

// Makes a precomposed "é" equal to "e" with a combining accent, so texts typed on different
// systems compare alike.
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

// The output has to fit what CanvasTokenReader::matchAt accepts: no "]" inside a field, no "|" in
// a first field, and no empty field where one is required. A file with id "a|b" and name "x]y" is
// written "[[file:a b|x y]]".
std::string CanvasToken::markdownString() const {
    switch (kind()) {
    case Kind::file: {
        // A token without an identifier would read back as text, so it is not written at all.
        const auto& f = std::get<File>(value);
        if (f.attachmentId.empty()) return {};
        std::string name = cleanTokenPart(f.fileName, false);
        if (name.empty()) name = kFilePlaceholder;
        return "[[file:" + cleanTokenPart(f.attachmentId, true) + "|" + name + "]]";
    }
    case Kind::tag: {
        const auto& t = std::get<Tag>(value);
        const std::string command = tagCommandPart(t.command);
        if (command.empty()) return {};
        // A colon in the argument needs no cleaning: the command cannot contain one, so the reader
        // splits at the first and "[[tag:due:2:30]]" reads back with argument "2:30".
        const std::string arg = cleanTokenPart(t.arg, false);
        if (arg.empty()) return "[[tag:" + command + "]]";
        return "[[tag:" + command + ":" + arg + "]]";
    }
    case Kind::goal: {
        const auto& g = std::get<Goal>(value);
        if (g.goalId.empty()) return {};
        std::string title = cleanTokenPart(g.title, false);
        if (title.empty()) title = kGoalPlaceholder;
        return "[[goal:" + cleanTokenPart(g.goalId, true) + "|" + title + "]]";
    }
    case Kind::location: {
        const auto& l = std::get<Location>(value);
        // Locations and people get the stricter cleaning, which also removes "[" and collapses
        // line breaks and other white space. A bar in the target therefore becomes a space,
        // although the reader would accept it there.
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
        // Unlike a file or goal without an id, a person without one still leaves the name visible,
        // as plain text that does not read back as a token.
        if (id.empty()) return "@" + name;
        return "[[person:" + id + "|" + name + "]]";
    }
    }
    return {};
}

// Returns the stored text without cleaning or placeholders, so a file with no name has an empty
// label. Goals and people share the "@", which means the label alone does not tell them apart. A
// tag's argument is not shown.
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

// A tag's colour depends on its command alone, not on its argument; each other kind has one fixed
// colour.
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
    // Has to come first: the std::get calls below take the alternative held by a, and would throw
    // if b held another.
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
                // This last branch takes whatever is not named above, at present Person. A new
                // token type needs its own branch before it.
                return textsEqual(x.personId, y.personId) && textsEqual(x.name, y.name);
            }
        },
        a.value);
}

// Segments of different kinds are unequal even if the text spells out the token's markup. Text is
// compared canonically, like token fields.
bool operator==(const CanvasSegment& a, const CanvasSegment& b) {
    if (a.value.index() != b.value.index()) return false;
    if (a.kind() == CanvasSegment::Kind::text)
        return textsEqual(std::get<std::string>(a.value), std::get<std::string>(b.value));
    return std::get<CanvasToken>(a.value) == std::get<CanvasToken>(b.value);
}

} // namespace quillet
