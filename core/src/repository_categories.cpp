/*
 * Lists the live categories and turns a typed name into a category id, creating the category when
 * none matches. Names are trimmed and lowercased before the lookup, and new rows are stored in
 * that form, so the same word in another case or with outer spaces leads to the same row. The
 * lookup also makes sure that a category without a server sequence has an outbox record, so items
 * that refer to it do not reach the server ahead of an unknown id.
 */
#include "quillet/repository.h"

#include <nlohmann/json.hpp>

#include "quillet/text.h"

namespace quillet {

std::vector<Category> QuilletRepository::listCategories() {
    std::vector<Category> categories;
    for (const SQLRow& row :
         db_->query(R"SQL(SELECT * FROM categories WHERE deleted_at IS NULL ORDER BY name ASC)SQL")) {
        categories.push_back(Category{row.stringOrEmpty("id"), row.stringOrEmpty("name"),
                                      row.stringOrEmpty("color_hex"),
                                      decodeStringArray(row.string("keywords_json"))});
    }
    return categories;
}

std::string QuilletRepository::getOrCreateCategory(const std::string& name) {
    const std::string key = text::lowercased(text::trimWhitespaceAndNewlines(name));
    // Inside item creation this joins the caller's transaction; called on its own it still keeps a
    // new category and its outbox row together.
    return db_->inTransaction([&] {
        const auto found = db_->queryOne(
            R"SQL(SELECT * FROM categories WHERE LOWER(name) = ? AND deleted_at IS NULL)SQL", {key});
        if (found) {
            const std::string id = found->stringOrEmpty("id");
            const auto serverSeq = found->int_("server_seq");
            // A non-zero sequence means the server already knows the category, so nothing has to
            // be queued.
            if (serverSeq && *serverSeq != 0) return id;
            // A record still waiting in the outbox is enough; without this check each use of the
            // name would queue the row again.
            if (db_->queryOne(
                    R"SQL(SELECT 1 FROM sync_outbox WHERE table_name = 'categories' AND record_id = ? LIMIT 1)SQL",
                    {id}))
                return id;
            // A category the server has never seen (a seeded one): send its whole row once.
            const nlohmann::json payload{{"id", id},
                                         {"name", found->stringOrEmpty("name")},
                                         {"color_hex", found->stringOrEmpty("color_hex")},
                                         {"keywords_json", found->stringOrEmpty("keywords_json")},
                                         {"created_at", found->stringOrEmpty("created_at")},
                                         {"updated_at", found->stringOrEmpty("updated_at")}};
            // The row itself has not changed, so the record carries its stored updated_at and not
            // the current time.
            enqueueOutbox("categories", id, payload, 0, found->stringOrEmpty("updated_at"));
            return id;
        }

        const std::string id = newId();
        const std::string now = nowISO();
        // The name is its own first keyword: " Work " gives the name "work" and the keyword list
        // ["work"].
        const std::string keywords = jsonString(std::vector<std::string>{key});
        db_->execute(
            R"SQL(INSERT INTO categories (id, name, color_hex, keywords_json, created_at, updated_at) VALUES (?, ?, '#4285F4', ?, ?, ?))SQL",
            {id, key, keywords, now, now});
        const nlohmann::json payload{
            {"id", id},          {"name", key},      {"color_hex", "#4285F4"}, {"keywords_json", keywords},
            {"created_at", now}, {"updated_at", now}};
        enqueueOutbox("categories", id, payload, 0, now);
        return id;
    });
}

} // namespace quillet
