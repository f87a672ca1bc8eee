/*
 * Keeps people in the people table and queues what changes about them for sync. Input is trimmed,
 * phones are normalised and aliases cleaned against the name before a row is written; the same
 * values then go into an outbox payload under the same timestamp. The outbox entry carries the
 * server sequence the row was at, or 0 for a new person. Removal is a tombstone in deleted_at, so
 * a removed person can be restored under the same id. Contact import and lookup by name search the
 * live people first and create one when none matches.
 */
#include "quillet/repository.h"

#include <nlohmann/json.hpp>

#include "quillet/canvas_formatter.h"
#include "quillet/person.h"
#include "quillet/text.h"

namespace quillet {

namespace {

// Nine placeholders, filled in this order by insertPersonArgs; a column added here must be added
// there too. The columns left out, deleted_at and server_seq among them, take the schema's
// defaults.
const char* const kInsertPersonSQL = R"(INSERT INTO people (
    id, name, aliases_json, note, phone, org, apple_contact_id, created_at, updated_at
) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))";

// The id is the last argument. created_at and deleted_at stay untouched, so this statement can
// neither move a person's creation time nor revive a removed one.
const char* const kUpdatePersonSQL = R"(UPDATE people
SET name = ?, aliases_json = ?, note = ?, phone = ?, org = ?, apple_contact_id = ?, updated_at = ?
WHERE id = ?)";

// Five placeholders: id, name, aliases and the two stamps. The remaining fields are written as ''
// in the SQL, and the payload in getOrCreatePerson has to say the same.
const char* const kInsertNamedPersonSQL =
    R"(INSERT INTO people (id, name, aliases_json, note, phone, org, apple_contact_id, created_at, updated_at) VALUES (?, ?, ?, '', '', '', '', ?, ?))";

// Takes the same arguments in the same order as kUpdatePersonSQL and clears the tombstone as well.
const char* const kRestorePersonSQL = R"(UPDATE people
SET name = ?, aliases_json = ?, note = ?, phone = ?, org = ?, apple_contact_id = ?, updated_at = ?, deleted_at = NULL
WHERE id = ?)";

const char* const kSelectLivePersonSQL = "SELECT * FROM people WHERE id = ? AND deleted_at IS NULL";

std::string trimmed(std::string_view value) {
    return text::trimWhitespaceAndNewlines(value);
}

// A person's fields as stored: trimmed, the phone normalised, the aliases cleaned against the name.
struct PersonFields {
    std::string name, aliasesJson, note, phone, org, contactId;
};

// `now` is passed twice, so a new row starts with equal created_at and updated_at.
std::vector<SQLValue> insertPersonArgs(const std::string& id, const PersonFields& p, const std::string& now) {
    return {id, p.name, p.aliasesJson, p.note, p.phone, p.org, p.contactId, now, now};
}

// The outbox payload of a newly stored person.
nlohmann::json insertedPersonPayload(const std::string& id, const PersonFields& p, const std::string& now) {
    // aliases_json travels as the encoded string the column holds, not as a nested array.
    // restorePerson reuses this payload and adjusts it, so a key added here reaches restores too.
    return {{"id", id},       {"name", p.name},   {"aliases_json", p.aliasesJson},
            {"note", p.note}, {"phone", p.phone}, {"org", p.org},
            {"apple_contact_id", p.contactId},    {"created_at", now},
            {"updated_at", now}};
}

} // namespace

// The sequence and the tombstone are not carried into Person, so methods that need them read the
// row themselves.
Person QuilletRepository::mapPerson(const SQLRow& row) {
    Person person;
    person.id = row.stringOrEmpty("id");
    person.name = row.stringOrEmpty("name");
    person.aliases = decodeStringArray(row.string("aliases_json"));
    person.note = row.stringOrEmpty("note");
    person.phone = row.stringOrEmpty("phone");
    person.org = row.stringOrEmpty("org");
    person.appleContactId = row.stringOrEmpty("apple_contact_id");
    return person;
}

std::vector<Person> QuilletRepository::listPeople() {
    std::vector<Person> people;
    // The order matters beyond display: upsertPersonFromContact takes the first match in this
    // list. SQLite's own LOWER folds ASCII letters only.
    for (const SQLRow& row :
         db()->query("SELECT * FROM people WHERE deleted_at IS NULL ORDER BY LOWER(name) ASC")) {
        people.push_back(mapPerson(row));
    }
    return people;
}

std::optional<Person> QuilletRepository::getPerson(const std::string& id) {
    const std::optional<SQLRow> row = db()->queryOne(kSelectLivePersonSQL, {id});
    if (!row) return std::nullopt;
    return mapPerson(*row);
}

// Returns the person as read back from the table, so the caller sees the cleaned values. No search
// for an existing namesake is made here; the upsert and lookup methods do that before they create.
Person QuilletRepository::createPerson(const std::string& name, const std::string& phone,
                                       const std::string& org, const std::vector<std::string>& aliases,
                                       const std::string& note, const std::string& appleContactId) {
    const std::string cleanName = trimmed(name);
    // Thrown before anything is written, so a blank name leaves neither a row nor an outbox entry.
    if (cleanName.empty()) throw QuilletRepositoryError::emptyTitle();
    const std::string cleanPhone = QuilletCanvasFormatter::normalizePhoneWA(phone);
    const std::string cleanOrg = trimmed(org);
    const std::string cleanNote = trimmed(note);
    const std::string contactId = trimmed(appleContactId);
    const std::string aliasesJson =
        jsonString(QuilletCanvasFormatter::cleanPersonAliases(cleanName, aliases));

    const std::string id = newId();
    const std::string now = nowISO();

    const PersonFields fields{cleanName, aliasesJson, cleanNote, cleanPhone, cleanOrg, contactId};
    // Row and outbox entry belong in one transaction: a row without its entry would stay on this
    // device, and an entry without its row would announce a person that is not stored.
    db()->inTransaction([&] {
        db()->execute(kInsertPersonSQL, insertPersonArgs(id, fields, now));
        // Base 0 says that no server version preceded this one.
        enqueueOutbox("people", id, insertedPersonPayload(id, fields, now), 0, now);
    });

    if (std::optional<Person> person = getPerson(id)) return std::move(*person);
    // Nothing removes a person between the commit and this read; never hand out a made-up one.
    throw QuilletDatabaseError::executeFailed("person " + id + " not found after insert");
}

// An absent argument keeps the stored value, while a present one replaces it, even with an empty
// text: org "" clears the organisation, but name "  " keeps the old name. Returns nullopt for an
// unknown or removed person and writes nothing then.
std::optional<Person> QuilletRepository::updatePerson(
    const std::string& id, const std::optional<std::string>& name, const std::optional<std::string>& phone,
    const std::optional<std::string>& org, const std::optional<std::vector<std::string>>& aliases,
    const std::optional<std::string>& note, const std::optional<std::string>& appleContactId) {
    const std::optional<SQLRow> row = db()->queryOne(kSelectLivePersonSQL, {id});
    if (!row) return std::nullopt;

    std::string newName = name ? trimmed(*name) : std::string();
    if (newName.empty()) newName = row->stringOrEmpty("name"); // a name is never emptied here
    const std::string newPhone =
        phone ? QuilletCanvasFormatter::normalizePhoneWA(*phone) : row->stringOrEmpty("phone");
    const std::string newOrg = org ? trimmed(*org) : row->stringOrEmpty("org");
    const std::string newNote = note ? trimmed(*note) : row->stringOrEmpty("note");
    const std::string newContactId =
        appleContactId ? trimmed(*appleContactId) : row->stringOrEmpty("apple_contact_id");
    // Stored aliases are cleaned again even when none are passed, because they are judged against
    // a name that may have just changed.
    const std::vector<std::string> baseAliases =
        aliases ? *aliases : decodeStringArray(row->string("aliases_json"));
    const std::string aliasesJson =
        jsonString(QuilletCanvasFormatter::cleanPersonAliases(newName, baseAliases));
    // The server version this edit was made on; it goes with the outbox entry, so the edit can be
    // set against versions written since.
    const std::int64_t baseSeq = row->intOrZero("server_seq");
    const std::string now = nowISO();

    db()->inTransaction([&] {
        db()->execute(kUpdatePersonSQL,
                      {newName, aliasesJson, newNote, newPhone, newOrg, newContactId, now, id});
        // Every editable field goes along, changed or not. created_at is left out: together with
        // base 0 it marks a creation, and an edit of a person not yet synced must not be taken for
        // one.
        nlohmann::json payload = {
            {"id", id},          {"name", newName}, {"aliases_json", aliasesJson},      {"note", newNote},
            {"phone", newPhone}, {"org", newOrg},   {"apple_contact_id", newContactId}, {"updated_at", now}};
        enqueueOutbox("people", id, payload, baseSeq, now);
    });

    return getPerson(id);
}

// Finds the person a contact belongs to and merges into them, or creates one. Where nothing
// matches and the name is blank, createPerson throws; a matched person keeps the stored name
// instead.
Person QuilletRepository::upsertPersonFromContact(const std::string& name, const std::string& phone,
                                                  const std::string& org,
                                                  const std::vector<std::string>& aliases,
                                                  const std::string& note,
                                                  const std::string& appleContactId) {
    const std::string cleanName = trimmed(name);
    const std::string cleanPhone = QuilletCanvasFormatter::normalizePhoneWA(phone);
    const std::string contactId = trimmed(appleContactId);

    // `match` points into this list, so the list must stay alive and unchanged until the last use
    // of `match`.
    const std::vector<Person> people = listPeople();
    auto findFirst = [&](auto&& matches) -> const Person* {
        for (const Person& person : people) {
            if (matches(person)) return &person;
        }
        return nullptr;
    };
    // The address-book identifier is the surest key, then the phone, then the name.
    const Person* match = nullptr;
    // Without the check for an empty key, a contact lacking an identifier would match the first
    // person who lacks one too. The phone and name steps are guarded for the same reason.
    if (!contactId.empty()) {
        match =
            findFirst([&](const Person& p) { return text::canonicallyEqual(p.appleContactId, contactId); });
    }
    if (!match && !cleanPhone.empty()) {
        match = findFirst([&](const Person& p) { return text::canonicallyEqual(p.phone, cleanPhone); });
    }
    if (!match && !cleanName.empty()) {
        // A namesake with another number is another person: matching would overwrite their phone.
        const std::string key = text::lowercased(cleanName);
        match = findFirst([&](const Person& p) {
            if (!text::canonicallyEqual(text::lowercased(p.name), key)) return false;
            // A pulled record is stored as it came, so its phone is normalised before the
            // comparison. A namesake with no phone on either side still matches; two different
            // numbers do not.
            const std::string storedPhone = QuilletCanvasFormatter::normalizePhoneWA(p.phone);
            return storedPhone.empty() || cleanPhone.empty() ||
                   text::canonicallyEqual(storedPhone, cleanPhone);
        });
    }

    // cleanPhone is normalised a second time inside createPerson, and likewise in updatePerson
    // below, so normalizePhoneWA must return its own output unchanged.
    if (!match) return createPerson(cleanName, cleanPhone, org, aliases, note, contactId);

    // An incoming value wins only when it is there: a contact file without a phone or note must not
    // erase what the person already has.
    const std::string newName = cleanName.empty() ? match->name : cleanName;
    const std::string newPhone = cleanPhone.empty() ? match->phone : cleanPhone;
    // Trimming here only tests for content; updatePerson trims the value that is stored.
    const std::string newOrg = trimmed(org).empty() ? match->org : org;
    const std::string newNote = trimmed(note).empty() ? match->note : note;
    const std::string newContactId = contactId.empty() ? match->appleContactId : contactId;
    // Aliases are joined rather than replaced, the stored ones first. A name replaced by the
    // incoming one is not added as an alias.
    std::vector<std::string> mergedAliases = match->aliases;
    mergedAliases.insert(mergedAliases.end(), aliases.begin(), aliases.end());
    const std::vector<std::string> newAliases =
        QuilletCanvasFormatter::cleanPersonAliases(newName, mergedAliases);

    // No result means the person was removed after the list was read; the listed copy is returned
    // then, without the contact's values.
    if (std::optional<Person> updated =
            updatePerson(match->id, newName, newPhone, newOrg, newAliases, newNote, newContactId)) {
        return std::move(*updated);
    }
    return *match;
}

// Removes a person together with the live links to items, each as a tombstone with its own outbox
// entry. An unknown id is ignored.
void QuilletRepository::deletePerson(const std::string& id) {
    // Tombstoned people count too: deleting one again records a fresh tombstone.
    const std::optional<SQLRow> row = db()->queryOne("SELECT server_seq FROM people WHERE id = ?", {id});
    if (!row) return;
    const std::int64_t baseSeq = row->intOrZero("server_seq");
    const std::string now = nowISO();

    db()->inTransaction([&] {
        // Must run before the update below: once the links are tombstoned, this query would find
        // none, and their removal would never be queued.
        const std::vector<SQLRow> links = db()->query(
            "SELECT id, server_seq FROM item_people WHERE person_id = ? AND deleted_at IS NULL", {id});
        db()->execute("UPDATE people SET deleted_at = ?, updated_at = ? WHERE id = ?", {now, now, id});
        db()->execute("UPDATE item_people SET deleted_at = ?, updated_at = ? WHERE person_id = ? AND "
                      "deleted_at IS NULL",
                      {now, now, id});
        for (const SQLRow& link : links) {
            const std::string linkId = link.stringOrEmpty("id");
            // Each link is sent with its own sequence as base, since links are versioned apart
            // from the person.
            enqueueOutbox("item_people", linkId, {{"id", linkId}, {"deleted_at", now}, {"updated_at", now}},
                          link.intOrZero("server_seq"), now);
        }
        // Links to it that wait for their item go too: stored later, they would be live.
        removeKeptLinks("item_people", "person_id", id, now);
        enqueueOutbox("people", id, {{"id", id}, {"deleted_at", now}, {"updated_at", now}}, baseSeq, now);
    });
}

// Writes a person back under a known id, whether the row is tombstoned, live or gone. Links that
// deletePerson removed stay removed; nothing here touches item_people.
Person QuilletRepository::restorePerson(const std::string& id, const std::string& name,
                                        const std::string& phone, const std::string& org,
                                        const std::vector<std::string>& aliases, const std::string& note,
                                        const std::optional<std::string>& appleContactId) {
    const std::string cleanName = trimmed(name);
    if (cleanName.empty()) throw QuilletRepositoryError::emptyTitle();
    // With no id to restore under, this becomes a plain creation with a new id.
    if (id.empty()) return createPerson(cleanName, phone, org, aliases, note, appleContactId.value_or(""));
    const std::string cleanPhone = QuilletCanvasFormatter::normalizePhoneWA(phone);
    const std::string cleanOrg = trimmed(org);
    const std::string cleanNote = trimmed(note);
    const std::string aliasesJson =
        jsonString(QuilletCanvasFormatter::cleanPersonAliases(cleanName, aliases));
    const std::string now = nowISO();

    db()->inTransaction([&] {
        // Read inside the transaction: a pull between the read and the write would change the base.
        const std::optional<SQLRow> row =
            db()->queryOne("SELECT server_seq, apple_contact_id FROM people WHERE id = ?", {id});
        // Absent keeps the identifier the row has, or "" without a row; a present empty text
        // clears it.
        const std::string contactId = appleContactId ? trimmed(*appleContactId)
                                      : row          ? row->stringOrEmpty("apple_contact_id")
                                                     : std::string();
        const PersonFields fields{cleanName, aliasesJson, cleanNote, cleanPhone, cleanOrg, contactId};
        // No row is left under this id, so it is inserted as new with the caller's id, which keeps
        // references to that id valid.
        if (!row) {
            db()->execute(kInsertPersonSQL, insertPersonArgs(id, fields, now));
            enqueueOutbox("people", id, insertedPersonPayload(id, fields, now), 0, now);
            return;
        }
        db()->execute(kRestorePersonSQL,
                      {cleanName, aliasesJson, cleanNote, cleanPhone, cleanOrg, contactId, now, id});
        nlohmann::json payload = insertedPersonPayload(id, fields, now);
        // The row keeps its original creation time, so sending `now` as created_at would
        // contradict it.
        payload.erase("created_at");
        // The null has to be explicit: a column missing from a payload says nothing about its
        // value, and the tombstone would stand on the other side.
        payload["deleted_at"] = nullptr;
        enqueueOutbox("people", id, payload, row->intOrZero("server_seq"), now);
    });

    if (std::optional<Person> person = getPerson(id)) return std::move(*person);
    throw QuilletDatabaseError::executeFailed("person " + id + " not found after restore");
}

// Returns the id of the first live person whose name or alias equals the name regardless of case,
// or of a new person with just that name.
std::string QuilletRepository::getOrCreatePerson(const std::string& name) {
    const std::string cleanName = trimmed(name);
    const std::string key = text::lowercased(cleanName);
    // Only the people whose name or an alias could fold to the key, in the order of listPeople;
    // the comparison below decides, as it would over the whole list.
    const std::vector<SQLRow> candidates = db()->query(R"SQL(SELECT * FROM people
WHERE deleted_at IS NULL AND id IN (SELECT person_id FROM person_keys WHERE key IN (?, ''))
ORDER BY LOWER(name) ASC)SQL",
                                                       {text::nfc(key)});
    // People under the key '' are selected whatever name is asked for, so a row here is no match
    // until compared.
    for (const SQLRow& row : candidates) {
        const Person person = mapPerson(row);
        if (text::canonicallyEqual(text::lowercased(person.name), key)) return person.id;
        // Aliases are tried before the next person's name: with Ann, alias "Bob", listed ahead of
        // Bob, asking for "bob" returns Ann's id.
        for (const std::string& alias : person.aliases) {
            if (text::canonicallyEqual(text::lowercased(alias), key)) return person.id;
        }
    }

    const std::string id = newId();
    const std::string now = nowISO();
    const std::string aliasesJson = jsonString(QuilletCanvasFormatter::cleanPersonAliases(cleanName, {}));
    db()->execute(kInsertNamedPersonSQL, {id, cleanName, aliasesJson, now, now});
    nlohmann::json payload = {
        {"id", id},         {"name", cleanName}, {"aliases_json", aliasesJson}, {"note", ""},
        {"phone", ""},      {"org", ""},         {"apple_contact_id", ""},      {"created_at", now},
        {"updated_at", now}};
    enqueueOutbox("people", id, payload, 0, now);
    return id;
}

} // namespace quillet
