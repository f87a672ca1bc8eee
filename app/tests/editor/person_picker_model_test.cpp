/*
 * Checks what the person picker's model offers for a query: stored people first, then address-book
 * contacts, then one closing row for adding a new contact. Each test fills a fresh model through
 * its setters and reads the result back, either from the match lists or through the row roles a
 * view would use. People and contacts may be set before the query, and each later query replaces
 * the previous result.
 */
#include "editor/person_picker_model.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

using namespace quillet::app;
using quillet::Person;

namespace {

// Ana carries both a phone and a linked contact id, so a contact can duplicate her in either way.
// Budi has neither, which leaves his empty phone to be compared with contacts that have none.
std::vector<Person> storedPeople() {
    return {
        Person{.id = "p1", .name = "Ana Putri", .aliases = {"nona"}, .note = "likes kopi", .phone = "6281234567",
               .org = "Bank Mandiri", .appleContactId = "c-ana"},
        Person{.id = "p2", .name = "Budi", .aliases = {}, .note = "", .phone = "", .org = "Gojek"},
    };
}

AppleContactCandidate contact(QString id, QString name, QString phone = {}, QString org = {}, QString nickname = {}) {
    return AppleContactCandidate{.id = id, .name = name, .phone = phone, .org = org, .nickname = nickname};
}

QStringList localNames(const PersonPickerModel& model) {
    QStringList names;
    for (const Person& p : model.localMatches()) names << QString::fromStdString(p.name);
    return names;
}

QStringList contactNames(const PersonPickerModel& model) {
    QStringList names;
    for (const auto& c : model.appleMatches()) names << c.name;
    return names;
}

} // namespace

TEST(PersonPickerModelTest, Filtering) {
    PersonPickerModel model;
    model.setPeople(storedPeople());
    // The first contact shares Ana's contact id and the second her phone number, so both stay
    // hidden even when the query "ana" fits their names. Dodi has no phone and is still listed:
    // Budi's empty phone does not count as the same number.
    model.setContacts({contact("c-ana", "Ana from phone"), contact("c-x", "Ana Twin", "6281234567"),
                       contact("c-citra", "Citra", "628999", "Tokopedia", "cici"), contact("c-dodi", "Dodi")});
    struct Case {
        const char* query;
        QStringList local, contacts;
        QString newContact;
    };
    // Matching ignores case and finds parts of a name, alias, organisation or phone: "8123" lies
    // inside 6281234567. Notes are not searched ("kopi"), a leading "@" is not dropped, and "0812"
    // is not turned into the 62 form.
    const Case cases[] = {
        {"", {"Ana Putri", "Budi"}, {"Citra", "Dodi"}, "New Contact..."},
        {" ana ", {"Ana Putri"}, {}, "Add \"ana\""},
        {"NONA", {"Ana Putri"}, {}, "Add \"NONA\""},
        {"mandiri", {"Ana Putri"}, {}, "Add \"mandiri\""},
        {"8123", {"Ana Putri"}, {}, "Add \"8123\""},
        {"kopi", {}, {}, "Add \"kopi\""},
        {"@ana", {}, {}, "Add \"@ana\""},
        {"0812", {}, {}, "Add \"0812\""},
        {"cici", {}, {"Citra"}, "Add \"cici\""},
        {"tokopedia", {}, {"Citra"}, "Add \"tokopedia\""},
        {"999", {}, {"Citra"}, "Add \"999\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        model.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(localNames(model), c.local);
        EXPECT_EQ(contactNames(model), c.contacts);
        EXPECT_EQ(model.newContactTitle(), c.newContact);
        // Rows: people, contacts, then the new-contact row.
        ASSERT_EQ(model.rowCount(), c.local.size() + c.contacts.size() + 1);
        // With the empty query there are 2 people and 2 contacts, so 5 rows, and the new-contact
        // row is at index 4.
        const QModelIndex last = model.index(model.rowCount() - 1);
        EXPECT_EQ(last.data(PersonPickerModel::TitleRole).toString(), c.newContact);
        EXPECT_EQ(last.data(PersonPickerModel::KindRole).toInt(),
                  int(PersonPickerModel::RowKind::NewContact));
    }
    model.setQuery(" ana ");
    EXPECT_EQ(model.trimmedQuery(), "ana");
}

TEST(PersonPickerModelTest, AtMostThirtyContactsInTheirOrder) {
    PersonPickerModel model;
    QList<AppleContactCandidate> many;
    // 45 contacts exceed the limit, so the list must be cut after "Contact 29".
    for (int i = 0; i < 45; ++i) many << contact(QStringLiteral("c%1").arg(i), QStringLiteral("Contact %1").arg(i));
    model.setContacts(many);
    ASSERT_EQ(model.appleMatches().size(), PersonPickerModel::maximumContacts);
    EXPECT_EQ(model.appleMatches().front().name, "Contact 0");
    EXPECT_EQ(model.appleMatches().back().name, "Contact 29");
    // The limit counts matches, not the contacts looked at.
    model.setQuery("contact 4");
    // Five of these six lie beyond the first 30 contacts, so cutting before filtering would leave
    // only "Contact 4". The parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(contactNames(model), (QStringList{"Contact 4", "Contact 40", "Contact 41", "Contact 42", "Contact 43",
                                                "Contact 44"}));
}

TEST(PersonPickerModelTest, RowTexts) {
    PersonPickerModel model;
    model.setPeople(storedPeople());
    model.setContacts({contact("c-citra", "Citra", "628999", "Tokopedia")});
    ASSERT_EQ(model.rowCount(), 4);
    auto text = [&](int row, int role) { return model.index(row).data(role).toString(); };
    EXPECT_EQ(text(0, PersonPickerModel::TitleRole), "@Ana Putri");
    // Only the organisation and separator are compared, leaving the form of the phone after them
    // open.
    EXPECT_TRUE(text(0, PersonPickerModel::SubtitleRole).startsWith("Bank Mandiri \u00B7 "));
    EXPECT_TRUE(model.index(0).data(PersonPickerModel::HasPhoneRole).toBool());
    // Without a phone the subtitle is the organisation alone, with no trailing separator.
    EXPECT_EQ(text(1, PersonPickerModel::SubtitleRole), "Gojek");
    EXPECT_FALSE(model.index(1).data(PersonPickerModel::HasPhoneRole).toBool());
    EXPECT_EQ(text(0, PersonPickerModel::SectionRole), "Quillet Contacts");
    EXPECT_EQ(text(2, PersonPickerModel::SectionRole), "Address Book Contacts (auto-syncs on pick)");
    EXPECT_EQ(text(2, PersonPickerModel::TitleRole), "Citra");
    EXPECT_EQ(text(3, PersonPickerModel::SubtitleRole), "Save & sync to Host PC");
}
