/*
 * Builds a benchmark database by replaying a made-up history through the repository. Goals and
 * people come first, because items pick their links from the ids collected then. Items follow in
 * batches of one transaction each, with a simulated clock moving forward before each item. After a
 * batch some of its items are deleted and its outbox entries are acknowledged up to a chosen id.
 * One random generator feeds both the content and the clock's random bytes, so adding, dropping or
 * reordering a draw changes what comes after it.
 */
#pragma once

// A database file as years of use leave it, made through the core as the app makes it, so the
// triggers fill the search index, the tallies and the goal counts: items with titles, raw text and
// bodies of random length up to 20 KB of mixed words, goals and people linked to them, subtasks,
// attachments, 5% of the items deleted (tombstoned, as the app deletes), a Host PC set, and every
// change acknowledged by it but those of the last few items, still in the outbox. The same seed
// gives the same file.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillet/database.h"
#include "quillet/ids.h"
#include "quillet/outbox_entry.h"
#include "quillet/repository.h"
#include "repository_bench_store.h"

namespace bench {

// Raised whenever what makeUsedDatabaseFile writes changes, so files cached from before are not used.
constexpr int usedFileFormat = 1;
// An inclusive limit: body lengths are drawn from 0 to 20480 bytes.
constexpr std::size_t usedFileMaxBody = 20 * 1024;
constexpr const char* usedFileServer = "https://quillet-host.local:8443";

// Good for one run, since make() closes the database at its end.
class UsedDatabaseFileMaker {
public:
    // The clock's functions hold shared pointers to the time and the generator, so copies of the
    // clock given to the database and the repository follow later changes to *now_. Time starts a
    // full span before benchNow.
    UsedDatabaseFileMaker(const std::string& path, std::size_t items)
        : items_(items), random_(std::make_shared<std::mt19937_64>(0x5175696c6c6574ull)),
          now_(std::make_shared<Instant>(benchNow - span)),
          clock_{[now = now_] { return *now; }, [] { return timeZoneNamed(zoneId); },
                 [random = random_](unsigned char* bytes, std::size_t count) {
                     for (std::size_t i = 0; i < count; ++i)
                         bytes[i] = static_cast<unsigned char>((*random)());
                 }},
          db_(std::make_shared<QuilletDatabase>(path, clock_)), repo_(db_, clock_) {}

    void make() {
        // Goals and people are all stamped with the start time, because the clock first moves when
        // items are made.
        for (int g = 0; g < 30; ++g)
            goalIds_.push_back(repo_
                                   .createGoal(capitalized(sentence(1 + pick(3))), {}, std::nullopt,
                                               percent(50) ? sentence(10 + pick(30)) : "")
                                   .id);
        // Ids are collected in order of p, so personIds_[p] belongs to personNameOf(p); body()
        // relies on that pairing.
        db_->inTransaction([&] {
            for (std::size_t p = 0; p < 500; ++p) {
                const Person person =
                    repo_.createPerson(personNameOf(p), "0812" + std::to_string(5550000 + p),
                                       percent(30) ? capitalized(rareWord(pick(8000))) : "", {}, "", "");
                personIds_.push_back(person.id);
            }
        });
        // Clears the goals and people from the waiting changes, so that only item changes can be
        // left at the end.
        acknowledge(lastOutboxId());

        // Changes of the last items stay in the outbox, as between two syncs.
        const std::size_t pending = std::min(items_, std::max<std::size_t>(20, items_ / 200));
        // The highest outbox id from before the first pending item; it stays 0 until the loop
        // reaches that item.
        std::int64_t acknowledgedUpTo = 0;
        for (std::size_t done = 0; done < items_;) {
            std::vector<std::string> batch;
            db_->inTransaction([&] {
                for (; batch.size() < batchSize && done < items_; ++done) {
                    // Read before the item is created, so its own changes lie above the mark. With
                    // 10000 items, 50 are pending and the mark is taken when done is 9950, in the
                    // middle of the last batch.
                    if (done == items_ - pending) acknowledgedUpTo = lastOutboxId();
                    *now_ =
                        benchNow - span + span * static_cast<double>(done + 1) / static_cast<double>(items_);
                    // The clock now stands at this item's share of the span: the first is one step
                    // after the start, the last exactly at benchNow.
                    batch.push_back(createItem());
                }
                // One in twenty is deleted, some time after it was made.
                std::shuffle(batch.begin(), batch.end(), *random_);
                // Whole division: a full batch of 1000 loses 50 items, a last batch of fewer than
                // 20 loses none. The shuffle makes the first entries a random choice.
                for (std::size_t d = 0; d < batch.size() / 20; ++d)
                    repo_.deleteItem(batch[d]);
            });
            // With 1020 items, 20 are pending and the first batch ends exactly at 1000. The mark
            // is then still 0 and nothing is acknowledged; the second batch takes the mark first
            // and acknowledges the earlier changes afterwards.
            acknowledge(done < items_ - pending ? lastOutboxId() : acknowledgedUpTo);
        }
        *now_ = benchNow;
        repo_.updateSyncState(serverSeq_, QuilletIDs::utcNowISO(benchNow), std::string(usedFileServer));
        db_->close();
    }

private:
    static constexpr std::size_t batchSize = 1000;
    // Two years in seconds, 63072000.
    static constexpr Instant span = 2 * 365 * 86400.0;

    // Gives 0 to n - 1. n must not be 0, so the lists picked from have to be filled first.
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>((*random_)() % n); }
    bool percent(unsigned p) { return (*random_)() % 100 < p; }

    static std::string capitalized(std::string text) {
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
            text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text;
    }
    // Depends on p alone, so a name can be rebuilt from its index without a lookup. Person 1 gets
    // rare words 1 and 48.
    static std::string personNameOf(std::size_t p) {
        return capitalized(rareWord(p)) + " " + capitalized(rareWord((p * 37 + 11) % 8000));
    }

    // Everyday words, a wide vocabulary of names and terms, and numbers and codes, as in real notes.
    std::string word() {
        // 30% everyday words, 62% rare words, 4% plain numbers and 4% invoice-like codes.
        const unsigned roll = static_cast<unsigned>((*random_)() % 100);
        if (roll < 30) return words[pick(words.size())];
        if (roll < 92) return rareWord(pick(8000));
        if (roll < 96) return std::to_string(pick(100000));
        return "INV-" + std::to_string(2020 + pick(6)) + "-" + std::to_string(1000 + pick(9000));
    }
    std::string sentence(std::size_t count) {
        std::string s;
        for (std::size_t w = 0; w < count; ++w)
            s += (w ? " " : "") + word();
        return s;
    }

    // Paragraphs, lists, headings, links and person tokens up to `length` bytes.
    std::string body(std::size_t length) {
        std::string md;
        while (md.size() < length) {
            // 10% headings, 25% lists of 2 to 6 lines, 65% paragraphs of 12 to 71 words.
            const unsigned roll = static_cast<unsigned>((*random_)() % 100);
            if (roll < 10)
                md += "## " + capitalized(sentence(2 + pick(4))) + "\n\n";
            else if (roll < 35)
                for (std::size_t n = 2 + pick(5); n > 0; --n)
                    md += (percent(30) ? "- [ ] " : "- ") + sentence(3 + pick(8)) + "\n";
            else
                md += capitalized(sentence(12 + pick(60))) + ".\n\n";
            if (percent(5)) md += "https://docs.example.com/" + rareWord(pick(8000)) + "/" + word() + "\n\n";
            if (percent(4)) {
                const std::size_t p = pick(personIds_.size());
                md += "Tanya [[person:" + personIds_[p] + "|" + personNameOf(p) + "]]\n\n";
            }
        }
        // The loop ends at or past the length, so this only shortens; the last word, link or token
        // may be cut.
        md.resize(length);
        return md;
    }

    std::string createItem() {
        const ItemKind kind = percent(25) ? ItemKind::note : ItemKind::task;
        const unsigned statusRoll = static_cast<unsigned>((*random_)() % 100);
        const ItemStatus status = statusRoll < 60   ? ItemStatus::todo
                                  : statusRoll < 70 ? ItemStatus::waiting
                                  : statusRoll < 95 ? ItemStatus::done
                                                    : ItemStatus::archived;
        const unsigned priorityRoll = static_cast<unsigned>((*random_)() % 100);
        const ItemPriority priority = priorityRoll < 80   ? ItemPriority::normal
                                      : priorityRoll < 95 ? ItemPriority::high
                                                          : ItemPriority::urgent;
        const std::string title = capitalized(sentence(2 + pick(7)));
        std::string rawText = title;
        std::optional<std::string> date, time;
        if (kind == ItemKind::task && percent(50)) {
            // From 10 days before the item's creation to 19 days after. The pick becomes a double
            // before 10 is taken off, as an unsigned value would wrap around.
            date = QuilletIDs::localTodayISO(*now_ + 86400.0 * (static_cast<double>(pick(30)) - 10),
                                             *timeZoneNamed(zoneId));
            rawText += " " + *date;
            if (percent(30)) time = percent(50) ? "09:00" : "15:30";
        }
        std::vector<std::string> goals;
        for (std::size_t n = percent(40) ? 1 + pick(2) : 0; n > 0; --n) {
            const std::string& goal = goalIds_[pick(goalIds_.size())];
            // A second draw of the same goal is dropped, so an item may end up with one link where
            // two were drawn.
            if (std::find(goals.begin(), goals.end(), goal) == goals.end()) goals.push_back(goal);
        }
        std::vector<std::string> people;
        for (std::size_t n = percent(30) ? 1 + pick(2) : 0; n > 0; --n) {
            std::string name = personNameOf(pick(personIds_.size()));
            if (std::find(people.begin(), people.end(), name) == people.end()) {
                // Only the first name goes into the raw text. This has to precede the move below,
                // which empties the name.
                rawText += " @" + name.substr(0, name.find(' '));
                people.push_back(std::move(name));
            }
        }
        std::optional<std::string> category;
        if (percent(30)) category = categories[pick(categories.size())];
        std::vector<std::string> subtasks;
        if (percent(15))
            for (std::size_t n = 1 + pick(4); n > 0; --n)
                subtasks.push_back(capitalized(sentence(2 + pick(4))));
        const std::string bodyMd = body(pick(usedFileMaxBody + 1));

        const Item item = repo_.createItem(title, rawText, kind, status, priority, bodyMd, date, time, goals,
                                           people, category, subtasks, percent(2));
        if (percent(8))
            for (std::size_t n = 1 + pick(2); n > 0; --n) {
                const bool photo = percent(50);
                // Uses the simulated time and the shared generator, not the system's, so the id
                // fits the item's date.
                const std::string id = QuilletIDs::uuidv7(*now_, clock_.randomBytes);
                // Random hex digits in the shape of a SHA-256 digest; no attachment file is read
                // or written here.
                std::string sha;
                for (int i = 0; i < 64; ++i)
                    sha += "0123456789abcdef"[pick(16)];
                repo_.addAttachment(id, item.id,
                                    (photo ? "foto-" : "scan-") + std::to_string(pick(10000)) +
                                        (photo ? ".jpg" : ".pdf"),
                                    std::nullopt, photo ? "image/jpeg" : "application/pdf",
                                    static_cast<std::int64_t>(20000 + pick(4000000)), sha, "");
                // The remaining tenth stay as added, without an upload recorded.
                if (percent(90)) repo_.markAttachmentUploaded(id, "attachments/" + id, sha);
            }
        return item.id;
    }

    std::int64_t lastOutboxId() {
        // COALESCE turns an empty outbox into 0.
        const auto row = db_->queryOne("SELECT COALESCE(MAX(id), 0) AS id FROM sync_outbox");
        return row ? row->int_("id").value_or(0) : 0;
    }

    // The Host PC's reply to a push of every change up to `upTo`.
    void acknowledge(std::int64_t upTo) {
        // Entries above the limit are skipped and stay waiting; accepted ones get consecutive
        // server numbers that run on from the previous call.
        std::vector<nlohmann::json> accepted;
        for (const OutboxEntry& entry : repo_.fetchOutboxBatch(-1))
            if (entry.outboxId <= upTo)
                accepted.push_back({{"table_name", entry.tableName},
                                    {"record_id", entry.recordId},
                                    {"server_seq", ++serverSeq_},
                                    {"outbox_id", entry.outboxId}});
        repo_.ackOutboxEntries(accepted);
    }

    std::size_t items_;
    // Members are initialised in declaration order: the generator and the time must precede the
    // clock that captures them, and the database must precede the repository.
    std::shared_ptr<std::mt19937_64> random_;
    std::shared_ptr<Instant> now_;
    Clock clock_;
    std::shared_ptr<QuilletDatabase> db_;
    QuilletRepository repo_;
    std::vector<std::string> goalIds_;
    std::vector<std::string> personIds_;
    // The last server number given out, stored as the sync position at the end of make().
    std::int64_t serverSeq_ = 0;
};

// The path should name no existing database, because one found there would be opened and added to.
inline void makeUsedDatabaseFile(const std::string& path, std::size_t items) {
    UsedDatabaseFileMaker(path, items).make();
}

} // namespace bench
