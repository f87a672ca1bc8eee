/*
 * Builds the rows of a person picker from two sources and one query: stored people first, then
 * contacts not stored yet, then a closing row for a new contact. Each setter saves its input and
 * calls refilter, which rebuilds both match lists under one model reset. The search texts are
 * prepared when a list arrives, so a keystroke costs just substring tests. They run parallel to
 * people_ and contacts_, so list and texts must be replaced together before refilter runs.
 */
#include "models/person_picker_model.h"

#include "store/conversions.h"

#include <QSet>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

namespace {

// Joins the searchable fields with spaces, so a query can run from one into the next: name "Ann
// Lee" with org "Acme" is found by "lee acme". Lower case here must match the lowering of the
// needle in refilter.
QString personText(const Person& person) {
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
    emit queryChanged();
    refilter();
}

void PersonPickerModel::setPeople(std::vector<Person> people) {
    people_ = std::move(people);
    personTexts_.clear();
    personTexts_.reserve(people_.size());
    for (const Person& person : people_) personTexts_.push_back(personText(person));
    refilter();
}

void PersonPickerModel::setContacts(QList<AppleContactCandidate> contacts) {
    contacts_ = std::move(contacts);
    contactTexts_.clear();
    contactTexts_.reserve(contacts_.size());
    for (const AppleContactCandidate& contact : contacts_) contactTexts_.push_back(contactText(contact));
    refilter();
}

QString PersonPickerModel::newContactTitle() const {
    const QString name = trimmedQuery();
    return name.isEmpty() ? QStringLiteral("New Contact...") : QStringLiteral("Add \"%1\"").arg(name);
}

// An empty needle matches everything, so a blank query lists all people and the first
// maximumContacts contacts not stored yet.
void PersonPickerModel::refilter() {
    // Neither list drops a leading "@", and phones compare in their stored digit form.
    const QString needle = query_.trimmed().toLower();
    beginResetModel();
    localMatches_.clear();
    for (std::size_t i = 0; i < people_.size(); ++i)
        if (needle.isEmpty() || personTexts_[i].contains(needle)) localMatches_.push_back(people_[i]);

    // Gathered from all people, not just the matches; otherwise a stored person whom the query
    // hides could come back as an address book contact.
    QSet<QString> storedContactIds, storedPhones;
    for (const Person& person : people_) {
        if (!person.appleContactId.empty()) storedContactIds.insert(qs(person.appleContactId));
        if (!person.phone.empty()) storedPhones.insert(qs(person.phone));
    }
    appleMatches_.clear();
    // The limit counts accepted contacts, not examined ones, so skipped entries take up no place.
    for (qsizetype i = 0; i < contacts_.size() && appleMatches_.size() < maximumContacts; ++i) {
        const AppleContactCandidate& contact = contacts_[i];
        if (storedContactIds.contains(contact.id)) continue;
        // Contacts without a phone skip this test and can be excluded by id alone.
        if (!contact.phone.isEmpty() && storedPhones.contains(contact.phone)) continue;
        if (needle.isEmpty() || contactTexts_[std::size_t(i)].contains(needle)) appleMatches_.push_back(contact);
    }
    endResetModel();
}

int PersonPickerModel::rowCount(const QModelIndex& parent) const {
    // The extra one is the new-contact row, which is there even when nothing matches.
    return parent.isValid() ? 0 : int(localMatches_.size() + appleMatches_.size() + 1);
}

// The row number picks the section. With 2 people and 3 contacts, rows 0 and 1 are people, rows 2
// to 4 are contacts 0 to 2, and row 5 is the new contact.
QVariant PersonPickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t row = std::size_t(index.row());
    if (row < localMatches_.size()) {
        const Person& person = localMatches_[row];
        switch (role) {
        case KindRole: return int(RowKind::Person);
        case SectionRole: return QStringLiteral("Quillet Contacts");
        case TitleRole: return QStringLiteral("@") + qs(person.name);
        case SubtitleRole: {
            // Empty parts are left out before joining, so a person with just a phone gets no stray
            // separator.
            QStringList parts;
            if (!person.org.empty()) parts << qs(person.org);
            if (!person.phone.empty()) parts << qs(QuilletCanvasFormatter::formatPhoneDisplay(person.phone));
            return parts.join(QStringLiteral(" \u00B7 "));
        }
        case HasPhoneRole: return !person.phone.empty();
        default: return {};
        }
    }
    const std::size_t contactRow = row - localMatches_.size();
    if (contactRow < std::size_t(appleMatches_.size())) {
        const AppleContactCandidate& contact = appleMatches_[qsizetype(contactRow)];
        switch (role) {
        case KindRole: return int(RowKind::Contact);
        case SectionRole: return QStringLiteral("Address Book Contacts (auto-syncs on pick)");
        case TitleRole: return contact.name;
        case SubtitleRole: return contact.displaySubtitle();
        case HasPhoneRole: return false;
        default: return {};
        }
    }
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
