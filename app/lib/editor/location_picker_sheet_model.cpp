/*
 * Turns the text of a search field into one numbered run of rows and sends the chosen row's label
 * and target to the canvas actions. setActions comes first, since it creates the search model;
 * until then the query reads empty and setting it does nothing. The row order is stored nowhere:
 * counting, highlighting and choosing each derive it from the query and the suggestion list, so a
 * change to one must be made in the others.
 */
#include "editor/location_picker_sheet_model.h"

#include "common/list_highlight.h"
#include "editor/canvas_place_and_person_actions.h"
#include "platform/place_text_limits.h"
#include "store/app_store.h"
#include "store/conversions.h"

#include <quillet/canvas_formatter.h>

namespace quillet::app {

LocationPickerSheetModel::LocationPickerSheetModel(QObject* parent) : QObject(parent) {}

void LocationPickerSheetModel::setActions(CanvasPlaceAndPersonActions* actions) {
    if (actions_ == actions) return;
    actions_ = actions;
    // Made once, for the first actions that have a store. Later actions keep this search model and
    // its text and only change where places go.
    if (!search_ && actions_ && actions_->store()) {
        AppStore* store = actions_->store();
        search_ = new LocationSearchModel(store->placeSearch(), store->positionSource(), this);
        connect(search_, &LocationSearchModel::queryChanged, this, &LocationPickerSheetModel::queryChanged);
        // Both signals are needed: a keystroke can add or remove the pasted and Save rows without
        // touching the suggestions, and suggestions come in without a keystroke.
        connect(search_, &LocationSearchModel::queryChanged, this, &LocationPickerSheetModel::resetHighlight);
        connect(search_->completions(), &QAbstractItemModel::modelReset, this,
                &LocationPickerSheetModel::resetHighlight);
    }
    emit actionsChanged();
}

QString LocationPickerSheetModel::query() const { return search_ ? search_->query() : QString(); }

void LocationPickerSheetModel::setQuery(const QString& query) {
    if (!search_ || query == search_->query()) return;
    // The text is stored before the search starts, because clearing the suggestions fires
    // modelReset and resetHighlight then counts rows from the stored query.
    search_->setQuery(query);
    search_->updateQuery(query);
}

std::optional<ItemLocation> LocationPickerSheetModel::pastedLocation() const {
    const QString trimmed = trimmedQuery();
    if (trimmed.isEmpty()) return std::nullopt;
    return QuilletCanvasFormatter::parseMapsPaste(trimmed.toStdString());
}

QString LocationPickerSheetModel::pastedLabel() const {
    const auto pasted = pastedLocation();
    return pasted ? qs(pasted->label) : QString();
}

QString LocationPickerSheetModel::saveRowTitle() const {
    return QStringLiteral("Save \"%1\"").arg(trimmedQuery());
}

// The callback outlives the sheet: a lookup that ends after "Close" still inserts its place. A
// typed or pasted label is cut as a server's is.
LocationSearchModel::PlaceCallback LocationPickerSheetModel::chooser() {
    // Captures the guarded pointer to the actions set at the moment of choice; if they are gone
    // when the lookup ends, the place is dropped.
    return [actions = actions_, self = QPointer(this)](const QString& label, const QString& target) {
        if (actions) actions->insertLocationInline(cutPlaceText(label), target);
        if (self) emit self->closeRequested();
    };
}

void LocationPickerSheetModel::choose(const QString& label, const QString& target) { chooser()(label, target); }

int LocationPickerSheetModel::rowCount() const {
    const int completions = search_ ? search_->completions()->rowCount() : 0;
    return (hasPastedLocation() ? 1 : 0) + completions + (showSaveRow() ? 1 : 0);
}

int LocationPickerSheetModel::highlightedCompletion() const {
    // With a pasted place and three suggestions, highlighted row 2 is suggestion 1, and row 0
    // comes out as -1.
    const int completion = highlighted_ - (hasPastedLocation() ? 1 : 0);
    const int completions = search_ ? search_->completions()->rowCount() : 0;
    return highlighted_ >= 0 && completion >= 0 && completion < completions ? completion : -1;
}

bool LocationPickerSheetModel::saveHighlighted() const {
    // Save is the last row when it is there: three suggestions give four rows, so row 3 is Save.
    return highlighted_ >= 0 && highlighted_ == rowCount() - 1 && showSaveRow();
}

// Told even when the row stays: which row the index names may have changed.
void LocationPickerSheetModel::resetHighlight() {
    highlighted_ = rowCount() > 0 ? 0 : -1;
    emit highlightedRowChanged();
}

void LocationPickerSheetModel::setHighlightedRow(int row) {
    if (row == highlighted_) return;
    highlighted_ = row;
    emit highlightedRowChanged();
}

bool LocationPickerSheetModel::moveHighlight(int key, int modifiers, int pageRows) {
    const auto move = ListHighlight::moveOf(key, Qt::KeyboardModifiers(modifiers), false);
    if (move == ListHighlight::Move::none) return false;
    setHighlightedRow(ListHighlight::moved(highlighted_, rowCount(), move, pageRows));
    return true;
}

void LocationPickerSheetModel::submit() { chooseRow(highlighted_); }

void LocationPickerSheetModel::chooseRow(int row) {
    // Also catches the -1 of an empty list, so submit needs no check of its own.
    if (row < 0 || row >= rowCount()) return;
    if (hasPastedLocation()) {
        if (row == 0) return choosePasted();
        --row;
    }
    const int completions = search_ ? search_->completions()->rowCount() : 0;
    // With a pasted place the range check has already ruled out the Save branch, since rowCount
    // then counts no such row.
    if (row < completions) chooseCompletion(row);
    else chooseSave();
}

void LocationPickerSheetModel::choosePasted() {
    if (const auto pasted = pastedLocation()) choose(qs(pasted->label), qs(pasted->target));
}

void LocationPickerSheetModel::chooseCompletion(int row) {
    if (search_) search_->resolveCompletion(row, chooser());
}

void LocationPickerSheetModel::chooseSave() {
    const QString label = trimmedQuery();
    if (!label.isEmpty()) choose(label, QString());
}

void LocationPickerSheetModel::useCurrentLocation() {
    if (search_) search_->requestCurrentLocation(chooser());
}

} // namespace quillet::app
