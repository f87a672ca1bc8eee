// Editor line helpers: slash and mention queries, list continuation on Return, body tidying.

#include "quillet/canvas_formatter.h"

#include "canvas_token_reader.h"
#include "quillet/text.h"

#include "icu_regex.h"
#include "icu_string.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <charconv>
#include <limits>
#include <memory>
#include <vector>

namespace quillet {
namespace {

using icu_regex::compileFixed;
using icu_string::fromUtf8;

// Shared line patterns, compiled once; "^" and "$" anchor at the whole given text.
struct LinePatterns {
    // In the three line patterns group 1 is the indent, group 2 the mark or number and group 4 the
    // content. The gap after the mark is required, the content is not: "☐ " matches with an empty
    // group 4, a bare "☐" does not match.
    std::unique_ptr<icu::RegexPattern> lineCheckRegex = compileFixed(R"(^(\s*)([☐☑])(\s+)(.*)$)");
    std::unique_ptr<icu::RegexPattern> lineBulletRegex = compileFixed(R"(^(\s*)([•\-\*])(\s+)(.*)$)");
    std::unique_ptr<icu::RegexPattern> lineNumberRegex = compileFixed(R"(^(\s*)(\d+)(\.\s+)(.*)$)");
    // The bullet before the brackets is optional and so is the space inside and after them: "- [ ]
    // milk", "[ ] milk" and "[]milk" all give "milk".
    std::unique_ptr<icu::RegexPattern> chkOpenRegex = compileFixed(R"(^(?:[-*•]\s*)?\[\s*\]\s*(.*)$)");
    std::unique_ptr<icu::RegexPattern> chkDoneRegex = compileFixed(R"(^(?:[-*•]\s*)?\[[xX]\]\s*(.*)$)");
    // The space after the mark is required, which keeps "-5" and "**bold**" from being read as
    // bullets.
    std::unique_ptr<icu::RegexPattern> bulletRawRegex = compileFixed(R"(^[-*]\s+(.+)$)");
    std::unique_ptr<icu::RegexPattern> dividerRegex = compileFixed(R"(^---+$)");
    std::unique_ptr<icu::RegexPattern> indentRegex = compileFixed(R"(^(\s*))");
};

// The patterns are compiled on the first call; initialization of a local static is thread-safe,
// and later calls only read it.
const LinePatterns& patterns() {
    static const LinePatterns p;
    return p;
}

// The groups of the first match of `pattern` in `input`, or empty when it does not match.
std::vector<std::string> firstMatch(const std::unique_ptr<icu::RegexPattern>& pattern,
                                    const icu::UnicodeString& input) {
    // Group 0, the whole match, is put in first, so a match never gives an empty vector and
    // callers can take g.empty() to mean "no match".
    icu_regex::Matcher m(*pattern, input);
    if (!m.find()) return {};
    std::vector<std::string> groups;
    for (int32_t g = 0; g <= m.groupCount(); ++g)
        groups.push_back(m.group(g));
    return groups;
}

bool isLineTerminator(char16_t u) {
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Looks back from the cursor, within its line, for the trigger that starts a query. Positions and
// lengths are UTF-16 units. For "hi /Dat" with the cursor at 7 and trigger "/", the result is the
// query "dat", position 3 and length 4, the trigger included. The trigger nearest the cursor
// decides, even when an earlier one would qualify.
std::optional<SlashQueryMatch> triggerQuery(std::string_view text, std::int64_t cursor, char16_t trigger) {
    const std::u16string u = text::toUtf16(text);
    const auto length = static_cast<std::int64_t>(u.size());
    // A cursor at 0 has nothing before it, and one past the end would read outside the text.
    if (cursor < 1 || cursor > length) return std::nullopt;
    std::int64_t start = cursor;
    while (start > 0 && !isLineTerminator(u[static_cast<std::size_t>(start - 1)]))
        --start;
    const std::u16string_view segment(u.data() + start, static_cast<std::size_t>(cursor - start));
    for (std::size_t i = segment.size(); i-- > 0;) {
        const char16_t unit = segment[i];
        if (unit == trigger) {
            if (i > 0) {
                const char16_t before = segment[i - 1];
                // The trigger must open a word: "and/or" gives no query. Half of a surrogate pair
                // before it, such as the end of an emoji, is accepted, since a lone unit cannot be
                // classified as a character.
                if (!U16_IS_SURROGATE(before) && !text::isWhitespaceOrNewline(before)) return std::nullopt;
            }
            return SlashQueryMatch{text::lowercased(text::toUtf8(segment.substr(i + 1))),
                                   start + static_cast<std::int64_t>(i),
                                   static_cast<std::int64_t>(segment.size() - i)};
        }
        if (U16_IS_SURROGATE(unit)) continue;
        // Whitespace between trigger and cursor ends the query, and so does U+FFFC, the character
        // that stands for an embedded object.
        if (text::isWhitespaceOrNewline(unit) || unit == 0xFFFC) return std::nullopt;
    }
    return std::nullopt;
}

// The list number of a numbered line, or 1 when it is not an ASCII decimal that fits.
std::int64_t listNumber(const std::string& digits) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The pattern's \d takes decimal digits of any script, but from_chars reads ASCII only, so "٣"
    // ends up here as 1, and so does a number too large for 64 bits. Leading zeros are not kept:
    // "007" gives 7.
    if (ec != std::errc() || end != digits.data() + digits.size()) return 1;
    return n;
}

std::string successor(std::int64_t n) {
    // Computed unsigned so the largest signed value still has a successor.
    return std::to_string(static_cast<std::uint64_t>(n) + 1U);
}

// Converts a UTF-8 length to UTF-16 units, the measure of the cursor positions and lengths
// exchanged with the editor.
std::int64_t utf16Size(std::string_view s) {
    return static_cast<std::int64_t>(text::utf16Length(s));
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The result has one piece more than there are line feeds: "a\n" gives "a" and "", and an empty
// text gives one empty line.
std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t lf = s.find('\n', begin);
        if (lf == std::string::npos) {
            lines.push_back(s.substr(begin));
            return lines;
        }
        lines.push_back(s.substr(begin, lf - begin));
        begin = lf + 1;
    }
}

// Words separated by characters with the White_Space property.
std::size_t wordCount(const std::string& s) {
    const icu::UnicodeString u = fromUtf8(s);
    std::size_t words = 0;
    bool inWord = false;
    // Moves by code point, so a character outside the BMP is classified whole and not as two
    // surrogates.
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const bool space = u_isUWhiteSpace(u.char32At(i));
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// Turns a short line ending in ":" into a heading: "Shopping list:" becomes "## Shopping list".
// Lines that already carry a heading, quote, list or token mark, or that hold a link, are left
// alone.
std::optional<std::string> headingFor(const std::string& rest) {
    for (std::string_view p : {"#", ">", "•", "☐", "☑", "[[", "http"})
        if (startsWith(rest, p)) return std::nullopt;
    if (rest.find("://") != std::string::npos) return std::nullopt;
    if (rest.empty() || rest.back() != ':') return std::nullopt;
    const std::size_t chars = text::graphemeCount(rest);
    // The limits count the colon, so "To:" with 3 characters is just long enough and "A:" is not.
    if (chars < 3 || chars > 44 || wordCount(rest) > 5) return std::nullopt;
    return "## " + text::trimWhitespace(std::string_view(rest).substr(0, rest.size() - 1));
}

// Twenty U+2500 characters.
constexpr std::string_view kRuleLine = "────────────────────";

std::string formatLine(const std::string& line) {
    const LinePatterns& p = patterns();
    const icu::UnicodeString u = fromUtf8(line);
    const auto indentGroups = firstMatch(p.indentRegex, u);
    const std::string indent = indentGroups.size() > 1 ? indentGroups[1] : "";
    // Safe to cut by bytes only because indent is the UTF-8 text of the line's own leading
    // whitespace.
    const std::string rest = line.substr(indent.size());
    const icu::UnicodeString r = fromUtf8(rest);

    // The checkbox patterns must run before the bullet pattern, which would otherwise turn "- [ ]
    // milk" into "• [ ] milk". Traced: "  - [x] tea" has the indent "  " and the rest "- [x] tea",
    // and becomes "  ☑ tea".
    if (auto g = firstMatch(p.chkOpenRegex, r); !g.empty()) return indent + "☐ " + text::trimWhitespace(g[1]);
    if (auto g = firstMatch(p.chkDoneRegex, r); !g.empty()) return indent + "☑ " + text::trimWhitespace(g[1]);
    if (auto g = firstMatch(p.bulletRawRegex, r); !g.empty())
        return indent + "• " + text::trimWhitespace(g[1]);
    // A divider of three or more hyphens becomes the fixed rule line and loses its indent.
    if (!firstMatch(p.dividerRegex, fromUtf8(text::trimWhitespace(rest))).empty())
        return std::string(kRuleLine);
    // Only a line at the left margin may become a heading; an indented "Notes:" stays as it is.
    if (indent.empty())
        if (auto heading = headingFor(rest)) return *heading;
    return line;
}

// The body with every token replaced by the label a reader sees for it.
std::string withTokenLabels(std::string_view body) {
    std::string repaired;
    // The view may point into `repaired`, so that string has to live as long as the reader and the
    // view.
    const std::string_view text = CanvasTokenReader::validText(body, repaired);
    CanvasTokenReader reader(text, CanvasTokenReader::allKinds);
    CanvasTokenReader::Match match;
    std::string out;
    std::size_t cursor = 0;
    while (reader.next(match)) {
        out.append(text.substr(cursor, match.start - cursor));
        // The reader takes lower-case tag commands only, so the label's lowering changes nothing.
        out += match.token.displayLabel();
        cursor = match.end;
    }
    out.append(text.substr(cursor));
    return out;
}

// Only "─" and "-": neither joins with what follows, so each is a character of its own. Read
// without splitting the line into characters, which a long line would pay for.
bool isRuleOnly(std::string_view s) {
    // An empty text also returns true, so a caller that cares has to test for it separately.
    constexpr std::string_view rule = "─";
    while (!s.empty()) {
        if (s.front() == '-') {
            s.remove_prefix(1);
        } else if (s.starts_with(rule)) {
            s.remove_prefix(rule.size());
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<SlashQueryMatch> QuilletCanvasFormatter::slashQuery(std::string_view text,
                                                                  std::int64_t utf16Cursor) {
    return triggerQuery(text, utf16Cursor, u'/');
}

std::optional<SlashQueryMatch> QuilletCanvasFormatter::mentionQuery(std::string_view text,
                                                                    std::int64_t utf16Cursor) {
    return triggerQuery(text, utf16Cursor, u'@');
}

// Decides what Return does at the end of a list line. An item with content continues the list: "
// 3. tea" gives "\n  4. ". An item without content ends it, and the length returned covers the
// whole line, indent included: "  ☐ " gives 4.
SmartEnterAction QuilletCanvasFormatter::smartEnterAction(std::string_view line) {
    const LinePatterns& p = patterns();
    const icu::UnicodeString u = fromUtf8(line);
    const auto hasContent = [](const std::string& content) { return !text::trimWhitespace(content).empty(); };

    if (auto g = firstMatch(p.lineCheckRegex, u); !g.empty()) {
        // A done line continues with an open checkbox.
        if (hasContent(g[4])) return SmartEnterAction::insertPrefix("\n" + g[1] + "☐ ");
        return SmartEnterAction::clearEmptyPrefix(utf16Size(line));
    }
    if (auto g = firstMatch(p.lineBulletRegex, u); !g.empty()) {
        // A typed "-" or "*" continues as "•", the mark autoFormatMarkdown writes for such
        // bullets.
        const std::string mark = (g[2] == "-" || g[2] == "*") ? "•" : g[2];
        if (hasContent(g[4])) return SmartEnterAction::insertPrefix("\n" + g[1] + mark + " ");
        return SmartEnterAction::clearEmptyPrefix(utf16Size(line));
    }
    if (auto g = firstMatch(p.lineNumberRegex, u); !g.empty()) {
        if (hasContent(g[4]))
            return SmartEnterAction::insertPrefix("\n" + g[1] + successor(listNumber(g[2])) + ". ");
        return SmartEnterAction::clearEmptyPrefix(utf16Size(line));
    }
    return SmartEnterAction::none();
}

std::optional<QuilletCanvasFormatter::CheckboxToggle> QuilletCanvasFormatter::checkboxToggle(std::string_view line) {
    const auto g = firstMatch(patterns().lineCheckRegex, fromUtf8(line));
    if (g.empty()) return std::nullopt;
    // Gives the offset of the box in UTF-16 units and the mark to put there: "  ☐ milk" gives 2
    // and "☑". Both marks are one unit long, so the swap moves no text after them.
    return CheckboxToggle{utf16Size(g[1]), g[2] == "☐" ? "☑" : "☐"};
}

// Tidies the body line by line, collecting finished lines in `out`, where an empty string stands
// for a blank line.
std::string QuilletCanvasFormatter::autoFormatMarkdown(std::string_view input) {
    // A text of nothing but whitespace is returned unchanged instead of being reduced to an empty
    // one.
    if (text::trimWhitespaceAndNewlines(input).empty()) return std::string(input);
    const std::string normalized = text::normalizeLineEnds(input);

    std::vector<std::string> out;
    for (std::string line : splitLines(normalized)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (text::trimWhitespace(line).empty()) {
            // Runs of blank lines collapse into one.
            if (!out.empty() && !out.back().empty()) out.emplace_back();
            continue;
        }
        std::string formatted = formatLine(line);
        const bool heading =
            startsWith(formatted, "# ") || startsWith(formatted, "## ") || startsWith(formatted, "### ");
        // The test runs on the formatted line, so typed headings and those made from "Plan for
        // today:" both get a blank line before them, unless one is there already or the heading
        // comes first.
        if (heading && !out.empty() && !out.back().empty()) out.emplace_back();
        out.push_back(std::move(formatted));
    }

    std::size_t first = 0;
    std::size_t last = out.size();
    while (first < last && out[first].empty())
        ++first;
    // Blank lines at the end of the input leave an empty entry behind; dropping it also drops a
    // final line feed, so "a\n" becomes "a".
    while (last > first && out[last - 1].empty())
        --last;
    std::string result;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first) result += '\n';
        result += out[i];
    }
    return result;
}

// Flattens a body into one line of preview text: "# Plan\n> **buy** milk\n---" becomes "Plan · buy
// milk".
std::string QuilletCanvasFormatter::cleanPreviewText(std::string_view body) {
    if (body.empty()) return "";
    // Labels go in before the marks are removed, as removing marks first could alter the text
    // inside a token and keep the reader from recognizing it.
    std::string t = text::replaceAll(withTokenLabels(body), "\r\n", "\n");
    for (std::string_view mark : {"**", "~~", "`"})
        t = text::replaceAll(std::move(t), mark, "");

    std::string result;
    for (const std::string& piece : splitLines(t)) {
        if (piece.empty()) continue;
        std::string line = text::trimWhitespace(piece);
        const std::size_t hashes = line.find_first_not_of('#');
        // Removes the leading run of "#" whether or not a space follows, so "#tag" becomes "tag";
        // a line of "#" alone becomes empty and is skipped below.
        line.erase(0, hashes == std::string::npos ? line.size() : hashes);
        if (startsWith(line, ">")) line.erase(0, 1);
        // Trimmed again because cutting "#" or ">" leaves the space that followed it.
        line = text::trimWhitespace(line);
        if (line.empty() || isRuleOnly(line)) continue;
        if (!result.empty()) result += " · ";
        result += line;
    }
    return result;
}

} // namespace quillet
