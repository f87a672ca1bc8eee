/*
 * Generates repeatable test data and writes it into a database under a clock the generator moves
 * itself. Store first creates the goals and people and keeps their ids, because the items refer to
 * them. For each item it then sets the clock to the capture time, derives the fields from a
 * running index through itemFields, and passes them to the repository. The random generator is
 * seeded by that index alone, so stores filled with the same count hold comparable items. After a
 * fill the clock rests at benchNow, the moment the queries are measured at.
 */
#pragma once

// The benchmarks' store: a file database filled through the repository's own createItem with
// items of realistic size: titles, bodies, 20 goals, 200 people, a few links each.

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/repository.h"
#include "support/temp_dir.h"

namespace bench {

using namespace quillet;

constexpr const char* zoneId = "Asia/Jakarta";
// Items are captured one every `captureSpacing` seconds up to `benchNow`, so the newest fall on
// the local day of the lists.
constexpr Instant benchNow = 1738555506.789; // 2025-02-03T04:05:06.789Z
// 120 days in seconds, 10,368,000. The gap between items is this divided by their number: 100,000
// items come 103.68 seconds apart, which puts 385 of them on the local day of benchNow.
constexpr Instant historySpan = 120 * 86400.0;

// Each entry must start with a lower-case ASCII letter, since itemFields capitalises titles by
// arithmetic. Picks are taken modulo the size, so adding or moving words changes the generated
// items.
constexpr std::array<const char*, 96> words{
    "rapat",    "tim",      "kopi",    "senja",    "laporan",   "anggaran", "kontrak", "vendor",
    "server",   "deploy",   "bug",     "invoice",  "tagihan",   "bayar",    "jadwal",  "klien",
    "proposal", "review",   "desain",  "aplikasi", "backup",    "database", "minio",   "docker",
    "kirim",    "email",    "telepon", "belanja",  "sayur",     "buah",     "roti",    "susu",
    "anak",     "sekolah",  "les",     "piano",    "dokter",    "gigi",     "obat",    "apotek",
    "mobil",    "servis",   "bensin",  "tol",      "parkir",    "kantor",   "rumah",   "listrik",
    "air",      "internet", "pulsa",   "token",    "arisan",    "keluarga", "liburan", "tiket",
    "pesawat",  "hotel",    "bandung", "jakarta",  "surabaya",  "bali",     "meeting", "agenda",
    "notulen",  "catatan",  "ide",     "buku",     "artikel",   "podcast",  "video",   "foto",
    "cetak",    "dokumen",  "pajak",   "asuransi", "bank",      "transfer", "saldo",   "cicilan",
    "gym",      "lari",     "yoga",    "makan",    "siang",     "malam",    "pagi",    "sore",
    "minggu",   "bulan",    "target",  "progress", "milestone", "sprint",   "release", "hotfix"};

constexpr std::array<const char*, 6> categories{"finance", "legal", "dev", "ops", "meeting", "personal"};

// The fields of one generated item, the same for the same index.
struct ItemFields {
    std::string title;
    // The title followed by one "@" mention for each entry of peopleNames.
    std::string rawText;
    std::string bodyMd;
    ItemKind kind = ItemKind::task;
    ItemStatus status = ItemStatus::todo;
    ItemPriority priority = ItemPriority::normal;
    std::optional<std::string> targetDate;
    // Set only on tasks that also have a targetDate.
    std::optional<std::string> targetTime;
    std::vector<std::string> goalIds;
    std::vector<std::string> peopleNames;
    std::optional<std::string> categoryName;
    std::vector<std::string> subtasks;
    bool isPinned = false;
};

constexpr std::array<const char*, 20> syllables{"ba", "ka", "ri", "to", "su", "me", "lo", "ng", "pa", "di",
                                                "ja", "ra", "wi", "no", "ta", "sa", "ma", "ku", "le", "po"};
// With 20 syllables, 2000 = 20 * 20 * 5, so the third syllable of these words is one of the first
// five.
constexpr std::size_t rareWordCount = 2000;

// The j-th word of the wide vocabulary: three syllables, six letters.
inline std::string rareWord(std::size_t j) {
    // Reads j as base-20 digits, lowest first: 1234 gives 14, 1 and 3, hence "ta" + "ka" + "to" =
    // "takato". Words are distinct below 8000 and repeat from there.
    return std::string(syllables[j % 20]) + syllables[(j / 20) % 20] + syllables[(j / 400) % 20];
}

// Store creates the people under these names and items refer to them by the same ones, so both
// must use this function. The mention code in itemFields relies on the single space before the
// number.
inline std::string personName(std::size_t index) {
    return "Kontak " + std::to_string(index);
}

inline ItemFields itemFields(std::size_t index, Instant capturedAt, const std::vector<std::string>& goalIds,
                             const std::vector<std::string>& personIds) {
    // The multiplication wraps modulo 2^32, and as the factor is odd, different 32-bit indexes get
    // different seeds. All fields draw from this one sequence, so adding, removing or moving a
    // draw changes everything drawn after it.
    std::mt19937 random(static_cast<std::uint32_t>(index) * 2654435761u + 1u);
    // n must not be zero, so the goal and person id lists passed in cannot be empty.
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto percent = [&](unsigned p) { return random() % 100 < p; };
    // Three words in ten are everyday ones, the rest come from a wide vocabulary of names and
    // terms, as in real notes.
    const auto word = [&] {
        return percent(30) ? std::string(words[pick(words.size())]) : rareWord(pick(rareWordCount));
    };
    const auto sentence = [&](std::size_t count) {
        std::string s;
        for (std::size_t w = 0; w < count; ++w)
            s += (w ? " " : "") + word();
        return s;
    };

    ItemFields f;
    f.kind = percent(25) ? ItemKind::note : ItemKind::task;
    const unsigned statusRoll = random() % 100;
    f.status = statusRoll < 60   ? ItemStatus::todo
               : statusRoll < 70 ? ItemStatus::waiting
               : statusRoll < 95 ? ItemStatus::done
                                 : ItemStatus::archived;
    const unsigned priorityRoll = random() % 100;
    f.priority = priorityRoll < 80   ? ItemPriority::normal
                 : priorityRoll < 95 ? ItemPriority::high
                                     : ItemPriority::urgent;
    f.isPinned = percent(2);

    // Three to six words. The first comes from the everyday list, which the capitalising on the
    // next line needs.
    f.title = std::string(words[pick(words.size())]) + " " + sentence(2 + pick(4));
    f.title[0] = static_cast<char>(f.title[0] - 'a' + 'A');
    f.rawText = f.title;
    if (percent(60)) {
        // A paragraph of 8 to 27 words and two bullets. The extras below are nested in this
        // branch, so a link appears in 9% of all items (15% of 60%) and a person marker in 3%.
        f.bodyMd = sentence(8 + pick(20)) + ".\n\n- " + sentence(4) + "\n- " + sentence(5);
        if (percent(15)) f.bodyMd += "\nhttps://docs.example.com/" + std::string(words[pick(words.size())]);
        if (percent(5)) {
            const std::size_t p = pick(personIds.size());
            // The id and the name come from the same position p, so they describe one person. That
            // person is not added to peopleNames.
            f.bodyMd += "\nTanya [[person:" + personIds[p] + "|" + personName(p) + "]]";
        }
    }
    if (f.kind == ItemKind::task && percent(50)) {
        // Gives -7 to 7 days around the capture day, not around benchNow. The cast comes before
        // the subtraction because pick is unsigned: a pick of 3 must become -4, not wrap.
        const std::int64_t offset = static_cast<std::int64_t>(pick(15)) - 7;
        f.targetDate = QuilletIDs::localTodayISO(capturedAt + 86400.0 * static_cast<double>(offset),
                                                 *timeZoneNamed(zoneId));
        if (percent(30)) f.targetTime = (pick(2) ? "09:00" : "15:30");
    }
    for (std::size_t n = percent(60) ? 1 + pick(2) : 0; n > 0; --n)
        f.goalIds.push_back(goalIds[pick(goalIds.size())]);
    for (std::size_t n = percent(50) ? 1 + pick(2) : 0; n > 0; --n) {
        std::string name = personName(pick(personIds.size()));
        // There are at most two names, so comparing with the first is enough to drop a repeat;
        // such an item ends up with one person.
        if (f.peopleNames.empty() || f.peopleNames[0] != name) f.peopleNames.push_back(std::move(name));
    }
    // Keeps what follows the space: "Kontak 17" becomes " @17".
    for (const std::string& name : f.peopleNames)
        f.rawText += " @" + name.substr(name.find(' ') + 1);
    if (percent(30)) f.categoryName = categories[pick(categories.size())];
    if (percent(20))
        for (std::size_t n = 1 + pick(3); n > 0; --n)
            f.subtasks.push_back(sentence(2 + pick(3)));
    return f;
}

// A file database with 20 goals and 200 people, filled through the repository; `addressBook`
// more people stand for an imported address book that the items never name.
class Store {
public:
    // An empty path puts the file in the store's own temporary folder. Goals and people are
    // created without looking for existing ones, so a path should name a new file. The clock
    // starts at the beginning of the history, so they predate the items, and the repository's
    // clock shares the same Instant and sees each later change.
    explicit Store(std::size_t addressBook = 0, const std::string& path = "")
        : clockNow_(std::make_shared<Instant>(benchNow - historySpan)),
          db_(std::make_shared<QuilletDatabase>(path.empty() ? (dir_ / "quillet.db").string() : path)),
          repo_(db_, Clock{[now = clockNow_] { return *now; }, [] { return timeZoneNamed(zoneId); }}) {
        for (int g = 0; g < 20; ++g)
            goalIds_.push_back(
                repo_.createGoal("Goal " + std::string(words[g * 3]), {}, std::nullopt, "").id);
        // One transaction for all people, so a large address book does not cost a commit per
        // person. Position p in personIds_ must hold the person named personName(p), as itemFields
        // pairs them that way.
        db_->inTransaction([&] {
            for (std::size_t p = 0; p < 200; ++p)
                personIds_.push_back(
                    repo_.createPerson(personName(p), "0812" + std::to_string(5550000 + p), "", {}, "", "")
                        .id);
            // These ids are not kept, which is why no item can pick them. The number after the
            // word keeps names distinct once rareWord repeats.
            for (std::size_t p = 0; p < addressBook; ++p)
                repo_.createPerson("Impor " + rareWord(p) + " " + std::to_string(p),
                                   "0813" + std::to_string(7770000 + p), "", {"im" + std::to_string(p)}, "",
                                   "");
        });
    }

    QuilletRepository& repo() { return repo_; }
    QuilletDatabase& db() { return *db_; }
    const std::vector<std::string>& goalIds() const { return goalIds_; }
    const std::vector<std::string>& personIds() const { return personIds_; }
    std::size_t count() const { return count_; }

    // Creates the next item `at` the given capture time.
    Item create(Instant at) {
        *clockNow_ = at;
        // The clock is moved first so that the repository reads this item's time while creating
        // it. The index runs on across calls, so a second fill continues the sequence instead of
        // repeating items.
        const ItemFields f = itemFields(count_++, at, goalIds_, personIds_);
        return repo_.createItem(f.title, f.rawText, f.kind, f.status, f.priority, f.bodyMd, f.targetDate,
                                f.targetTime, f.goalIds, f.peopleNames, f.categoryName, f.subtasks,
                                f.isPinned);
    }

    // `n` items spread evenly over the history, 5000 to a transaction; the clock ends at benchNow.
    void fill(std::size_t n) {
        // The loop advances only through `done` inside the transaction: 12,000 items make batches
        // of 5000, 5000 and 2000. Using done + 1 puts the last item at benchNow itself. With n = 0
        // nothing is created, but the clock still moves to benchNow.
        for (std::size_t done = 0; done < n;) {
            db_->inTransaction([&] {
                for (std::size_t batch = 0; batch < 5000 && done < n; ++batch, ++done)
                    create(benchNow - historySpan +
                           historySpan * static_cast<double>(done + 1) / static_cast<double>(n));
            });
        }
        *clockNow_ = benchNow;
    }

private:
    // Must stay ahead of db_: members are initialised in this order and the default path is built
    // from it. It is also destroyed after the database and repository.
    quillet::testing::TempDir dir_;
    std::shared_ptr<Instant> clockNow_;
    std::shared_ptr<QuilletDatabase> db_;
    QuilletRepository repo_;
    std::vector<std::string> goalIds_;
    std::vector<std::string> personIds_;
    std::size_t count_ = 0;
};

} // namespace bench
