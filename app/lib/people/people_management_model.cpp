/*
 * Keeps a copy of the store's people beside a parallel list of lower-cased search texts, and shows
 * the matches as rows through a list of indices into both. A people change in the store rebuilds
 * all three lists; a new search query rebuilds only the indices. Taps and menu choices look the
 * person up by id, then call the store or fill the editor's map. A picked file is parsed by the
 * store and held here until the import is closed.
 */
#include "people/people_management_model.h"

#include "people/search_lowering.h"
#include "store/conversions.h"

#include <QUuid>
#include <QVariantMap>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

namespace {

// Lower-cased the same way as the query, so a plain substring test ignores case. A query may run
// across fields: "ann acme" finds the name Ann with the org Acme. The phone goes in as stored, not
// as subtitleOf() formats it.
QString haystackOf(const Person& p) {
    std::string text = p.name + ' ' + p.org + ' ' + p.phone + ' ' + p.note;
    for (const std::string& alias : p.aliases) text.append(1, ' ').append(alias);
    return lowerForSearch(qs(text));
}

QVariantMap menuEntry(const char* key, const char* title, const char* symbol, bool destructive = false) {
    return {{QStringLiteral("key"), QLatin1String(key)},
            {QStringLiteral("title"), QLatin1String(title)},
            {QStringLiteral("symbol"), QLatin1String(symbol)},
            {QStringLiteral("destructive"), destructive}};
}

} // namespace

PeopleManagementModel::PeopleManagementModel(QObject* parent) : QAbstractListModel(parent) {}

void PeopleManagementModel::setStore(AppStore* store) {
    if (store_ == store) return;
    // Without this, a replaced store would go on triggering reloads here.
    if (peopleConnection_) disconnect(peopleConnection_);
    store_ = store;
    if (store_) peopleConnection_ = connect(store_, &AppStore::peopleChanged, this, &PeopleManagementModel::reloadPeople);
    reloadPeople();
    emit storeChanged();
}

void PeopleManagementModel::reloadPeople() {
    // The reset spans the change of all three lists, since the old indices in filtered_ no longer
    // fit once people_ is replaced.
    beginResetModel();
    people_ = store_ ? store_->people() : std::vector<Person>{};
    haystacks_.clear();
    haystacks_.reserve(people_.size());
    for (const Person& p : people_) haystacks_.push_back(haystackOf(p));
    refilter();
    endResetModel();
    emit rowsChanged();
}

void PeopleManagementModel::setSearchText(const QString& text) {
    if (searchText_ == text) return;
    searchText_ = text;
    emit searchTextChanged();
    const QString query = lowerForSearch(text.trimmed());
    // The shown text can change while the query does not: going from "Ann" to "ann " gives "ann"
    // both times, so the rows are not reset.
    if (query == query_) return;
    query_ = query;
    beginResetModel();
    refilter();
    endResetModel();
    emit rowsChanged();
}

// Keeps the store's order; an empty query matches everyone. Callers wrap this in a model reset,
// and haystacks_ must match people_ index for index.
void PeopleManagementModel::refilter() {
    filtered_.clear();
    for (std::size_t i = 0; i < haystacks_.size(); ++i)
        if (query_.isEmpty() || haystacks_[i].contains(query_)) filtered_.push_back(int(i));
}

QString PeopleManagementModel::emptyTitle() const {
    // Looks at people_ rather than filtered_, which tells an empty list from a search that matches
    // no one.
    return people_.empty() ? QStringLiteral("No contacts yet") : QStringLiteral("No contacts found");
}

// Unchecked: row must lie between 0 and count() - 1. If filtered_ is {1, 2}, row 0 is people_[1].
// The reference holds only until the next reloadPeople().
const Person& PeopleManagementModel::personAt(int row) const { return people_[std::size_t(filtered_[std::size_t(row)])]; }

QString PeopleManagementModel::subtitleOf(const Person& person) {
    QStringList parts;
    if (!person.org.empty()) parts << qs(person.org);
    parts << (person.phone.empty() ? QStringLiteral("No WhatsApp number")
                                   : qs(QuilletCanvasFormatter::formatPhoneDisplay(person.phone)));
    return parts.join(QStringLiteral(" · "));
}

QString PeopleManagementModel::initialOf(const QString& name) {
    if (name.isEmpty()) return {};
    // A character outside the basic plane takes two UTF-16 units, and cutting after the first
    // would leave half a pair. An emoji takes two units here, the "A" of "Ann" one.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

int PeopleManagementModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(filtered_.size());
}

QVariant PeopleManagementModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid and out-of-range indexes, which personAt() would not catch.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Person& p = personAt(index.row());
    switch (role) {
    case IdRole: return qs(p.id);
    case NameRole: return qs(p.name);
    case InitialRole: return initialOf(qs(p.name));
    case SubtitleRole: return subtitleOf(p);
    case PhoneRole: return qs(p.phone);
    default: return {};
    }
}

QHash<int, QByteArray> PeopleManagementModel::roleNames() const {
    return {{IdRole, "personId"}, {NameRole, "name"}, {InitialRole, "initial"}, {SubtitleRole, "subtitle"},
            {PhoneRole, "phone"}};
}

// Searches everyone, not just the rows shown, so an id hidden by the search is still found. The
// pointer leads into people_ and ends with the next reload.
const Person* PeopleManagementModel::find(const QString& personId) const {
    const std::string id = toStd(personId);
    for (const Person& p : people_)
        if (p.id == id) return &p;
    return nullptr;
}

void PeopleManagementModel::tap(const QString& personId) {
    const Person* person = find(personId);
    if (!person || !store_) return;
    if (!person->phone.empty()) {
        store_->openWhatsApp(qs(person->phone));
        return;
    }
    // A snapshot of the person: reloadPeople() does not refresh it.
    editingPerson_ = toVariantMap(*person);
    emit editingPersonChanged();
}

void PeopleManagementModel::tapFirst() {
    if (!filtered_.empty()) tap(qs(personAt(0).id));
}

// These keys are the ones chooseMenuEntry() compares with, so both must change together; an
// unknown key does nothing there.
QVariantList PeopleManagementModel::menuEntries(const QString& personId) const {
    const Person* person = find(personId);
    if (!person) return {};
    QVariantList entries;
    if (!person->phone.empty())
        entries << menuEntry("whatsApp", "WhatsApp", "message") << menuEntry("call", "Call", "phone")
                << menuEntry("copyNumber", "Copy Number", "doc.on.doc");
    entries << menuEntry("edit", "Edit", "pencil") << menuEntry("delete", "Delete", "trash", true);
    return entries;
}

void PeopleManagementModel::chooseMenuEntry(const QString& personId, const QString& key) {
    const Person* found = find(personId);
    if (!found || !store_) return;
    // A copy: the store's reload replaces the list the pointer points into.
    const Person person = *found;
    const QString phone = qs(person.phone);
    if (key == QLatin1String("whatsApp")) store_->openWhatsApp(phone);
    else if (key == QLatin1String("call")) store_->callPhone(phone);
    else if (key == QLatin1String("copyNumber")) store_->copyPhone(phone);
    else if (key == QLatin1String("delete")) store_->deletePerson(person);
    else if (key == QLatin1String("edit")) {
        editingPerson_ = toVariantMap(person);
        emit editingPersonChanged();
    }
}

void PeopleManagementModel::closePersonEditor() {
    if (!editingPerson_.isValid()) return;
    editingPerson_ = QVariant();
    emit editingPersonChanged();
}

QVariant PeopleManagementModel::fileImportValue() const {
    return fileImport_ ? QVariant::fromValue(*fileImport_) : QVariant();
}

void PeopleManagementModel::importContactsFile(const QUrl& url) {
    if (!store_) return;
    const auto candidates = store_->parseContactsFile(url);
    // An unreadable file has its own toast from the store; only a readable one without contacts
    // gets this one.
    if (!candidates) return;
    if (candidates->isEmpty()) {
        store_->showToast(QStringLiteral("No contacts found in file"));
        return;
    }
    // A fresh id for each pick, so choosing the same file twice makes two distinct imports.
    fileImport_ = IncomingContactsImport{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                         .sourceTitle = url.fileName(),
                                         .candidates = *candidates};
    emit fileImportChanged();
}

void PeopleManagementModel::closeFileImport() {
    if (!fileImport_) return;
    fileImport_.reset();
    emit fileImportChanged();
}

} // namespace quillet::app
