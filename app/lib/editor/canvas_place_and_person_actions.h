#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <quillet/person.h>

namespace quillet::app {

class AppStore;
class BlankCanvasViewModel;

// What the editor's person and place tokens lead to: a tap on a person messages them or opens the
// person editor, a long press opens the person action dialog, a tap on a place opens the map, and
// the pickers and pasted places put new tokens into the body through the editor's one-shot action.
class CanvasPlaceAndPersonActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by BlankCanvasViewModel")
    Q_PROPERTY(bool showPersonActionDialog READ showPersonActionDialog WRITE setShowPersonActionDialog NOTIFY
                   showPersonActionDialogChanged)
    Q_PROPERTY(QString personActionTitle READ personActionTitle NOTIFY longPressedPersonChanged)
    // Empty: no message line.
    Q_PROPERTY(QString personActionMessage READ personActionMessage NOTIFY longPressedPersonChanged)
    // [{key, title, destructive, cancel}] in the dialog's order.
    Q_PROPERTY(QVariantList personActionButtons READ personActionButtons NOTIFY longPressedPersonChanged)
    Q_PROPERTY(bool showPersonSheet READ showPersonSheet WRITE setShowPersonSheet NOTIFY showPersonSheetChanged)
    Q_PROPERTY(QString personPickerInitialQuery READ personPickerInitialQuery NOTIFY showPersonSheetChanged)
    Q_PROPERTY(bool showLocationSheet READ showLocationSheet WRITE setShowLocationSheet NOTIFY
                   showLocationSheetChanged)

public:
    // The person token last long-pressed and where its character stood then.
    struct LongPressedPerson {
        int utf16Location = -1;
        Person person;
    };

    explicit CanvasPlaceAndPersonActions(BlankCanvasViewModel& canvas);

    // The person of a token: the loaded one, else the stored one (a storage error counts as not
    // found), else one made of the token ("Contact" for an empty name); nothing is stored.
    Person resolvePerson(const QString& personId, const QString& fallbackName) const;

    // WhatsApp when the person has a number; otherwise the person editor, so one can be added.
    Q_INVOKABLE void handlePersonTap(const QString& personId, const QString& fallbackName);
    Q_INVOKABLE void handlePersonLongPress(int utf16Location, const QString& personId, const QString& name);
    // A button of the person action dialog by its key; "cancel" and unknown keys do nothing.
    Q_INVOKABLE void runPersonAction(const QString& key);

    Q_INVOKABLE void requestPersonPicker(const QString& query);
    Q_INVOKABLE void requestLocationPicker() { setShowLocationSheet(true); }
    // The picker's choice goes in at the caret.
    void selectPerson(const Person& person);
    Q_INVOKABLE void selectPerson(const QString& personId, const QString& name);
    // Inserts a place token and toasts "Added: " with its label.
    Q_INVOKABLE void insertLocationInline(const QString& label, const QString& target);
    // Opens the place's map link; "Cannot open Maps" when none can be made.
    Q_INVOKABLE void openLocationInAppleMaps(const QString& label, const QString& target);

    const std::optional<LongPressedPerson>& longPressedPerson() const { return longPressedPerson_; }
    bool showPersonActionDialog() const { return showPersonActionDialog_; }
    void setShowPersonActionDialog(bool show);
    QString personActionTitle() const;
    QString personActionMessage() const;
    QVariantList personActionButtons() const;
    bool showPersonSheet() const { return showPersonSheet_; }
    void setShowPersonSheet(bool show);
    QString personPickerInitialQuery() const { return personPickerInitialQuery_; }
    bool showLocationSheet() const { return showLocationSheet_; }
    void setShowLocationSheet(bool show);

    AppStore* store() const;

signals:
    void showPersonActionDialogChanged();
    void longPressedPersonChanged();
    void showPersonSheetChanged();
    void showLocationSheetChanged();

private:
    void editPerson(const Person& person);

    BlankCanvasViewModel& canvas_;
    std::optional<LongPressedPerson> longPressedPerson_;
    bool showPersonActionDialog_ = false;
    bool showPersonSheet_ = false;
    QString personPickerInitialQuery_;
    bool showLocationSheet_ = false;
};

} // namespace quillet::app
