/*
 * Checks how people are created, updated, matched to imported contacts, found by name, deleted and
 * restored, looking at the stored person and at the rows queued in sync_outbox. With the clock
 * fixed, timestamps can be compared exactly. The outbox keeps growing during a test, so tests
 * clear it or note its size before the step they measure. Each queued row carries the server_seq
 * of the record it is based on, 0 for a new one, and several tests set that column by SQL to see
 * it come through.
 */
#include "quillet/repository.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quillet/database.h"
#include "quillet/ids.h"
#include "quillet/person.h"
#include "support/repository_fixture.h"

namespace quillet {

// Gives the tests a way to call getOrCreatePerson. It stands outside the unnamed namespace below,
// so it has one name across the program and a declaration elsewhere, such as a friend declaration,
// can refer to it.
struct PeopleRepositoryTestAccess {
    static std::string getOrCreatePerson(QuilletRepository& repo, const std::string& name) {
        return repo.getOrCreatePerson(name);
    }
};

namespace {

using Strings = std::vector<std::string>;

// 2025-01-01T00:00:00Z
constexpr Instant start = 1735689600.0;

class RepositoryPeople : public testing::RepositoryFixture {
protected:
    RepositoryPeople() : RepositoryFixture(start) {}

    // The text expected wherever the repository stamps a write, since its clock is fixed at the
    // same instant.
    const std::string now = QuilletIDs::utcNowISO(start);

    // The parameters are ordered by how often the tests need them and not as createPerson takes
    // them: here the contact id comes third, there it is last. Most are strings, so a mix-up would
    // still compile.
    Person make(const std::string& name, const std::string& phone = "", const std::string& contactId = "",
                const std::string& org = "", const std::string& note = "", const Strings& aliases = {}) {
        return repo.createPerson(name, phone, org, aliases, note, contactId);
    }
};

TEST_F(RepositoryPeople, CreateNormalisesEveryField) {
    // The phone loses its dashes and its leading 0 gives way to 62, which turns 0812-3456-7890
    // into 6281234567890. Later phone matches depend on this one stored form.
    const Person p =
        make("  Budi Santoso \n", "0812-3456-7890", " ab-1 ", " Kantor ", " catatan ", {"Pak Budi", "bs"});
    EXPECT_EQ(p.name, "Budi Santoso");
    EXPECT_EQ(p.phone, "6281234567890");
    EXPECT_EQ(p.appleContactId, "ab-1");
    EXPECT_EQ(p.org, "Kantor");
    EXPECT_EQ(p.note, "catatan");
    // The lower-cased name leads the aliases, followed by the given ones, lower-cased too and in
    // their given order.
    EXPECT_EQ(p.aliases, (Strings{"budi santoso", "pak budi", "bs"}));

    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].baseServerSeq, 0);
    // aliases_json is a string that contains JSON, not a nested array. The whole object is
    // compared, so an added or missing key fails the test as surely as a wrong value.
    const nlohmann::json expected = {{"id", p.id},
                                     {"name", "Budi Santoso"},
                                     {"aliases_json", R"(["budi santoso","pak budi","bs"])"},
                                     {"note", "catatan"},
                                     {"phone", "6281234567890"},
                                     {"org", "Kantor"},
                                     {"apple_contact_id", "ab-1"},
                                     {"created_at", now},
                                     {"updated_at", now}};
    EXPECT_EQ(rows[0].payload, expected);

    // A phone without usable digits is stored as empty and does not stop the person from being
    // created.
    EXPECT_EQ(make("Sari", "not a number").phone, "");
}

TEST_F(RepositoryPeople, BlankNameThrowsBeforeWriting) {
    EXPECT_THROW(make(" \t\n", "0812345678"), QuilletRepositoryError);
    // Without a match a contact must be created, and a blank one cannot be.
    EXPECT_THROW(repo.upsertPersonFromContact("  ", "", "", {}, "", ""), QuilletRepositoryError);
    // Covers both failed calls: neither may leave a person or a queued row behind.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM people"), 0);
    EXPECT_TRUE(outbox().empty());
}

TEST_F(RepositoryPeople, UpdateKeepsAbsentFieldsClearsGivenEmptyOnesAndNeverEmptiesTheName) {
    const Person p = make("Budi", "0812345678", "c1", "Org", "Note", {"bb"});
    // Sets a server sequence and takes the name out of the stored aliases, a state createPerson
    // does not produce. The next update has to carry the 7 along and put the name back.
    db->execute("UPDATE people SET server_seq = 7, aliases_json = '[\"bb\"]' WHERE id = ?", {p.id});

    // Nothing but the id: the row is rewritten with its own values and the aliases rebuilt around
    // the stored name.
    const auto same = repo.updatePerson(p.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->aliases, (Strings{"budi", "bb"}));
    EXPECT_EQ(same->phone, "62812345678");
    auto rows = outbox();
    // One row from the creation and one from the update; an update that changes no field given by
    // the caller is still queued.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].baseServerSeq, 7);
    EXPECT_FALSE(rows[1].payload.contains("created_at"));
    // The nine fields of a creation without created_at.
    EXPECT_EQ(rows[1].payload.size(), 8u);

    // In order, the arguments are name, phone, org, aliases, note and contact id. An empty string
    // clears a field, but a blank name counts as not given, so the person keeps Budi.
    const auto cleared = repo.updatePerson(p.id, " \n", "", "", std::nullopt, "", "");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->name, "Budi");
    EXPECT_EQ(cleared->phone, "");
    EXPECT_EQ(cleared->org, "");
    EXPECT_EQ(cleared->note, "");
    EXPECT_EQ(cleared->appleContactId, "");

    repo.deletePerson(p.id);
    // Measured after the deletion, which queues a row itself, so that the refused update alone is
    // judged.
    const std::size_t before = outbox().size();
    EXPECT_FALSE(
        repo.updatePerson(p.id, "X", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(repo.getPerson(p.id));
    EXPECT_EQ(outbox().size(), before);
}

TEST_F(RepositoryPeople, UpsertMatchesByIdentifierThenPhoneThenName) {
    const Person a = make("Alpha", "0811111111", "id-a");
    const Person b = make("Beta", "0822222222", "id-b");
    // Has no contact id, so only its phone or name can lead to it. The phone match below renames
    // this person to Someone, and the name match after it relies on that, so the two calls cannot
    // change places.
    const Person c = make("Gamma", "0833333333");

    // Identifier of A, phone of B: A wins and B is left alone.
    const Person merged = repo.upsertPersonFromContact("Alpha New", "0822222222", "", {}, "", "id-a");
    EXPECT_EQ(merged.id, a.id);
    EXPECT_EQ(merged.name, "Alpha New");
    // A takes over the incoming number although B was created with it; a phone already in use does
    // not block a match by identifier.
    EXPECT_EQ(merged.phone, "62822222222");
    EXPECT_EQ(repo.getPerson(b.id)->name, "Beta");
    EXPECT_EQ(repo.getPerson(b.id)->appleContactId, "id-b");

    // An unknown identifier falls through to the phone, in any written form.
    EXPECT_EQ(repo.upsertPersonFromContact("Someone", "+62 833 3333 33", "", {}, "", "id-x").id, c.id);
    // Neither: the name, ignoring letter case.
    EXPECT_EQ(repo.upsertPersonFromContact("SOMEONE", "", "", {}, "", "").id, c.id);
    // Nobody: a new person, its fields cleaned as on creation.
    const Person created =
        repo.upsertPersonFromContact(" Delta ", "0844444444", " Org ", {"Del"}, " n ", " id-d ");
    EXPECT_NE(created.id, a.id);
    EXPECT_NE(created.id, b.id);
    EXPECT_NE(created.id, c.id);
    EXPECT_EQ(created.name, "Delta");
    EXPECT_EQ(created.appleContactId, "id-d");
    EXPECT_EQ(created.org, "Org");
    EXPECT_EQ(created.note, "n");
    EXPECT_EQ(created.aliases, (Strings{"delta", "del"}));
    // The three people made at the start and Delta: the matched imports added nobody.
    EXPECT_EQ(repo.listPeople().size(), 4u);
}

// A name is the weakest match. It holds when one side has no number or when both numbers are the
// same once normalised; two different numbers mean two people who share a name.
TEST_F(RepositoryPeople, UpsertByNameKeepsANamesakesNumber) {
    const Person withPhone = make("Budi", "0811111111");
    const Person noPhone = make("Sari", "");
    struct Case {
        const char* what;
        std::string name, phone;
        std::string matchedId; // "" for a new person
    } cases[] = {
        {"no incoming number", "Budi", "", withPhone.id},
        {"same number in another form", "BUDI", "+62 811 1111 11", withPhone.id},
        {"no stored number", "sari", "0833 3333 333", noPhone.id},
        {"namesake with another number", "budi", "0822 2222 222", ""},
    };
    // The cases share one database and run in order. The third gives Sari a number, and the one
    // that adds a second Budi comes last, so the earlier lookups by that name have a single
    // candidate.
    for (const Case& c : cases) {
        const Person got = repo.upsertPersonFromContact(c.name, c.phone, "", {}, "", "");
        if (c.matchedId.empty()) {
            EXPECT_NE(got.id, withPhone.id) << c.what;
            EXPECT_EQ(got.phone, "628222222222") << c.what;
        } else {
            EXPECT_EQ(got.id, c.matchedId) << c.what;
        }
    }
    // The namesake's import must not have overwritten the number of the first Budi.
    EXPECT_EQ(repo.getPerson(withPhone.id)->phone, "62811111111");
    // Sari had no number, so the match by name filled it in: 0833 3333 333 becomes 628333333333.
    EXPECT_EQ(repo.getPerson(noPhone.id)->phone, "628333333333");
    EXPECT_EQ(repo.listPeople().size(), 3u);
}

TEST_F(RepositoryPeople, ReimportWithEmptyValuesKeepsWhatIsStored) {
    // Fills each field with something an empty incoming value could wipe out.
    const Person p = make("Budi", "0812345678", "c1", "Toko Maju", "Suka kopi", {"bud"});

    struct Case {
        const char* what;
        std::string name, phone, contactId, storedName;
    } cases[] = {
        {"matched by identifier, no phone", "Budi", "", "c1", "Budi"},
        {"matched by identifier, unusable phone", "Budi", "n/a", "c1", "Budi"},
        {"matched by name in other case", "BUDI", "", "", "BUDI"},
        {"matched by phone, no name", "", "+62 812 345 678", "", "BUDI"},
    };
    // Each round imports the same two aliases with a blank org and note. The alias list stays at
    // four entries through all the rounds, so merging neither repeats an alias nor collects the
    // changed spelling of the name.
    for (const Case& c : cases) {
        const Person got =
            repo.upsertPersonFromContact(c.name, c.phone, "  ", {"Pak Budi", "bs"}, "", c.contactId);
        EXPECT_EQ(got.id, p.id) << c.what;
        EXPECT_EQ(got.name, c.storedName) << c.what;
        EXPECT_EQ(got.phone, "62812345678") << c.what;
        EXPECT_EQ(got.appleContactId, "c1") << c.what;
        EXPECT_EQ(got.org, "Toko Maju") << c.what;
        EXPECT_EQ(got.note, "Suka kopi") << c.what;
        // Stored aliases first, then the incoming ones.
        EXPECT_EQ(got.aliases, (Strings{"budi", "bud", "pak budi", "bs"})) << c.what;
    }
    EXPECT_EQ(repo.listPeople().size(), 1u);
}

TEST_F(RepositoryPeople, GetOrCreateMatchesNamesAndAliasesInListOrder) {
    // "Andi" lists before "Zed"; Andi's alias "zed" beats the later person named exactly "Zed".
    const Person andi = make("Andi", "", "", "", "", {"Zed"});
    make("Zed");
    // Drops the rows queued by the two creations, so that the empty outbox below speaks for the
    // lookups alone.
    db->execute("DELETE FROM sync_outbox");

    EXPECT_EQ(PeopleRepositoryTestAccess::getOrCreatePerson(repo, "  zED "), andi.id);
    EXPECT_EQ(PeopleRepositoryTestAccess::getOrCreatePerson(repo, "ANDI"), andi.id);
    // A match is a pure read: finding a person queues nothing.
    EXPECT_TRUE(outbox().empty());

    // Run inside a transaction of the caller, so what the call writes is committed or rolled back
    // together with it. The second call differs in case and blanks and must return the id just
    // created.
    const std::string id =
        db->inTransaction([&] { return PeopleRepositoryTestAccess::getOrCreatePerson(repo, " Rina Wati "); });
    EXPECT_EQ(
        db->inTransaction([&] { return PeopleRepositoryTestAccess::getOrCreatePerson(repo, "rina wati"); }),
        id);
    const auto person = repo.getPerson(id);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->name, "Rina Wati");
    EXPECT_EQ(person->aliases, (Strings{"rina wati"}));
    // The four fields are joined, and the result is empty only if each of them is.
    EXPECT_EQ(person->phone + person->org + person->note + person->appleContactId, "");
    EXPECT_EQ(db->queryOne("SELECT server_seq FROM people WHERE id = ?", {id})->intOrZero("server_seq"), 0);

    const auto rows = outbox();
    // Two calls, one queued row: the second found the person instead of writing it again.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].baseServerSeq, 0);
    const nlohmann::json expected = {{"id", id},
                                     {"name", "Rina Wati"},
                                     {"aliases_json", R"(["rina wati"])"},
                                     {"note", ""},
                                     {"phone", ""},
                                     {"org", ""},
                                     {"apple_contact_id", ""},
                                     {"created_at", now},
                                     {"updated_at", now}};
    EXPECT_EQ(rows[0].payload, expected);
}

// Names are found through stored keys; rows written outside the repository (as a pull writes
// them) and names that SQL cannot fold must be found exactly as a walk over every person would.
TEST_F(RepositoryPeople, GetOrCreateFindsPeopleWrittenAnyWay) {
    // Supplies only the columns listed, with no search key or other derived value, so whatever the
    // lookup relies on has to be produced without the repository's help.
    const auto insertRow = [&](const std::string& id, const std::string& name,
                               const std::string& aliasesJson) {
        db->execute(
            "INSERT INTO people (id, name, aliases_json, created_at, updated_at) VALUES (?, ?, ?, 't', 't')",
            {id, name, aliasesJson});
    };
    insertRow("umlaut", "\xC3\x84rger", "[]");                 // Ärger: folded by Unicode only
    insertRow("kelvin", "\xE2\x84\xAAim", "[]");               // KELVIN SIGN + "im" lower-cases to "kim"
    insertRow("broken", "Budi", "not json");                   // no aliases, found by name
    insertRow("mixed", "Sari", R"(["Bu Ana", 5, "e\u0301"])"); // aliases: text, number, decomposed é
    insertRow("gone", "Tono", "[]");
    // Tombstoned in a second step, so anything stored for the name at insertion must stop counting
    // once the row is deleted.
    db->execute("UPDATE people SET deleted_at = 't' WHERE id = 'gone'");
    insertRow("renamed", "Old Name", "[]");
    // The rename bypasses the repository as well. The person must be found as Wati and no longer
    // as Old Name, which fails if a stored key is not brought up to date.
    db->execute("UPDATE people SET name = 'Wati' WHERE id = 'renamed'");

    struct Case {
        const char* name;
        const char* found; // nullptr: a new person
    };
    // In the first case the stored name has a capital umlaut and small letters and the text looked
    // for has the reverse, so both sides must be folded to meet. The composed and decomposed é
    // differ in bytes and meet only after Unicode normalisation. The last two cases create a
    // person, who takes the name exactly as given.
    for (const Case c : std::vector<Case>{{"\xC3\xA4RGER", "umlaut"},
                                          {"KIM", "kelvin"},
                                          {"budi", "broken"},
                                          {"BU ANA", "mixed"},
                                          {"5", "mixed"},
                                          {"\xC3\xA9", "mixed"}, // composed é matches the decomposed alias
                                          {"wati", "renamed"},
                                          {"Old Name", nullptr},
                                          {"Tono", nullptr}}) {
        const std::string id =
            db->inTransaction([&] { return PeopleRepositoryTestAccess::getOrCreatePerson(repo, c.name); });
        if (c.found)
            EXPECT_EQ(id, c.found) << c.name;
        else
            EXPECT_EQ(repo.getPerson(id)->name, c.name);
    }
    // The person created for "Tono" is found again, not the tombstoned one.
    const std::string tono =
        db->inTransaction([&] { return PeopleRepositoryTestAccess::getOrCreatePerson(repo, "tono"); });
    // Shows that the new Tono is reused, and that the tombstoned row of the same name does not get
    // in the way.
    EXPECT_NE(tono, "gone");
    EXPECT_EQ(repo.getPerson(tono)->name, "Tono");
}

class RepositoryPersonDeletion : public RepositoryPeople {
protected:
    // Created while the fixture is being constructed, after the base class has set up the
    // repository and before SetUp runs, so SetUp can already use its id.
    Person person = make("Budi");

    void SetUp() override {
        // The person and the links get different sequence numbers, so a queued row based on the
        // wrong record shows up in the comparison.
        db->execute("UPDATE people SET server_seq = 11 WHERE id = ?", {person.id});
        for (const char* item : {"i1", "i2", "i3"}) {
            db->execute("INSERT INTO items (id, title, created_at, updated_at) VALUES (?, 't', ?, ?)",
                        {item, now, now});
        }
        // Two live links and one that is already tombstoned. The 2024 stamps are older than the
        // fixed clock, so a link that the deletion touches can be told from one it leaves alone.
        const struct {
            const char *id, *item;
            std::int64_t seq;
            bool deleted;
        } links[] = {{"p1", "i1", 21, false}, {"p2", "i2", 22, false}, {"p3", "i3", 23, true}};
        for (const auto& l : links) {
            db->execute(
                "INSERT INTO item_people (id, item_id, person_id, updated_at, deleted_at, server_seq) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {l.id, l.item, person.id, "2024-01-01T00:00:00.000Z",
                 l.deleted ? SQLValue("2024-01-01T00:00:00.000Z") : SQLValue(), l.seq});
        }
        // Removes the row queued when the person was created, so the tests start from an empty
        // outbox.
        db->execute("DELETE FROM sync_outbox");
    }
};

TEST_F(RepositoryPersonDeletion, RecordsEachLiveLinkThenThePerson) {
    repo.deletePerson(person.id);

    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 3u);
    // The order is part of the contract: links come first and the person last. The third link is
    // missing because it was deleted before. The person's entry points into the fixture's own
    // string, which lasts for the whole test.
    const struct {
        const char *table, *record;
        std::int64_t base;
    } expected[] = {{"item_people", "p1", 21}, {"item_people", "p2", 22}, {"people", person.id.c_str(), 11}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].tableName, expected[i].table);
        EXPECT_EQ(rows[i].recordId, expected[i].record);
        EXPECT_EQ(rows[i].baseServerSeq, expected[i].base);
        // A deletion sends just the id and two timestamps, not the other columns.
        const nlohmann::json tombstone = {
            {"id", expected[i].record}, {"deleted_at", now}, {"updated_at", now}};
        EXPECT_EQ(rows[i].payload, tombstone);
    }
    EXPECT_FALSE(repo.getPerson(person.id));
    EXPECT_TRUE(repo.listPeople().empty());
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_people WHERE deleted_at IS NULL"), 0);
    // The old tombstone keeps its time.
    EXPECT_EQ(db->queryOne("SELECT deleted_at FROM item_people WHERE id = 'p3'")->stringOrEmpty("deleted_at"),
              "2024-01-01T00:00:00.000Z");
    // Deleting a person removes the links to items, not the items.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM items WHERE deleted_at IS NULL"), 3);

    // A tombstoned person is written again; a new contact with its name makes a new person.
    repo.deletePerson(person.id);
    // Three rows from the first deletion and one from the second: the person is queued again, but
    // no live link is left to record.
    EXPECT_EQ(outbox().size(), 4u);
    EXPECT_NE(repo.upsertPersonFromContact("Budi", "", "", {}, "", "").id, person.id);
}

// A token or link naming a deleted person, saved again and again, keeps one live person under its id,
// and the host is told of the return the way it is told of an item's undo.
TEST_F(RepositoryPersonDeletion, RestoreBringsThePersonBackUnderItsIdOnce) {
    repo.deletePerson(person.id);
    // Raises the sequence to 12, so the restore must be based on the row as it now stands and not
    // on the 11 from SetUp. The contact id is set to see that an absent argument keeps it.
    db->execute("UPDATE people SET server_seq = 12, apple_contact_id = 'c-9' WHERE id = ?", {person.id});
    db->execute("DELETE FROM sync_outbox");

    // The first round revives a tombstone and the later ones meet a live person; all three must
    // give the same result under the same id.
    for (int save = 0; save < 3; ++save) {
        const Person back =
            repo.restorePerson(person.id, " Budi S ", "0812-3456-7890", "Kantor", {"bs"}, "", std::nullopt);
        EXPECT_EQ(back.id, person.id);
        EXPECT_EQ(back.name, "Budi S");
        EXPECT_EQ(back.phone, "6281234567890");
        EXPECT_EQ(back.aliases, (Strings{"budi s", "bs"}));
    }
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM people WHERE deleted_at IS NULL"), 1);
    ASSERT_EQ(repo.listPeople().size(), 1u);
    // Found again by name for a capture, without a new person.
    EXPECT_EQ(PeopleRepositoryTestAccess::getOrCreatePerson(repo, "budi s"), person.id);

    const auto rows = outbox();
    // One row for each save, so repeated saves are queued again even when nothing changes.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].tableName, "people");
    EXPECT_EQ(rows[0].recordId, person.id);
    EXPECT_EQ(rows[0].baseServerSeq, 12);
    // The explicit null in deleted_at is what undoes the tombstone for a reader of the payload.
    // There is no created_at, since the row existed before.
    const nlohmann::json expected = {{"id", person.id},
                                     {"name", "Budi S"},
                                     {"aliases_json", R"(["budi s","bs"])"},
                                     {"note", ""},
                                     {"phone", "6281234567890"},
                                     {"org", "Kantor"},
                                     {"apple_contact_id", "c-9"}, // absent: kept
                                     {"updated_at", now},
                                     {"deleted_at", nullptr}};
    EXPECT_EQ(rows[0].payload, expected);
    // The links the deletion tombstoned stay so; items keep their own people.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_people WHERE deleted_at IS NULL"), 0);
}

TEST_F(RepositoryPersonDeletion, RestoreOfAnIdNoRowHasCreatesItOnce) {
    // No person has this id, so the first save must insert a row under it and the second must find
    // that row.
    const std::string tokenId = "01940000-0000-7000-8000-00000000abcd";
    for (int save = 0; save < 2; ++save)
        EXPECT_EQ(repo.restorePerson(tokenId, "Sari", "", "", {}, "", "").id, tokenId);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM people WHERE deleted_at IS NULL"), 2); // Budi and Sari
    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 2u);
    // The first queued row is a creation: base 0 and a created_at field.
    EXPECT_EQ(rows[0].baseServerSeq, 0);
    EXPECT_TRUE(rows[0].payload.contains("created_at"));

    // An empty id is a plain new person; a blank name writes nothing.
    EXPECT_FALSE(repo.restorePerson("", "Tono", "", "", {}, "", "").id.empty());
    // Taken after the unnamed creation above, which queues a row of its own.
    const std::size_t before = outbox().size();
    // A blank name is refused here even though the id belongs to a live person with a stored name;
    // updatePerson would keep that name instead.
    EXPECT_THROW(repo.restorePerson(person.id, " ", "", "", {}, "", ""), QuilletRepositoryError);
    EXPECT_EQ(outbox().size(), before);
}

TEST_F(RepositoryPersonDeletion, AFailedOutboxWriteLeavesEverythingLive) {
    // Fails only the queued row for the person. The links are recorded before it, so by the time
    // the trigger aborts there is work to undo, which makes this a test of the whole transaction.
    db->execScript("CREATE TRIGGER fail_people_outbox BEFORE INSERT ON sync_outbox "
                   "WHEN NEW.table_name = 'people' BEGIN SELECT RAISE(ABORT, 'outbox full'); END;");
    EXPECT_THROW(repo.deletePerson(person.id), QuilletDatabaseError);
    EXPECT_TRUE(repo.getPerson(person.id));
    // Both live links are back, so the tombstones set before the failure were rolled back with the
    // rest.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_people WHERE deleted_at IS NULL"), 2);
    // The rows already queued for the links must be gone as well, or a deletion that did not
    // happen would be sent.
    EXPECT_TRUE(outbox().empty());
}

} // namespace
} // namespace quillet
