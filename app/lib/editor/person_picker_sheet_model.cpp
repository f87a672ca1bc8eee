/*
 * Feeds one row model from two sources and turns a chosen row into a person on the canvas. People
 * come at once from the store through refreshPeople, contacts come later through futures, and both
 * end in rows_, whose reset puts the highlight back. Methods that reach the store return early
 * until setActions has supplied actions that have one. A click, Return and the person editor's
 * save all meet in choose, which hands over the person and asks for the sheet to close.
 */
#include "editor/person_picker_sheet_model.h"

#include "common/list_highlight.h"
#include "editor/canvas_place_and_person_actions.h"
#include "platform/contacts_source.h"
#include "store/app_store.h"
#include "store/conversions.h"
#include "store/future_watch.h"

#include <QVariantMap>

namespace quillet::app {

PersonPickerSheetModel::PersonPickerSheetModel(QObject* parent) : QObject(parent), rows_(this) {
    // The query is held by rows_ alone, so its signal is passed on to keep bindings to this
    // object's query up to date.
    connect(&rows_, &PersonPickerModel::queryChanged, this, &PersonPickerSheetModel::queryChanged);
    connect(&rows_, &QAbstractItemModel::modelReset, this, &PersonPickerSheetModel::resetHighlight);
}

void PersonPickerSheetModel::setActions(CanvasPlaceAndPersonActions* actions) {
    if (actions_ == actions) return;
    // Drops all connections from the old store to this object, so that its later changes no longer
    // refresh these rows.
    if (actions_ && actions_->store()) disconnect(actions_->store(), nullptr, this, nullptr);
    actions_ = actions;
    if (actions_) {
        rows_.setQuery(actions_->personPickerInitialQuery());
        if (AppStore* store = actions_->store())
            connect(store, &AppStore::peopleChanged, this, &PersonPickerSheetModel::refreshPeople);
    }
    // Runs for null actions too, which empties the people; contacts loaded earlier stay in rows_.
    refreshPeople();
    emit actionsChanged();
}

void PersonPickerSheetModel::refreshPeople() {
    rows_.setPeople(actions_ && actions_->store() ? actions_->store()->people() : std::vector<Person>{});
}

void PersonPickerSheetModel::appear() {
    if (!actions_ || !actions_->store()) return;
    if (actions_->store()->contactsSource().authorizationStatus() != ContactsAuthorization::authorized) return;
    // Set before loading, so the include button is gone and cannot start a second load.
    setContactsAuthorized(true);
    loadContacts();
}

void PersonPickerSheetModel::includeContacts() {
    if (!actions_ || !actions_->store() || loadingApple_) return;
    setLoadingApple(true);
    FutureWatch::whenFinished(actions_->store()->contactsSource().requestAccessIfNeeded(), this,
                              [this](const QFuture<bool>& answer) {
                                  // A request that ends without an answer counts as a refusal.
                                  const bool allowed = FutureWatch::resultOf(answer).value_or(false);
                                  setContactsAuthorized(allowed);
                                  if (allowed) loadContacts();
                                  else setLoadingApple(false);
                              });
}

void PersonPickerSheetModel::loadContacts() {
    if (!actions_ || !actions_->store()) return;
    setLoadingApple(true);
    FutureWatch::whenFinished(actions_->store()->contactsSource().fetchAllContacts(true), this,
                              [this](const QFuture<QList<AppleContactCandidate>>& contacts) {
                                  // A fetch without a result lists no contacts, replacing those of
                                  // an earlier load.
                                  rows_.setContacts(FutureWatch::resultOf(contacts).value_or(
                                      QList<AppleContactCandidate>{}));
                                  setLoadingApple(false);
                              });
}

// Rows are numbered across the three groups. With 3 people and 2 contacts, rows 0 to 2 are people,
// row 4 is contact 4 - 3 = 1, and row 5 asks for a new person.
void PersonPickerSheetModel::chooseRow(int row) {
    if (!actions_ || !actions_->store() || row < 0 || row >= rows_.rowCount()) return;
    const int people = rows_.localMatchCount();
    const int contacts = rows_.appleMatchCount();
    if (row < people) {
        const Person& person = rows_.localMatch(row);
        choose(qs(person.id), qs(person.name));
    } else if (row < people + contacts) {
        // Copied: the promotion reloads the people, which refilters the rows.
        const AppleContactCandidate candidate = rows_.appleMatch(row - people);
        if (const std::optional<Person> person = actions_->store()->promoteAppleContact(candidate, false))
            choose(qs(person->id), qs(person->name));
    } else {
        emit newContactRequested(rows_.trimmedQuery());
    }
}

// Blanks alone count as no query. With a query that matches nothing, row 0 is the new-person row,
// so Return opens the editor.
void PersonPickerSheetModel::resetHighlight() { setHighlightedRow(rows_.trimmedQuery().isEmpty() ? -1 : 0); }

void PersonPickerSheetModel::setHighlightedRow(int row) {
    if (row == highlighted_) return;
    highlighted_ = row;
    emit highlightedRowChanged();
}

// True means the key was a highlight key, even when the highlight was already at the end and did
// not move.
bool PersonPickerSheetModel::moveHighlight(int key, int modifiers, int pageRows) {
    const auto move = ListHighlight::moveOf(key, Qt::KeyboardModifiers(modifiers), false);
    if (move == ListHighlight::Move::none) return false;
    setHighlightedRow(ListHighlight::moved(highlighted_, rows_.rowCount(), move, pageRows));
    return true;
}

void PersonPickerSheetModel::submit() {
    if (highlighted_ >= 0) chooseRow(highlighted_);
}

// A value that is no map, or has no id, is ignored and the sheet stays open.
void PersonPickerSheetModel::chooseSavedPerson(const QVariant& person) {
    const QVariantMap fields = person.toMap();
    const QString id = fields.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) return;
    choose(id, fields.value(QStringLiteral("name")).toString());
}

void PersonPickerSheetModel::choose(const QString& personId, const QString& name) {
    if (actions_) actions_->selectPerson(personId, name);
    emit closeRequested();
}

void PersonPickerSheetModel::setContactsAuthorized(bool authorized) {
    if (authorized == contactsAuthorized_) return;
    contactsAuthorized_ = authorized;
    emit contactsAuthorizedChanged();
}

void PersonPickerSheetModel::setLoadingApple(bool loading) {
    if (loading == loadingApple_) return;
    loadingApple_ = loading;
    emit loadingAppleChanged();
}

} // namespace quillet::app
