/*
 * Checks the parser that turns one typed line, mixed Indonesian and English, into a ParsedInput
 * with kind, status, priority, date, time, people, category, goals and title. The table tests run
 * many lines through one const parser and compare a short text form of each result, so a failure
 * shows the line beside the outcome. The day normally comes from the ParseContext, which ties
 * relative words such as besok to fixed dates; one test supplies a fixed Clock as well. The last
 * two tests call the title helpers directly and parse from several threads at once.
 */
#include "quillet/deterministic_local_parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "parser_steps.h"

using namespace quillet;

namespace {

// The defaults serve when a line names a part of the day without an hour: "makan malam" expects
// 20:00, while "makan jam 7 malam" expects 19:00.
ParseContext contextOn(const std::string& today) {
    ParseContext context;
    context.todayISO = today;
    context.timeDefaults = {{"pagi", "09:00"}, {"siang", "13:00"}, {"sore", "16:00"}, {"malam", "20:00"}};
    return context;
}

// Everything but the goals, in one line that reads well in a failure.
std::string summary(const ParsedInput& r) {
    std::ostringstream out;
    // The exclamation mark shows that a prefix in the line chose the kind: "- beli susu" gives
    // "task!", while "kirimkan" gives a plain "task" worked out from the word.
    out << r.kind << (r.kindExplicit ? "!" : "") << " " << r.status << " " << r.priority
        << " d=" << r.targetDate.value_or("-") << " t=" << r.targetTime.value_or("-") << " p=[";
    for (std::size_t i = 0; i < r.people.size(); ++i)
        out << (i ? "," : "") << r.people[i];
    out << "] c=" << r.category.value_or("-") << " <" << r.title << ">";
    return out.str();
}

// Joins the goals as title/source in result order, so the tests pin that order too. Testing out
// for emptiness works even with a blank title, since the slash makes it non-empty after the first
// goal.
std::string goalsOf(const ParsedInput& r) {
    std::string out;
    for (const auto& g : r.goals)
        out += (out.empty() ? "" : ",") + g.title + "/" + g.source;
    return out;
}

// Builds a goal that is active unless told otherwise. The palette index and colour are fixed
// because the GoalMatch comparison further down expects these same values.
Goal goal(std::string id, std::string title, std::vector<std::string> keywords,
          std::string status = "active") {
    Goal g;
    g.id = std::move(id);
    g.title = std::move(title);
    g.keywords = std::move(keywords);
    g.status = std::move(status);
    g.paletteIdx = 3;
    g.colorHex = "#7A9E7E";
    return g;
}

Person person(std::string name, std::vector<std::string> aliases = {}) {
    Person p;
    p.name = std::move(name);
    p.aliases = std::move(aliases);
    return p;
}

} // namespace

// With no people, goals or categories in the context, the results come from the words alone. A
// prefix outranks the words: "> kirim laporan besok" stays a note despite its verb and date.
// Waiting outranks done, as in "tunggu done". Priority marks count when they stand alone: "!!
// server down" is urgent and "ide ! nanti" high, but "server down!!" and "!!! server" stay normal.
TEST(DeterministicLocalParser, LinesWithoutKnownData) {
    // The day part decides how an hour is read: "jam 3 sore" is 3 + 12 = 15:00 and "jam 7 malam"
    // is 19:00, but "jam 2 malam" stays 02:00 and "jam 12 malam" becomes 00:00.
    struct Case {
        // In the last row the literal is broken after \xA0 because a hex escape swallows every hex
        // digit that follows, and the "b" of "baru" is one.
        const char* line;
        // The title, in angle brackets, is what remains after recognised words are cut out. If
        // nothing would remain, as for "senin" or "#done", the text is kept. Quoted words are not
        // read as dates or prefixes and lose their quotes, but an empty pair stays. A preposition
        // left hanging by a removed @name goes too ("lapor ke @sari" gives "lapor"), while the one
        // in "ide baru, kirim ke" stays.
        const char* expected;
    } cases[] = {
        {"", "note todo normal d=- t=- p=[] c=- <>"},
        {"  \n\t ", "note todo normal d=- t=- p=[] c=- <>"},
        {"- beli susu", "task! todo normal d=- t=- p=[] c=- <beli susu>"},
        {"TODO: cek server", "task! todo normal d=- t=- p=[] c=- <cek server>"},
        {"catatan: ide baru", "note! todo normal d=- t=- p=[] c=- <ide baru>"},
        {"-beli susu", "note todo normal d=- t=- p=[] c=- <beli susu>"},
        {"> kirim laporan besok", "note! todo normal d=2025-03-11 t=- p=[] c=- <kirim laporan>"},
        {"  kirim laporan ke @budi besok jam 9\n",
         "task todo normal d=2025-03-11 t=09:00 p=[budi] c=- <kirim laporan>"},
        {"rapat dengan Pak Budi", "note todo normal d=- t=- p=[Pak Budi] c=- <rapat dengan Pak Budi>"},
        {"ketemu dengan IBU Sari", "note todo normal d=- t=- p=[Ibu Sari] c=- <ketemu dengan IBU Sari>"},
        {"kirim ke Jakarta", "task todo normal d=- t=- p=[Jakarta] c=- <kirim ke Jakarta>"},
        {"main sama Minggu", "task todo normal d=2025-03-16 t=- p=[] c=- <main sama>"},
        {"@Budi minta data, @budi juga", "task todo normal d=- t=- p=[Budi] c=- <minta data, juga>"},
        {"tunggu balasan vendor", "task waiting normal d=- t=- p=[] c=- <tunggu balasan vendor>"},
        {"waiting konfirmasi vendor", "task waiting normal d=- t=- p=[] c=- <konfirmasi vendor>"},
        {"done ide bagus", "note done normal d=- t=- p=[] c=- <ide bagus>"},
        {"tunggu done", "task waiting normal d=- t=- p=[] c=- <tunggu done>"},
        {"laporan Q1 selesai", "note done normal d=- t=- p=[] c=- <laporan Q1 selesai>"},
        {"menunggu selesai", "task waiting normal d=- t=- p=[] c=- <menunggu selesai>"},
        {"#done", "note done normal d=- t=- p=[] c=done <#done>"},
        {"#Kerja rapat #pribadi", "note todo normal d=- t=- p=[] c=kerja <rapat>"},
        {"!! server down", "task todo urgent d=- t=- p=[] c=- <server down>"},
        {"server down!!", "note todo normal d=- t=- p=[] c=- <server down!!>"},
        {"!!! server", "note todo normal d=- t=- p=[] c=- <!!! server>"},
        {"penting: rapat", "task todo high d=- t=- p=[] c=- <rapat>"},
        {"ide ! nanti", "task todo high d=- t=- p=[] c=- <ide nanti>"},
        {"urgent ! asap", "task todo urgent d=- t=- p=[] c=- <! asap>"},
        {"catat \"besok pagi\" ya", "note todo normal d=- t=- p=[] c=- <catat besok pagi ya>"},
        {"\"besok\"", "note todo normal d=- t=- p=[] c=- <besok>"},
        {"a \"\" b \"c\" d", "note todo normal d=- t=- p=[] c=- <a \"\" b c d>"},
        {"kirimkan", "task todo normal d=- t=- p=[] c=- <kirimkan>"},
        {"ide: kirim nanti", "note todo normal d=- t=- p=[] c=- <ide: kirim nanti>"},
        {"senin", "task todo normal d=2025-03-17 t=- p=[] c=- <senin>"},
        {"8 mar", "task todo normal d=2026-03-08 t=- p=[] c=- <8 mar>"},
        {"jam 7.5 pagi", "task todo normal d=- t=07:00 p=[] c=- <.5 pagi>"},
        {"rapat jam 3 sore", "task todo normal d=- t=15:00 p=[] c=- <rapat>"},
        {"makan jam 7 malam", "task todo normal d=- t=19:00 p=[] c=- <makan>"},
        {"ronda jam 2 malam", "task todo normal d=- t=02:00 p=[] c=- <ronda>"},
        {"besok jam 3 sore rapat tim !!", "task todo urgent d=2025-03-11 t=15:00 p=[] c=- <rapat tim>"},
        {"malam ini nonton", "task todo normal d=- t=20:00 p=[] c=- <nonton>"},
        {"jam 12 malam deadline upload laporan",
         "task todo normal d=- t=00:00 p=[] c=- <deadline upload laporan>"},
        {"rapat 3:30 sore di kantor", "task todo normal d=- t=15:30 p=[] c=- <rapat di kantor>"},
        {"lari jam 6 pagi", "task todo normal d=- t=06:00 p=[] c=- <lari>"},
        {"jam 7 malam", "task todo normal d=- t=19:00 p=[] c=- <jam 7 malam>"},
        {"follow up 2 minggu lagi ke Pak Andi soal penawaran",
         "task todo normal d=2025-03-24 t=- p=[Pak Andi] c=- <follow up ke Pak Andi soal penawaran>"},
        {"evaluasi minggu lalu", "note todo normal d=- t=- p=[] c=- <evaluasi minggu lalu>"},
        {"setiap minggu olahraga", "note todo normal d=- t=- p=[] c=- <setiap minggu olahraga>"},
        {"selama 2 minggu cuti", "note todo normal d=- t=- p=[] c=- <selama 2 minggu cuti>"},
        {"Jumat minggu depan rapat", "task todo normal d=2025-03-21 t=- p=[] c=- <rapat>"},
        {"review Rabu lalu", "task todo normal d=- t=- p=[] c=- <review Rabu lalu>"},
        {"kemarin lusa ketemu", "note todo normal d=- t=- p=[] c=- <kemarin lusa ketemu>"},
        {"17 Agustus 2026 upacara", "task todo normal d=2026-08-17 t=- p=[] c=- <upacara>"},
        {"ngopi sama @andi dan Andi", "note todo normal d=- t=- p=[andi] c=- <ngopi sama dan Andi>"},
        {"makan malam", "task todo normal d=- t=20:00 p=[] c=- <makan>"},
        {"ide baru, kirim ke", "note todo normal d=- t=- p=[] c=- <ide baru, kirim ke>"},
        {"lapor ke @sari", "note todo normal d=- t=- p=[sari] c=- <lapor>"},
        {"- \"todo: x\" besok", "task! todo normal d=2025-03-11 t=- p=[] c=- <todo: x>"},
        {"ide\t\xC2\xA0"
         "baru\xC2\xA0"
         "lagi",
         "note todo normal d=- t=- p=[] c=- <ide baru\xC2\xA0"
         "lagi>"},
    };
    const DeterministicLocalParser parser;
    // 2025-03-10 is a Monday. "senin" therefore means the next one, 2025-03-17; "8 mar" has passed
    // and moves to 2026-03-08; "2 minggu lagi" adds 14 days, giving 2025-03-24; "Jumat minggu
    // depan" is the Friday of next week, 2025-03-21. Past or repeating wording such as "Rabu lalu"
    // and "setiap minggu" sets no date.
    const auto context = contextOn("2025-03-10");
    for (const auto& c : cases)
        EXPECT_EQ(summary(parser.parse(c.line, context)), c.expected) << c.line;

    const auto blank = parser.parse(" \n", context);
    // Compares the whole value rather than its summary: a blank line must equal a default-built
    // ParsedInput.
    EXPECT_EQ(blank, ParsedInput{});
    // summary does not print rawText, so its trimming at both ends is checked here.
    EXPECT_EQ(parser.parse("  halo  ", context).rawText, "halo");
}

// Names and tags in any script are taken whole, in NFC as in NFD (a letter and its combining
// marks), and nothing of them is left in the title.
TEST(DeterministicLocalParser, NamesAndTagsInAnyScript) {
    // A tag is lower-cased but not recomposed: an accent typed as a combining mark stays one.
    // Names differing in case alone count once, in the first spelling, so "@Zoë, @zoë" gives Zoë.
    // A name without @ must start with an upper-case or titlecase letter, which is why "élodie"
    // after "sama" is no person while "ǅemal" after "dengan" is.
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"ngopi sama @José #café", "note todo normal d=- t=- p=[José] c=café <ngopi>"},
        {"ngopi sama @Jose\u0301 #CAFE\u0301",
         "note todo normal d=- t=- p=[Jose\u0301] c=cafe\u0301 <ngopi>"},
        {"@Zoë, @zoë: kirim draft", "task todo normal d=- t=- p=[Zoë] c=- <kirim draft>"},
        {"telpon @Nguye\u0302\u0303n, besok",
         "task todo normal d=2025-03-11 t=- p=[Nguye\u0302\u0303n] c=- <telpon>"},
        {"lapor ke @Ольга", "note todo normal d=- t=- p=[Ольга] c=- <lapor>"},
        {"#कक्षा३ belajar", "note todo normal d=- t=- p=[] c=कक्षा३ <belajar>"},
        {"@José😀 halo", "note todo normal d=- t=- p=[José] c=- <😀 halo>"},
        {"kopi sama Łukasz", "note todo normal d=- t=- p=[Łukasz] c=- <kopi sama Łukasz>"},
        {"rapat dengan bu Zoë.", "note todo normal d=- t=- p=[Bu Zoë] c=- <rapat dengan bu Zoë.>"},
        {"makan dari E\u0301lodie",
         "note todo normal d=- t=- p=[E\u0301lodie] c=- <makan dari E\u0301lodie>"},
        {"ketemu dengan ǅemal", "note todo normal d=- t=- p=[ǅemal] c=- <ketemu dengan ǅemal>"},
        {"makan sama élodie", "note todo normal d=- t=- p=[] c=- <makan sama élodie>"},
    };
    const DeterministicLocalParser parser;
    const auto context = contextOn("2025-03-10");
    for (const auto& c : cases)
        EXPECT_EQ(summary(parser.parse(c.line, context)), c.expected) << c.line;
}

TEST(DeterministicLocalParser, KnownPeopleGoalsAndCategories) {
    auto context = contextOn("2025-03-10");
    // The person with a blank name is still found through the alias Ani. Sari's blank aliases must
    // match nothing, or lines that never mention her would list her.
    context.people = {person("Budi Santoso", {"BS"}), person("  ", {"Ani"}), person("Sari", {"", "  "})};
    // A blank title, a paused status or an empty id keeps a goal from being detected. So "a
    // website a" yields Website alone, and "server mati" yields nothing although two goals have
    // the keyword server.
    context.goals = {
        goal("g-web", "  Website ", {"web", " "}),        goal("g-a", "", {"a"}),
        goal("g-paused", "Paused", {"server"}, "paused"), goal("", "No id", {"server"}),
        goal("g-ctx", "Context goal ", {"susu"}),
    };
    // The result holds the category name trimmed and lower-cased, so " Kantor " becomes kantor. A
    // written tag outranks a keyword: "#pribadi Meeting client" stays pribadi.
    Category office;
    office.name = " Kantor ";
    office.keywords = {"meeting"};
    Category home;
    home.name = "Rumah";
    home.keywords = {"  ", "Cuci"};
    context.categories = {office, home};

    // People are grouped by how they were found, not by place in the line: "@sari ke Jakarta
    // telepon budi santoso" gives the @name, then the known person, then the name after a
    // preposition.
    struct Case {
        const char* line;
        const char* expected;
        // Rows that leave this out expect no goal, so a false detection fails them as well.
        const char* goals = "";
    } cases[] = {
        {"telepon budi santoso", "task todo normal d=- t=- p=[Budi Santoso] c=- <telepon budi santoso>"},
        {"telepon BS", "task todo normal d=- t=- p=[Budi Santoso] c=- <telepon BS>"},
        {"telepon BSD", "task todo normal d=- t=- p=[] c=- <telepon BSD>"},
        {"tanya ani", "task todo normal d=- t=- p=[Ani] c=- <tanya ani>"},
        {"rapat dengan Pak Sari", "note todo normal d=- t=- p=[Sari] c=- <rapat dengan Pak Sari>"},
        {"@sari ke Jakarta telepon budi santoso",
         "note todo normal d=- t=- p=[sari,Budi Santoso,Jakarta] c=- <ke Jakarta telepon budi santoso>"},
        {"update web", "task todo normal d=- t=- p=[] c=- <update web>", "Website/detected"},
        {"a website a", "note todo normal d=- t=- p=[] c=- <a website a>", "Website/detected"},
        {"server mati", "note todo normal d=- t=- p=[] c=- <server mati>"},
        {"Meeting client", "task todo normal d=- t=- p=[] c=kantor <Meeting client>"},
        {"#pribadi Meeting client", "task todo normal d=- t=- p=[] c=pribadi <Meeting client>"},
        {"cuci baju", "note todo normal d=- t=- p=[] c=rumah <cuci baju>"},
    };
    const DeterministicLocalParser parser;
    for (const auto& c : cases) {
        const auto r = parser.parse(c.line, context);
        EXPECT_EQ(summary(r), c.expected) << c.line;
        EXPECT_EQ(goalsOf(r), c.goals) << c.line;
    }

    // The context goal comes first, keeps the trailing space of its title, and is not listed again
    // when its own keyword susu matches too.
    context.contextGoalId = "g-ctx";
    EXPECT_EQ(goalsOf(parser.parse("beli susu", context)), "Context goal /context");
    EXPECT_EQ(goalsOf(parser.parse("susu di web", context)), "Context goal /context,Website/detected");
    // Index 0 holds the context goal. If the detected one were absent, at() would throw and fail
    // the test instead of reading past the end.
    const auto detected = parser.parse("web", context).goals.at(1);
    // The extra parentheses keep the macro from splitting the braced value at its commas.
    EXPECT_EQ(detected, (GoalMatch{"g-web", "Website", 3, "#7A9E7E", "detected"}));
    // An id that belongs to no goal adds nothing, and the keyword then detects the same goal, this
    // time with its title trimmed.
    context.contextGoalId = "missing";
    EXPECT_EQ(goalsOf(parser.parse("beli susu", context)), "Context goal/detected");
}

TEST(DeterministicLocalParser, AnAliasOfAListedPersonIsThatPerson) {
    auto context = contextOn("2025-03-10");
    // An alias resolves to the listed name whether written with @ or not, and " rina " matches
    // despite its spaces. Listed people follow the order of this list: "@Sarah @budi ke Sarah"
    // gives Budi Santoso first and Sarah Lee once. An alias must match as a whole word, so
    // "@budiman" and "Rinaldi" stay as typed.
    context.people = {person("Budi Santoso", {"Budi", "Pak Budi"}), person("Rina Wijaya", {" rina "}),
                      person("Sarah Lee", {"Sarah"})};
    struct Case {
        const char* line;
        const char* people;
    } cases[] = {
        {"follow up @rina soal kontrak", "Rina Wijaya"},
        {"nanti malam jam 8 telepon Rina", "Rina Wijaya"},
        {"kirim invoice ke Budi sebelum 15 april", "Budi Santoso"},
        {"rapat dengan pak Budi", "Budi Santoso"},
        {"@Sarah @budi ke Sarah", "Budi Santoso,Sarah Lee"},
        {"@rina ke Sarah", "Rina Wijaya,Sarah Lee"},
        {"@santoso ke Budi", "santoso,Budi Santoso"}, // not an alias: stays
        {"ngopi sama @andi dan Andi", "andi"},
        {"@budiman ke Rinaldi", "budiman,Rinaldi"}, // no known person listed
    };
    const DeterministicLocalParser parser;
    for (const auto& c : cases) {
        const auto r = parser.parse(c.line, context);
        std::string people;
        for (const auto& p : r.people)
            people += (people.empty() ? "" : ",") + p;
        EXPECT_EQ(people, c.people) << c.line;
    }
    const auto r = parser.parse("nanti malam jam 8 telepon Rina", context);
    // 20:00 is 8 + 12 and also the default for malam. The title below must lose all four time
    // words.
    EXPECT_EQ(r.targetTime, "20:00");
    EXPECT_EQ(r.title, "telepon Rina");
}

TEST(DeterministicLocalParser, UnusableTodayFallsBackToTheDevicesDay) {
    // 20:00 UTC on 10 March is already 11 March in Jakarta.
    const DeterministicLocalParser parser(Clock::fixed(1741636800.0, "Asia/Jakarta"));
    // These are an empty day, a word, and a well-formed date that does not exist. besok then
    // counts from 11 March in Jakarta and gives the 12th; the UTC day would give the 11th.
    for (const char* today : {"", "kemarin", "2025-02-30"}) {
        EXPECT_EQ(parser.parse("besok", contextOn(today)).targetDate, "2025-03-12") << today;
    }
    // A usable day in the context wins over the clock, hence one day earlier than in the loop.
    EXPECT_EQ(parser.parse("besok", contextOn("2025-03-10")).targetDate, "2025-03-11");
}

TEST(DeterministicLocalParser, HelpersOfTheTitle) {
    using P = ParserSteps;
    EXPECT_EQ(P::removeSpans(u"abcdef", {}), u"abcdef");
    // Spans are start and end, with the end excluded, and may come unsorted, overlapping or
    // touching: together these cover 1 to 5, leaving "a" and "f".
    EXPECT_EQ(P::removeSpans(u"abcdef", {{4, 5}, {1, 2}, {1, 3}, {3, 4}}), u"af");
    // An end past the text is cut back to its length.
    EXPECT_EQ(P::removeSpans(u"abcdef", {{5, 99}}), u"abcde");
    // The number is how much of the line the prefix takes: "[ ]" and its space make 4, whereas
    // "CATATAN:" makes 8 without the space after it.
    EXPECT_EQ(P::detectExplicitPrefix("[ ] beli"), (std::pair{ItemKind::task, std::size_t{4}}));
    EXPECT_EQ(P::detectExplicitPrefix("CATATAN: x"), (std::pair{ItemKind::note, std::size_t{8}}));
    EXPECT_EQ(P::detectExplicitPrefix("//x"), std::nullopt);
    // A dash needs a space after it to be a prefix.
    EXPECT_EQ(P::detectExplicitPrefix("-x"), std::nullopt);
    for (const char* yes : {"kirim laporan", "kirimkan", "follow up Budi", " Kirim\n"})
        EXPECT_TRUE(P::startsWithActionVerb(yes)) << yes;
    // Starting with the letters of a verb is not enough, as "updates" and "kirim-laporan" show.
    for (const char* no : {"kirim-laporan", "updates", "mengirim", ""})
        EXPECT_FALSE(P::startsWithActionVerb(no)) << no;
}

// One const parser and one context are shared by 8 threads, each making 200 × 6 = 1200 parses. The
// expected results are computed beforehand on a single thread.
TEST(DeterministicLocalParser, SameResultOnEveryThread) {
    auto context = contextOn("2025-03-10");
    context.people = {person("Budi Santoso", {"BS"}), person("Sari")};
    context.goals = {goal("g-web", "Website", {"web"})};
    const std::vector<std::string> lines{
        "kirim laporan ke @budi besok jam 9",
        "rapat dengan Pak Budi jam 3 sore",
        "#kerja update web !!",
        "tunggu BS tgl 5",
        "\"besok\" 12 agustus 16:45",
        "catatan: Sari selesai",
    };
    const DeterministicLocalParser parser;
    std::vector<ParsedInput> expected;
    for (const auto& line : lines)
        expected.push_back(parser.parse(line, context));

    // One counter per thread, allocated before any thread starts, so no two threads write the same
    // element and the vector never moves.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                for (std::size_t i = 0; i < lines.size(); ++i)
                    mismatches[t] += !(parser.parse(lines[i], context) == expected[i]);
        });
    }
    // Joining first makes the counters complete and free of data races when they are read.
    for (auto& thread : threads)
        thread.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}
