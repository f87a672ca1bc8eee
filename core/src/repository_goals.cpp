/*
 * Reads, creates, changes and deletes goals, and queues each change for sync in the same
 * transaction that writes it. Creation and update both finish by reading the goal back through
 * listGoals, because the task and note counts come from a joined table and not from the goal row.
 * Deletion leaves tombstones instead of removing rows, and takes the goal's links to items with
 * it. Rows with deleted_at set are hidden from listing and updating.
 */
#include "quillet/repository.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "icu_regex.h"
#include "icu_string.h"
#include "quillet/doff_palette.h"
#include "quillet/goal.h"
#include "quillet/text.h"

namespace quillet {

namespace {

// The status is fixed in the SQL and has no placeholder, so the payload in createGoal must name
// the same 'active'.
const char* const kInsertGoalSQL =
    R"(INSERT INTO goals (id, title, description_md, palette_idx, color_hex, keywords_json,
                   status, sort_order, created_at, updated_at)
VALUES (?, ?, ?, ?, ?, ?, 'active', ?, ?, ?))";

// sort_order and created_at are left out on purpose: an edit does not move a goal in the list.
const char* const kUpdateGoalSQL = R"(UPDATE goals
SET title = ?, description_md = ?, palette_idx = ?, color_hex = ?,
    keywords_json = ?, status = ?, updated_at = ?
WHERE id = ?)";

// Runs of two or more ASCII letters or digits: the words a goal is recognised by when the user
// gives none.
const icu::RegexPattern& keywordRunPattern() {
    // Compiled on the first call and kept until the program ends, so the returned reference stays
    // valid for the matchers built on it.
    static const std::unique_ptr<icu::RegexPattern> pattern = icu_regex::compileFixed(u"[A-Za-z0-9]{2,}");
    return *pattern;
}

// Trims and lowercases each word and drops the blank ones. Order and duplicates are kept, and the
// result may be empty.
std::vector<std::string> cleanKeywords(const std::vector<std::string>& keywords) {
    std::vector<std::string> cleaned;
    for (const std::string& keyword : keywords) {
        std::string word = text::lowercased(text::trimWhitespaceAndNewlines(keyword));
        if (!word.empty()) cleaned.push_back(std::move(word));
    }
    return cleaned;
}

// Takes the first three runs, lowercased: "Learn C in 30 days" gives "learn", "in" and "30", as
// "C" is too short and "days" comes fourth. A title without such runs gives an empty list.
std::vector<std::string> keywordsFromTitle(const std::string& title) {
    std::vector<std::string> words;
    icu_regex::Matcher matcher(keywordRunPattern(), icu_string::fromUtf8(title));
    while (words.size() < 3 && matcher.find())
        words.push_back(text::lowercased(matcher.group(0)));
    return words;
}

} // namespace

// The left join keeps a goal that has no counts row yet; its NULL counts are read as 0.
std::vector<Goal> QuilletRepository::listGoals(bool includeArchived) {
    // The counts are kept by the database's triggers as items and links change.
    std::string sql = "SELECT g.*, n.open_tasks, n.waiting_tasks, n.done_tasks, n.note_count\nFROM goals g\n"
                      "LEFT JOIN goal_item_counts n ON n.goal_id = g.id\nWHERE g.deleted_at IS NULL ";
    // The filter keeps 'active' alone, so a goal with any other status is hidden, not just an
    // archived one.
    if (!includeArchived) sql += "AND g.status = 'active'";
    sql += "\nORDER BY g.sort_order ASC, g.created_at ASC";

    std::vector<Goal> goals;
    for (const SQLRow& row : db()->query(sql)) {
        Goal goal;
        goal.id = row.stringOrEmpty("id");
        goal.title = row.stringOrEmpty("title");
        goal.descriptionMd = row.stringOrEmpty("description_md");
        goal.paletteIdx = row.intOrZero("palette_idx");
        goal.colorHex = row.stringOrEmpty("color_hex");
        goal.keywords = decodeStringArray(row.string("keywords_json"));
        goal.status = row.stringOrEmpty("status");
        goal.sortOrder = row.intOrZero("sort_order");
        goal.openTasks = row.intOrZero("open_tasks");
        goal.waitingTasks = row.intOrZero("waiting_tasks");
        goal.doneTasks = row.intOrZero("done_tasks");
        goal.noteCount = row.intOrZero("note_count");
        goals.push_back(std::move(goal));
    }
    return goals;
}

// Throws before anything is written when the title is blank. Otherwise the goal is stored at the
// end of the list and returned with its counts.
Goal QuilletRepository::createGoal(const std::string& title, const std::vector<std::string>& keywords,
                                   std::optional<std::int64_t> paletteIdx, const std::string& descriptionMd) {
    const std::string cleanTitle = text::trimWhitespaceAndNewlines(title);
    if (cleanTitle.empty()) throw QuilletRepositoryError::emptyTitle();

    // Counts archived goals too. The number serves as sort_order and, when no palette index is
    // given, picks the accent: with 10 live goals the new one gets sort_order 10 and index 10 % 8
    // = 2.
    std::int64_t liveCount = 0;
    if (const std::optional<SQLRow> row =
            db()->queryOne("SELECT COUNT(*) AS c FROM goals WHERE deleted_at IS NULL")) {
        liveCount = row->intOrZero("c");
    }
    // C++ % truncates like the stored index expects: -3 stays -3 and takes the first accent.
    const std::int64_t index = paletteIdx.value_or(liveCount) % 8;
    const std::string colorHex =
        QuilletDoffPalette::cinemaAccents[static_cast<std::size_t>(std::max<std::int64_t>(index, 0))];

    std::vector<std::string> words = cleanKeywords(keywords);
    // A list holding only blank words is empty after cleaning, so it falls back to the title just
    // like a missing one.
    if (words.empty()) words = keywordsFromTitle(cleanTitle);
    const std::string keywordsJson = jsonString(words);

    const std::string id = newId();
    const std::string now = nowISO();

    db()->inTransaction([&] {
        db()->execute(kInsertGoalSQL,
                      {id, cleanTitle, descriptionMd, index, colorHex, keywordsJson, liveCount, now, now});
        // The payload repeats the inserted columns, so a new column has to be added in both
        // places. The keywords travel as already encoded JSON text, the same string the row holds.
        nlohmann::json payload = {{"id", id},
                                  {"title", cleanTitle},
                                  {"description_md", descriptionMd},
                                  {"palette_idx", index},
                                  {"color_hex", colorHex},
                                  {"keywords_json", keywordsJson},
                                  {"status", "active"},
                                  {"sort_order", liveCount},
                                  {"created_at", now},
                                  {"updated_at", now}};
        enqueueOutbox("goals", id, payload, 0, now);
    });

    for (Goal& goal : listGoals(true)) {
        if (goal.id == id) return std::move(goal);
    }
    // Nothing removes a goal between the commit and this read; never hand out a made-up one.
    throw QuilletDatabaseError::executeFailed("goal " + id + " not found after insert");
}

// Fields that are not given keep their stored value. Returns nothing when the goal is unknown or
// deleted, and then writes nothing.
std::optional<Goal> QuilletRepository::updateGoal(const std::string& goalId,
                                                  const std::optional<std::string>& title,
                                                  const std::optional<std::vector<std::string>>& keywords,
                                                  std::optional<std::int64_t> paletteIdx,
                                                  const std::optional<std::string>& descriptionMd,
                                                  const std::optional<std::string>& status) {
    const std::optional<SQLRow> row =
        db()->queryOne("SELECT * FROM goals WHERE id = ? AND deleted_at IS NULL", {goalId});
    if (!row) return std::nullopt;

    const std::string newTitle =
        title ? text::trimWhitespaceAndNewlines(*title) : row->stringOrEmpty("title");
    const std::string newDescription = descriptionMd ? *descriptionMd : row->stringOrEmpty("description_md");
    // Unlike creation, an update always lands on a valid accent (two's-complement AND).
    const std::int64_t index = paletteIdx.value_or(row->intOrZero("palette_idx")) & 7;
    // The mask leaves 0 to 7, so no clamp is needed before indexing: a given 10 becomes 2, and -3
    // becomes 5.
    const std::string colorHex = QuilletDoffPalette::cinemaAccents[static_cast<std::size_t>(index)];
    // A given list replaces the old one even when it is empty; the title is not used as a fallback
    // here.
    const std::string keywordsJson =
        keywords ? jsonString(cleanKeywords(*keywords)) : row->stringOrEmpty("keywords_json");
    const std::string newStatus = status ? *status : row->stringOrEmpty("status");
    const std::int64_t baseSeq = row->intOrZero("server_seq");
    const std::string now = nowISO();

    db()->inTransaction([&] {
        db()->execute(kUpdateGoalSQL,
                      {newTitle, newDescription, index, colorHex, keywordsJson, newStatus, now, goalId});
        // All editable fields are sent, including those the caller left alone, with the values the
        // row now holds.
        nlohmann::json payload = {
            {"id", goalId},         {"title", newTitle},     {"description_md", newDescription},
            {"palette_idx", index}, {"color_hex", colorHex}, {"keywords_json", keywordsJson},
            {"status", newStatus},  {"updated_at", now}};
        enqueueOutbox("goals", goalId, payload, baseSeq, now);
    });

    // Archived goals must be included, or an update that archives the goal would not find it
    // again.
    for (Goal& goal : listGoals(true)) {
        if (goal.id == goalId) return std::move(goal);
    }
    return std::nullopt;
}

// Marks the goal and its live links as deleted in one transaction, so no live link is left
// pointing at a deleted goal. An unknown id does nothing.
void QuilletRepository::deleteGoal(const std::string& id) {
    // Tombstoned goals count too: deleting one again records a fresh tombstone.
    const std::optional<SQLRow> row = db()->queryOne("SELECT server_seq FROM goals WHERE id = ?", {id});
    if (!row) return;
    const std::int64_t baseSeq = row->intOrZero("server_seq");
    const std::string now = nowISO();

    db()->inTransaction([&] {
        // The links must be read before the update below: once it sets their deleted_at, this
        // query would find none and no link tombstone would be queued.
        const std::vector<SQLRow> links = db()->query(
            "SELECT id, server_seq FROM item_goals WHERE goal_id = ? AND deleted_at IS NULL", {id});
        db()->execute("UPDATE goals SET deleted_at = ?, updated_at = ? WHERE id = ?", {now, now, id});
        // The same condition as the query above, so the rows marked are the rows queued. Links
        // deleted earlier keep their own time.
        db()->execute(
            "UPDATE item_goals SET deleted_at = ?, updated_at = ? WHERE goal_id = ? AND deleted_at IS NULL",
            {now, now, id});
        for (const SQLRow& link : links) {
            const std::string linkId = link.stringOrEmpty("id");
            // Each link is a synced record of its own, so it goes out with its own base sequence,
            // not the goal's.
            enqueueOutbox("item_goals", linkId, {{"id", linkId}, {"deleted_at", now}, {"updated_at", now}},
                          link.intOrZero("server_seq"), now);
        }
        // Links to it that wait for their item go too: stored later, they would be live.
        removeKeptLinks("item_goals", "goal_id", id, now);
        enqueueOutbox("goals", id, {{"id", id}, {"deleted_at", now}, {"updated_at", now}}, baseSeq, now);
    });
}

} // namespace quillet
