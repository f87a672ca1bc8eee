/*
 * Turns a list of contact candidates into a searchable, selectable list and imports the chosen
 * ones through the store. Candidates keep their original indexes; haystacks_, saved_ and rowOf_
 * run parallel to them, and filtered_ maps visible rows back to those indexes. New candidates
 * rebuild all of this under one reset, a search rebuilds just the row mapping, and a change of
 * people or source renews the saved marks in place. Selection is held by id, so it survives
 * filtering. Import and address book loading finish asynchronously, each behind its own busy flag.
 */
#include "people/contact_import_model.h"

#include "people/contact_candidate_list_model.h"

#include "people/search_lowering.h"
#include "store/conversions.h"
#include "store/future_watch.h"

#include <QVariantMap>

namespace quillet::app {

namespace {

// Holds the phone in both its forms, so a query can match either one. The 4 in the reservation is
// for the separating spaces.
QString haystackOf(const AppleContactCandidate& c) {
    const QChar space(u' ');
    QString text;
    text.reserve(c.name.size() + c.nickname.size() + c.org.size() + c.phone.size() + c.rawPhone.size() + 4);
    text.append(c.name).append(space).append(c.nickname).append(space).append(c.org).append(space).append(c.phone)
        .append(space).append(c.rawPhone);
    return lowerForSearch(std::move(text));
}

} // namespace

ContactImportModel::ContactImportModel(QObject* parent) : QAbstractListModel(parent) {}

void ContactImportModel::setStore(AppStore* store) {
    if (store_ == store) return;
    // Dropped first, or the former store's people would go on triggering indexPeople here.
    if (peopleConnection_) disconnect(peopleConnection_);
    store_ = store;
    if (store_) peopleConnection_ = connect(store_, &AppStore::peopleChanged, this, &ContactImportModel::indexPeople);
    // Runs for a null store too, which empties the lookup sets and so clears the saved marks.
    indexPeople();
    emit storeChanged();
}

void ContactImportModel::setSource(Source source) {
    if (source_ == source) return;
    source_ = source;
    remark();
    emit sourceChanged();
    // The title, search prompt and both visibility properties depend on the source but notify
    // through candidatesChanged.
    emit candidatesChanged();
}

// Order matters inside the reset: the id index must be rebuilt before stale selections are
// dropped, and the haystacks before refilter reads them. The signals follow endResetModel, so
// bindings read finished state.
void ContactImportModel::setCandidates(const QList<AppleContactCandidate>& candidates) {
    beginResetModel();
    candidates_ = candidates;
    haystacks_.clear();
    haystacks_.reserve(std::size_t(candidates_.size()));
    indexOfId_.clear();
    indexOfId_.reserve(candidates_.size());
    for (qsizetype i = 0; i < candidates_.size(); ++i) {
        haystacks_.push_back(haystackOf(candidates_.at(i)));
        indexOfId_.insert(candidates_.at(i).id, int(i));
    }
    // Selections of ids no longer offered go; the rest stay.
    for (auto it = selectedIds_.begin(); it != selectedIds_.end();)
        it = indexOfId_.contains(*it) ? std::next(it) : selectedIds_.erase(it);
    refreshSaved();
    refilter();
    endResetModel();
    emit candidatesChanged();
    emit rowsChanged();
    emit selectionChanged();
}

QVariant ContactImportModel::candidatesValue() const {
    QVariantList out;
    out.reserve(candidates_.size());
    for (const auto& c : candidates_) out << QVariant::fromValue(c);
    return out;
}

void ContactImportModel::setCandidatesValue(const QVariant& value) {
    QList<AppleContactCandidate> list;
    // Cut before the new value is looked at, so a list model handed in earlier can't overwrite the
    // candidates set now.
    disconnect(candidateSourceConnection_);
    // The home screen hands over a file's candidates as a list model, never as one value a card.
    if (auto* model = qobject_cast<ContactCandidateListModel*>(value.value<QObject*>())) {
        list = model->candidates();
        // The model is the sender, so the connection ends with it and the captured pointer isn't
        // used after its destruction.
        candidateSourceConnection_ = connect(model, &QAbstractItemModel::modelReset, this,
                                             [this, model] { setCandidates(model->candidates()); });
    } else if (value.metaType() == QMetaType::fromType<QList<AppleContactCandidate>>()) {
        list = value.value<QList<AppleContactCandidate>>();
    } else {
        // Takes a list of separate values, converting each one; a null value gives an empty list
        // and clears the candidates.
        const QVariantList values = value.toList();
        list.reserve(values.size());
        for (const QVariant& v : values) list << AppleContactCandidate::fromVariant(v);
    }
    setCandidates(list);
}

void ContactImportModel::setSearchText(const QString& text) {
    if (searchText_ == text) return;
    // Compared in the form refilter uses. Going from "ann" to "ann " changes the text property but
    // not the query, so the rows aren't reset.
    const QString before = lowerForSearch(searchText_.trimmed());
    searchText_ = text;
    emit searchTextChanged();
    if (lowerForSearch(searchText_.trimmed()) == before) return;
    beginResetModel();
    refilter();
    endResetModel();
    emit rowsChanged();
    // The ids are unchanged, but allFilteredSelected and countText depend on which rows are shown.
    emit selectionChanged();
}

// Builds the two mappings as inverses. If candidates 1 and 3 of four match, filtered_ is {1, 3}
// and rowOf_ is {-1, 0, -1, 1}. It announces nothing, so callers wrap it in a model reset.
void ContactImportModel::refilter() {
    const QString query = lowerForSearch(searchText_.trimmed());
    filtered_.clear();
    rowOf_.assign(std::size_t(candidates_.size()), -1);
    for (std::size_t i = 0; i < haystacks_.size(); ++i) {
        if (!query.isEmpty() && !haystacks_[i].contains(query)) continue;
        rowOf_[i] = int(filtered_.size());
        filtered_.push_back(int(i));
    }
}

void ContactImportModel::indexPeople() {
    storedPhones_.clear();
    storedAppleIds_.clear();
    storedNames_.clear();
    if (store_) {
        const auto& people = store_->people();
        storedPhones_.reserve(qsizetype(people.size()));
        storedNames_.reserve(qsizetype(people.size()));
        for (const Person& p : people) {
            const QString phone = qs(p.phone);
            if (!phone.isEmpty()) storedPhones_.insert(phone);
            if (!p.appleContactId.empty()) storedAppleIds_.insert(qs(p.appleContactId));
            // operator[] inserts false for a new name. The flag then gathers over namesakes: two
            // people named Ann, one of them without a phone, leave true whatever their order.
            bool& phoneless = storedNames_[lowerForSearch(qs(p.name))];
            phoneless = phoneless || phone.isEmpty();
        }
    }
    remark();
}

// A stored phone marks a candidate under either source; after that, the address book goes by id
// and a file by name. It updates saved_ without a signal, so it must run inside a reset or through
// remark.
void ContactImportModel::refreshSaved() {
    saved_.assign(std::size_t(candidates_.size()), false);
    for (qsizetype i = 0; i < candidates_.size(); ++i) {
        const AppleContactCandidate& c = candidates_.at(i);
        bool saved = !c.phone.isEmpty() && storedPhones_.contains(c.phone);
        if (!saved && source_ == AddressBook) saved = storedAppleIds_.contains(c.id);
        if (!saved && source_ == ContactsFile) {
            // The store merges a namesake only when one of the two has no phone; anything else
            // would be a second person, not an update.
            const auto it = storedNames_.constFind(lowerForSearch(c.name));
            // A candidate without a phone matches any stored namesake. One with a phone needs a
            // namesake without: if the one stored Ann has a different number, a new Ann stays
            // unmarked.
            saved = it != storedNames_.cend() && (c.phone.isEmpty() || it.value());
        }
        saved_[std::size_t(i)] = saved;
    }
}

void ContactImportModel::remark() {
    refreshSaved();
    // Hidden candidates are re-marked too but have no row to announce. The guard avoids a range
    // ending at row -1.
    if (!filtered_.empty()) emit dataChanged(index(0), index(int(filtered_.size()) - 1), {SavedRole});
}

// Answers from the mark computed for this id, not from the fields of the argument; an unknown id
// counts as not saved.
bool ContactImportModel::isAlreadySaved(const AppleContactCandidate& candidate) const {
    const auto it = indexOfId_.constFind(candidate.id);
    return it != indexOfId_.cend() && saved_[std::size_t(it.value())];
}

bool ContactImportModel::allFilteredSelected() const {
    // No rows count as not all selected, so the button reads "Select All" on an empty result.
    if (filtered_.empty()) return false;
    for (int i : filtered_)
        if (!selectedIds_.contains(candidates_.at(i).id)) return false;
    return true;
}

QString ContactImportModel::navigationTitle() const {
    if (source_ == AddressBook) return QStringLiteral("Address Book Contacts");
    return candidates_.size() == 1 ? QStringLiteral("Save Contact") : QStringLiteral("Import Contacts");
}

QString ContactImportModel::searchPrompt() const {
    if (source_ == AddressBook) return QStringLiteral("Search Address Book contacts...");
    return QStringLiteral("Search %1 contacts...").arg(candidates_.size());
}

QString ContactImportModel::emptyText() const {
    return source_ == AddressBook ? QStringLiteral("No contacts with phone numbers found.")
                                  : QStringLiteral("No contacts found.");
}

bool ContactImportModel::showsSearch() const { return source_ == AddressBook || candidates_.size() >= 2; }

bool ContactImportModel::showsCountRow() const { return source_ == ContactsFile && candidates_.size() >= 2; }

// The two numbers differ in scope: rows shown against all selected ids. A narrow search can read
// "3 contacts · 5 selected".
QString ContactImportModel::countText() const {
    return QStringLiteral("%1 contacts · %2 selected").arg(filtered_.size()).arg(selectedIds_.size());
}

QString ContactImportModel::selectAllTitle() const {
    return allFilteredSelected() ? QStringLiteral("Clear All") : QStringLiteral("Select All");
}

QString ContactImportModel::importButtonText() const {
    return isImporting_ ? QStringLiteral("Importing...") : QStringLiteral("Import & Sync (%1)").arg(selectedIds_.size());
}

int ContactImportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(filtered_.size());
}

QVariant ContactImportModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    // Rows are positions in filtered_, so both the candidate and its mark must be looked up by
    // this index, not by the row.
    const int i = filtered_[std::size_t(index.row())];
    const AppleContactCandidate& c = candidates_.at(i);
    switch (role) {
    case IdRole: return c.id;
    case NameRole: return c.name;
    case SubtitleRole: return c.displaySubtitle();
    case SelectedRole: return selectedIds_.contains(c.id);
    case SavedRole: return bool(saved_[std::size_t(i)]);
    default: return {};
    }
}

QHash<int, QByteArray> ContactImportModel::roleNames() const {
    return {{IdRole, "candidateId"}, {NameRole, "name"}, {SubtitleRole, "subtitle"},
            {SelectedRole, "selected"}, {SavedRole, "saved"}};
}

void ContactImportModel::preselect(bool preselectSingle) {
    if (didInitSelection_) return;
    // Set even when nothing gets selected, so the first call uses up the chance, and later
    // candidates don't bring it back.
    didInitSelection_ = true;
    if (preselectSingle && candidates_.size() == 1) toggle(candidates_.constFirst().id);
}

void ContactImportModel::toggle(const QString& id) {
    const auto it = indexOfId_.constFind(id);
    if (it == indexOfId_.cend()) return;
    // QSet::remove returns false when the id was absent, which is the case for selecting it.
    if (!selectedIds_.remove(id)) selectedIds_.insert(id);
    // A candidate hidden by the search has row -1: its selection changes, but no row needs
    // repainting.
    if (const int row = rowOf_[std::size_t(it.value())]; row >= 0) emit dataChanged(index(row), index(row), {SelectedRole});
    emit selectionChanged();
}

void ContactImportModel::toggleAllFiltered() {
    if (filtered_.empty()) return;
    // Decided before the loop, which changes the very set this tests. With 2 of 3 shown rows
    // selected it is false, so the third is added and none is removed.
    const bool clear = allFilteredSelected();
    for (int i : filtered_) {
        if (clear)
            selectedIds_.remove(candidates_.at(i).id);
        else
            selectedIds_.insert(candidates_.at(i).id);
    }
    emit dataChanged(index(0), index(int(filtered_.size()) - 1), {SelectedRole});
    emit selectionChanged();
}

void ContactImportModel::importSelected() {
    if (isImporting_ || !store_) return;
    isImporting_ = true;
    emit isImportingChanged();
    // The button text depends on isImporting_ but notifies through selectionChanged, so both ends
    // of an import emit it.
    emit selectionChanged();
    QList<AppleContactCandidate> chosen;
    for (const AppleContactCandidate& c : std::as_const(candidates_))
        if (selectedIds_.contains(c.id)) chosen << c;
    // The wanted number is fixed now, since the selection may change while the store works. No
    // result counts as 0 stored, which keeps the sheet open unless nothing was chosen.
    FutureWatch::whenFinished(store_->importAppleContacts(chosen), this,
                              [this, wanted = chosen.size()](const QFuture<int>& saved) {
                                  isImporting_ = false;
                                  emit isImportingChanged();
                                  emit selectionChanged();
                                  // Storage refused some: the store said so, and the sheet stays
                                  // with its selection for another try.
                                  if (FutureWatch::resultOf(saved).value_or(0) < wanted) return;
                                  emit dismissRequested();
                              });
}

void ContactImportModel::setLoading(bool loading, bool denied) {
    if (isLoading_ == loading && accessDenied_ == denied) return;
    isLoading_ = loading;
    accessDenied_ = denied;
    emit loadingChanged();
}

// Two steps in a row, access and then fetching, under one loading state; isLoading_ stays set
// across both, so a second call meanwhile returns at once.
void ContactImportModel::loadAddressBook() {
    if (!store_ || isLoading_) return;
    setLoading(true, false);
    ContactsSource& source = store_->contactsSource();
    FutureWatch::whenFinished(source.requestAccessIfNeeded(), this, [this](const QFuture<bool>& answer) {
        // The store may have been destroyed during the wait, which nulls the QPointer, so it is
        // tested again before use. That case, a refusal and a missing answer all end as denied.
        if (!store_ || !FutureWatch::resultOf(answer).value_or(false)) {
            setLoading(false, true);
            return;
        }
        FutureWatch::whenFinished(store_->contactsSource().fetchAllContacts(true), this,
                                  [this](const QFuture<QList<AppleContactCandidate>>& contacts) {
                                      // The list is filled before loading ends, so a view doesn't
                                      // show the empty text in between. A fetch without a result
                                      // gives an empty list, not a denial.
                                      setCandidates(FutureWatch::resultOf(contacts).value_or(QList<AppleContactCandidate>{}));
                                      setLoading(false, false);
                                  });
    });
}

} // namespace quillet::app
