// The capture parser's word tables and fixed patterns. Each is built once, on first use (static
// local initialisation is thread-safe), and only read afterwards; a compiled RegexPattern may be
// shared between threads as long as every use makes its own RegexMatcher.

#include <algorithm>
#include <memory>

#include "icu_regex.h"
#include "parser_search_text.h"
#include "parser_steps.h"
#include "quillet/text.h"

namespace quillet {

#define QUILLET_FIXED_PATTERN(name, text)                                                                    \
    const icu::RegexPattern& ParserSteps::name() {                                                           \
        static const std::unique_ptr<icu::RegexPattern> pattern = icu_regex::compileFixed(text);             \
        return *pattern;                                                                                     \
    }

const std::vector<std::pair<std::string, int>>& ParserSteps::monthMap() {
    static const std::vector<std::pair<std::string, int>> table{
        {"jan", 1},  {"januari", 1},   {"feb", 2},       {"februari", 2}, {"mar", 3},       {"maret", 3},
        {"apr", 4},  {"april", 4},     {"mei", 5},       {"may", 5},      {"jun", 6},       {"juni", 6},
        {"jul", 7},  {"juli", 7},      {"agu", 8},       {"ags", 8},      {"agustus", 8},   {"aug", 8},
        {"sep", 9},  {"sept", 9},      {"september", 9}, {"okt", 10},     {"oct", 10},      {"oktober", 10},
        {"nov", 11}, {"november", 11}, {"des", 12},      {"dec", 12},     {"desember", 12},
    };
    return table;
}

std::optional<int> ParserSteps::monthNumber(std::string_view word) {
    for (const auto& [key, month] : monthMap()) {
        if (key == word) return month;
    }
    return std::nullopt;
}

const std::vector<std::pair<std::string, int>>& ParserSteps::weekdayOrder() {
    static const std::vector<std::pair<std::string, int>> table{
        {"senin", 0},     {"selasa", 1},   {"rabu", 2},   {"kamis", 3},    {"jumat", 4},
        {"jum'at", 4},    {"sabtu", 5},    {"minggu", 6}, {"monday", 0},   {"tuesday", 1},
        {"wednesday", 2}, {"thursday", 3}, {"friday", 4}, {"saturday", 5}, {"sunday", 6},
    };
    return table;
}

const std::vector<std::string>& ParserSteps::actionVerbs() {
    static const std::vector<std::string> table{
        "kirim",     "kirimkan",    "cek",         "periksa",  "buat",    "bikin",      "hubungi",  "kontak",
        "follow up", "followup",    "bayar",       "transfer", "review",  "fix",        "perbaiki", "deploy",
        "meeting",   "call",        "telepon",     "siapkan",  "rapikan", "update",     "upload",   "migrasi",
        "setup",     "konfigurasi", "kirim draft", "tanya",    "minta",   "konfirmasi", "revisi",   "test",
        "tes",       "kirim email", "balas",       "reply",    "send",    "check",      "create",   "build",
        "pay",       "email",       "schedule",
    };
    return table;
}

const std::vector<std::string>& ParserSteps::waitingTokens() {
    static const std::vector<std::string> table{"waiting", "tunggu", "menunggu"};
    return table;
}

const std::vector<std::string>& ParserSteps::doneTokens() {
    static const std::vector<std::string> table{"done", "selesai"};
    return table;
}

// Names and tags take letters and decimal digits of any script. A letter's combining marks ride
// with it and do not count towards the length, so a name reads the same in NFC and NFD and is never
// cut between a letter and its accent. On ASCII these match exactly what [A-Za-z] and [0-9] did.
QUILLET_FIXED_PATTERN(
    naturalPersonRegex,
    uR"re(\b(?i:ke|dari|sama|dengan)\s+(?:((?i:pak|bu|ibu|mas|mba|mbak|bang|kak))\s+)?([\p{Lu}\p{Lt}]\p{M}*(?:[\p{L}\p{Nd}_]\p{M}*){1,24})\b)re")
QUILLET_FIXED_PATTERN(explicitPersonRegex, uR"re((?<!\S)@(\p{L}\p{M}*(?:[\p{L}\p{Nd}_.-]\p{M}*){1,30}))re")
QUILLET_FIXED_PATTERN(explicitCategoryRegex, uR"re((?<!\S)#(\p{L}\p{M}*(?:[\p{L}\p{Nd}_-]\p{M}*){1,24}))re")
QUILLET_FIXED_PATTERN(quoteSpanRegex, uR"re("[^"]*")re")
QUILLET_FIXED_PATTERN(bang2Regex, uR"re((?<!\S)!!(?!\S))re")
QUILLET_FIXED_PATTERN(bang1Regex, uR"re((?<!\S)!(?!\S))re")
QUILLET_FIXED_PATTERN(tglRegex, uR"re((?i)(?<![A-Za-z0-9_])(?:tgl|tanggal)\s+(\d{1,2})(?![A-Za-z0-9_]))re")
QUILLET_FIXED_PATTERN(
    jamRegex, uR"re((?i)(?<![A-Za-z0-9_])(?:jam|pukul)\s+(\d{1,2})(?:[:.](\d{2}))?(?![A-Za-z0-9_]))re")
QUILLET_FIXED_PATTERN(standaloneHMRegex,
                      uR"re((?<![A-Za-z0-9_:])([01]?\d|2[0-3]):([0-5]\d)(?![A-Za-z0-9_:]))re")
QUILLET_FIXED_PATTERN(multiSpaceRegex, uR"re(\s{2,})re")
QUILLET_FIXED_PATTERN(unwrapQuotesRegex, uR"re("([^"]+)")re")
QUILLET_FIXED_PATTERN(trailingPrepRegex, uR"re((?i)\s+(?:ke|dari|sama|dengan)$)re")

const icu::RegexPattern& ParserSteps::dayMonthRegex() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        std::vector<std::string> words;
        for (const auto& entry : monthMap())
            words.push_back(entry.first);
        // Longest first, so that "agustus" wins over "agu" and "september" over "sep".
        std::stable_sort(words.begin(), words.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        std::string alternatives;
        for (const auto& word : words)
            alternatives += (alternatives.empty() ? "" : "|") + word;
        return icu_regex::compileFixed("(?i)(?<![A-Za-z0-9_])(\\d{1,2})\\s+(" + alternatives +
                                       ")(?![A-Za-z0-9_])");
    }();
    return *pattern;
}

std::optional<Utf16Range> ParserSteps::wordBoundarySearch(std::string_view word, std::string_view text) {
    const ParserSearchText searchText(text::toUtf16(text));
    return searchText.findWord(word);
}

} // namespace quillet
