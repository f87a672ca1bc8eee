/*
 * Lists people and address book contacts matching a query as one flat model: matching people, then
 * matching contacts, then a row for a new contact. setPeople and setContacts cache a lowercase
 * search text for each entry and mark the contacts already stored as people. refilter then turns
 * the query into two lists of indexes into the source lists, from which data reads. Those indexes
 * and the caches go by position, so a source list must be replaced together with its cache, the
 * marks and the filtered rows.
 */
#include "editor/person_picker_model.h"

#include "store/conversions.h"

#include <QSet>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

namespace {

QString personText(const Person& person) {
    // The fields are joined by spaces, so a query may span two of them: "ana acme" finds a person
    // named Ana whose org is Acme.
    QStringList parts{qs(person.name), qs(person.org), qs(person.phone)};
    for (const std::string& alias : person.aliases) parts << qs(alias);
    return parts.join(u' ').toLower();
}

QString contactText(const AppleContactCandidate& contact) {
    return QStringList{contact.name, contact.nickname, contact.org, contact.phone}.join(u' ').toLower();
}

} // namespace

void PersonPickerModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    // Emitted before the rows change, so a direct listener reading the model here still sees the
    // matches of the old query.
    emit queryChanged();
    refilter();
}

void PersonPickerModel::setPeople(std::vector<Person> people) {
    people_ = std::move(people);
    personTexts_.clear();
    personTexts_.reserve(people_.size());
    for (const Person& person : people_) personTexts_.push_back(personText(person));
    // Comes before refilter, which skips marked contacts. The marks depend on both lists, so
    // either setter redoes them.
    markStoredContacts();
    refilter();
}

void PersonPickerModel::setContacts(QList<AppleContactCandidate> contacts) {
    contacts_ = std::move(contacts);
    contactTexts_.clear();
    contactTexts_.reserve(contacts_.size());
    for (const AppleContactCandidate& contact : contacts_) contactTexts_.push_back(contactText(contact));
    // Also resizes the marks to the new list; refilter would otherwise index flags belonging to
    // the old one.
    markStoredContacts();
    refilter();
}

void PersonPickerModel::markStoredContacts() {
    QSet<QString> storedContactIds, storedPhones;
    for (const Person& person : people_) {
        // Empty ids and phones are left out, or a contact without one would count as stored
        // because some person lacks one too.
        if (!person.appleContactId.empty()) storedContactIds.insert(qs(person.appleContactId));
        if (!person.phone.empty()) storedPhones.insert(qs(person.phone));
    }
    contactStored_.assign(std::size_t(contacts_.size()), false);
    for (qsizetype i = 0; i < contacts_.size(); ++i) {
        const AppleContactCandidate& contact = contacts_[i];
        // Either match is enough. Phones must be identical strings, so the same number written
        // differently does not match.
        contactStored_[std::size_t(i)] = storedContactIds.contains(contact.id) ||
                                         (!contact.phone.isEmpty() && storedPhones.contains(contact.phone));
    }
}

std::vector<Person> PersonPickerModel::localMatches() const {
    std::vector<Person> out;
    out.reserve(localRows_.size());
    // Copies, so the result stays valid after the lists or the query change.
    for (std::size_t i : localRows_) out.push_back(people_[i]);
    return out;
}

QList<AppleContactCandidate> PersonPickerModel::appleMatches() const {
    QList<AppleContactCandidate> out;
    out.reserve(qsizetype(contactRows_.size()));
    for (qsizetype i : contactRows_) out.push_back(contacts_[i]);
    return out;
}

QString PersonPickerModel::newContactTitle() const {
    const QString name = trimmedQuery();
    return name.isEmpty() ? QStringLiteral("New Contact...") : QStringLiteral("Add \"%1\"").arg(name);
}

void PersonPickerModel::refilter() {
    // Neither list drops a leading "@", and phones compare in their stored digit form.
    const QString needle = query_.trimmed().toLower();
    // The index lists change only inside the reset, so that views drop their old rows before
    // reading new ones.
    beginResetModel();
    localRows_.clear();
    for (std::size_t i = 0; i < people_.size(); ++i)
        if (needle.isEmpty() || personTexts_[i].contains(needle)) localRows_.push_back(i);

    contactRows_.clear();
    // The cap counts the contacts kept, not those looked at: stored and unmatched ones use none of
    // it. People have no cap.
    for (qsizetype i = 0; i < contacts_.size() && contactRows_.size() < std::size_t(maximumContacts); ++i) {
        if (contactStored_[std::size_t(i)]) continue;
        if (needle.isEmpty() || contactTexts_[std::size_t(i)].contains(needle)) contactRows_.push_back(i);
    }
    endResetModel();
}

int PersonPickerModel::rowCount(const QModelIndex& parent) const {
    // The extra one is the new-contact row, so the model is never empty: two people and three
    // contacts make six rows, with the new contact at row 5.
    return parent.isValid() ? 0 : int(localRows_.size() + contactRows_.size() + 1);
}

QVariant PersonPickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t row = std::size_t(index.row());
    if (row < localRows_.size()) {
        const Person& person = people_[localRows_[row]];
        switch (role) {
        case KindRole: return int(RowKind::Person);
        case SectionRole: return QStringLiteral("Quillet Contacts");
        case TitleRole: return QStringLiteral("@") + qs(person.name);
        case SubtitleRole: {
            QStringList parts;
            if (!person.org.empty()) parts << qs(person.org);
            if (!person.phone.empty()) parts << qs(QuilletCanvasFormatter::formatPhoneDisplay(person.phone));
            return parts.join(QStringLiteral(" \u00B7 "));
        }
        case HasPhoneRole: return !person.phone.empty();
        default: return {};
        }
    }
    // Rows after the people count from zero again: with two people, row 4 is the contact match at
    // position 2.
    const std::size_t contactRow = row - localRows_.size();
    if (contactRow < contactRows_.size()) {
        const AppleContactCandidate& contact = contacts_[contactRows_[contactRow]];
        switch (role) {
        case KindRole: return int(RowKind::Contact);
        case SectionRole: return QStringLiteral("Address Book Contacts (auto-syncs on pick)");
        case TitleRole: return contact.name;
        case SubtitleRole: return contact.displaySubtitle();
        case HasPhoneRole: return false;
        default: return {};
        }
    }
    // Only the last row gets here. Its title follows the query, and views read it again thanks to
    // the reset in refilter.
    switch (role) {
    case KindRole: return int(RowKind::NewContact);
    case SectionRole: return QString();
    case TitleRole: return newContactTitle();
    case SubtitleRole: return QStringLiteral("Save & sync to Host PC");
    case HasPhoneRole: return false;
    default: return {};
    }
}

QHash<int, QByteArray> PersonPickerModel::roleNames() const {
    return {{KindRole, "kind"}, {SectionRole, "section"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"},
            {HasPhoneRole, "hasPhone"}};
}

} // namespace quillet::app
