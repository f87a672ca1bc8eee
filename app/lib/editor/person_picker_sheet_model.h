#pragma once

#include "editor/person_picker_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

class CanvasPlaceAndPersonActions;

// The person picker's state: the query, the address book's access and contacts, and what each row
// does. A chosen person goes to the canvas's actions as a token, and the sheet closes. The address
// book is read on showing only when access was already given; only the include button asks.
class PersonPickerSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::CanvasPlaceAndPersonActions* actions READ actions WRITE setActions NOTIFY actionsChanged)
    Q_PROPERTY(quillet::app::PersonPickerModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool contactsAuthorized READ contactsAuthorized NOTIFY contactsAuthorizedChanged)
    Q_PROPERTY(bool loadingApple READ loadingApple NOTIFY loadingAppleChanged)
    // The row Return in the field chooses: the first once something is typed, none before; the
    // arrow keys in the field move it. -1 is none.
    Q_PROPERTY(int highlightedRow READ highlightedRow NOTIFY highlightedRowChanged)

public:
    explicit PersonPickerSheetModel(QObject* parent = nullptr);

    CanvasPlaceAndPersonActions* actions() const { return actions_; }
    // Starts with the canvas's initial query and the store's people.
    void setActions(CanvasPlaceAndPersonActions* actions);
    PersonPickerModel* rows() { return &rows_; }
    QString query() const { return rows_.query(); }
    void setQuery(const QString& query) { rows_.setQuery(query); }
    bool contactsAuthorized() const { return contactsAuthorized_; }
    bool loadingApple() const { return loadingApple_; }
    int highlightedRow() const { return highlighted_; }

    // On showing: reads the contacts when access was already given; never asks.
    Q_INVOKABLE void appear();
    // "Include Address Book Contacts": asks once while undecided, then reads.
    Q_INVOKABLE void includeContacts();
    // A row: a person is chosen; a contact is saved as a person first (a failure keeps the sheet);
    // the last row asks for the person editor.
    Q_INVOKABLE void chooseRow(int row);
    // A key pressed in the search field: Up, Down, Page Up or Page Down (`pageRows` rows) move
    // the highlight; false for any other key, which the field keeps.
    Q_INVOKABLE bool moveHighlight(int key, int modifiers, int pageRows);
    // Return in the field: the highlighted row.
    Q_INVOKABLE void submit();
    // The person editor's save: the stored person ({id, name, ...}) is chosen.
    Q_INVOKABLE void chooseSavedPerson(const QVariant& person);

signals:
    void actionsChanged();
    void queryChanged();
    void contactsAuthorizedChanged();
    void loadingAppleChanged();
    void highlightedRowChanged();
    // The person editor for a new person named `initialName`.
    void newContactRequested(const QString& initialName);
    void closeRequested();

private:
    void loadContacts();
    void setContactsAuthorized(bool authorized);
    void setLoadingApple(bool loading);
    void refreshPeople();
    void choose(const QString& personId, const QString& name);
    // New rows start over at the row Return chose before any arrow key.
    void resetHighlight();
    void setHighlightedRow(int row);

    QPointer<CanvasPlaceAndPersonActions> actions_;
    PersonPickerModel rows_;
    bool contactsAuthorized_ = false;
    bool loadingApple_ = false;
    int highlighted_ = -1;
};

} // namespace quillet::app
