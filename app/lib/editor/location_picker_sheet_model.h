#pragma once

#include "editor/location_search_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <quillet/item_location.h>

namespace quillet::app {

class CanvasPlaceAndPersonActions;

// The location picker's rows and choices over its own search model. A choice goes to the canvas's
// actions, which insert the place, and then asks the sheet to close. A lookup that ends after the
// sheet closed still inserts its place; a fix still awaited ends with the sheet, delivering nothing.
class LocationPickerSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The search model is made once this is set.
    Q_PROPERTY(quillet::app::CanvasPlaceAndPersonActions* actions READ actions WRITE setActions NOTIFY actionsChanged)
    Q_PROPERTY(quillet::app::LocationSearchModel* search READ search NOTIFY actionsChanged)
    // The field's text; each change searches again.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool showClearButton READ showClearButton NOTIFY queryChanged)
    Q_PROPERTY(bool hasPastedLocation READ hasPastedLocation NOTIFY queryChanged)
    Q_PROPERTY(QString pastedLabel READ pastedLabel NOTIFY queryChanged)
    Q_PROPERTY(bool showSaveRow READ showSaveRow NOTIFY queryChanged)
    // `Save "Monas"`.
    Q_PROPERTY(QString saveRowTitle READ saveRowTitle NOTIFY queryChanged)
    // The row Return in the field chooses, in the order shown: the pasted place, the suggestions,
    // the Save row. A new list highlights its first row; the arrow keys in the field move it.
    Q_PROPERTY(int highlightedRow READ highlightedRow NOTIFY highlightedRowChanged)
    Q_PROPERTY(bool pastedHighlighted READ pastedHighlighted NOTIFY highlightedRowChanged)
    // The highlighted suggestion's index among the suggestions, else -1.
    Q_PROPERTY(int highlightedCompletion READ highlightedCompletion NOTIFY highlightedRowChanged)
    Q_PROPERTY(bool saveHighlighted READ saveHighlighted NOTIFY highlightedRowChanged)

public:
    explicit LocationPickerSheetModel(QObject* parent = nullptr);

    CanvasPlaceAndPersonActions* actions() const { return actions_; }
    void setActions(CanvasPlaceAndPersonActions* actions);
    LocationSearchModel* search() const { return search_; }
    QString query() const;
    void setQuery(const QString& query);

    bool showClearButton() const { return !query().isEmpty(); }
    // A maps link or coordinate pair in the trimmed field.
    std::optional<ItemLocation> pastedLocation() const;
    bool hasPastedLocation() const { return pastedLocation().has_value(); }
    QString pastedLabel() const;
    bool showSaveRow() const { return !trimmedQuery().isEmpty() && !hasPastedLocation(); }
    QString saveRowTitle() const;

    // The rows shown below the current-location button.
    int rowCount() const;
    int highlightedRow() const { return highlighted_; }
    bool pastedHighlighted() const { return highlighted_ == 0 && hasPastedLocation(); }
    int highlightedCompletion() const;
    bool saveHighlighted() const;

    // A key pressed in the search field: Up, Down, Page Up or Page Down (`pageRows` rows) move
    // the highlight; false for any other key, which the field keeps.
    Q_INVOKABLE bool moveHighlight(int key, int modifiers, int pageRows);
    // Return in the field: the highlighted row. Unmoved, that is the pasted place, else the first
    // suggestion, else the typed label; nothing on an empty field without suggestions.
    Q_INVOKABLE void submit();
    // A row in the order shown.
    Q_INVOKABLE void chooseRow(int row);
    Q_INVOKABLE void choosePasted();
    Q_INVOKABLE void chooseCompletion(int row);
    Q_INVOKABLE void chooseSave();
    Q_INVOKABLE void useCurrentLocation();

signals:
    void actionsChanged();
    void queryChanged();
    void highlightedRowChanged();
    // The place went to the canvas; the sheet closes.
    void closeRequested();

private:
    QString trimmedQuery() const { return query().trimmed(); }
    LocationSearchModel::PlaceCallback chooser();
    void choose(const QString& label, const QString& target);
    // New rows (a keystroke, the suggestions coming in) start over at the first.
    void resetHighlight();
    void setHighlightedRow(int row);

    QPointer<CanvasPlaceAndPersonActions> actions_;
    LocationSearchModel* search_ = nullptr;
    int highlighted_ = -1;
};

} // namespace quillet::app
