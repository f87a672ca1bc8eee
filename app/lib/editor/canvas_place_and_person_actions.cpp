/*
 * Carries out what the editor offers for people and places: taps, long presses, the contact
 * dialog, the pickers and map links. Changes to the body go to the canvas view model as a pending
 * editor action, while calls, WhatsApp and toasts go through the store. A long press resolves the
 * person once and keeps the result with its offset in the text; the dialog's title, message,
 * buttons and chosen action all work from that kept value.
 */
#include "editor/canvas_place_and_person_actions.h"

#include "common/linked_person_resolver.h"
#include "editor/blank_canvas_view_model.h"
#include "editor/body/canvas_editor_action.h"
#include "store/app_store.h"
#include "store/conversions.h"

#include <QUrl>
#include <QVariantMap>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

namespace {

// One dialog button as a map for QML. The key is what runPersonAction compares, so a key added to
// personActionButtons needs a branch there as well.
QVariantMap button(const QString& key, const QString& title, bool destructive = false, bool cancel = false) {
    return {{QStringLiteral("key"), key},
            {QStringLiteral("title"), title},
            {QStringLiteral("destructive"), destructive},
            {QStringLiteral("cancel"), cancel}};
}

} // namespace

CanvasPlaceAndPersonActions::CanvasPlaceAndPersonActions(BlankCanvasViewModel& canvas)
    : QObject(&canvas), canvas_(canvas) {}

AppStore* CanvasPlaceAndPersonActions::store() const { return canvas_.store(); }

// Dereferences the store, so callers check it first. The link carries just the id and the name the
// caller has at hand.
Person CanvasPlaceAndPersonActions::resolvePerson(const QString& personId, const QString& fallbackName) const {
    const ItemPersonLink link{.id = personId.toStdString(), .name = fallbackName.toStdString()};
    return LinkedPersonResolver::resolveLinkedPerson(link, *store());
}

void CanvasPlaceAndPersonActions::editPerson(const Person& person) {
    emit canvas_.editPersonRequested(toVariantMap(person));
}

void CanvasPlaceAndPersonActions::handlePersonTap(const QString& personId, const QString& fallbackName) {
    if (!store()) return;
    const Person person = resolvePerson(personId, fallbackName);
    // With a phone number a tap opens WhatsApp; without one it asks for the contact to be edited.
    if (!person.phone.empty()) store()->openWhatsApp(qs(person.phone));
    else editPerson(person);
}

void CanvasPlaceAndPersonActions::handlePersonLongPress(int utf16Location, const QString& personId,
                                                        const QString& name) {
    if (!store()) return;
    // Set and announced before the dialog shows, so its title, message and buttons already belong
    // to this person.
    longPressedPerson_ = LongPressedPerson{utf16Location, resolvePerson(personId, name)};
    emit longPressedPersonChanged();
    setShowPersonActionDialog(true);
}

QString CanvasPlaceAndPersonActions::personActionTitle() const {
    return longPressedPerson_ ? QStringLiteral("@") + qs(longPressedPerson_->person.name) : QStringLiteral("Contact");
}

QString CanvasPlaceAndPersonActions::personActionMessage() const {
    if (!longPressedPerson_) return {};
    const std::string& phone = longPressedPerson_->person.phone;
    return phone.empty() ? QStringLiteral("No WhatsApp number") : qs(QuilletCanvasFormatter::formatPhoneDisplay(phone));
}

// The list is empty until a long press has set a person; after that it always ends with "Cancel".
QVariantList CanvasPlaceAndPersonActions::personActionButtons() const {
    QVariantList buttons;
    if (!longPressedPerson_) return buttons;
    if (!longPressedPerson_->person.phone.empty()) {
        buttons << button(QStringLiteral("whatsApp"), QStringLiteral("WhatsApp"))
                << button(QStringLiteral("call"), QStringLiteral("Call"))
                << button(QStringLiteral("copyNumber"), QStringLiteral("Copy Number"))
                << button(QStringLiteral("edit"), QStringLiteral("Edit Contact"));
    } else {
        buttons << button(QStringLiteral("addNumber"), QStringLiteral("Add Number"));
    }
    // A negative offset points at no place in the body, so there is no token to remove.
    if (longPressedPerson_->utf16Location >= 0)
        buttons << button(QStringLiteral("remove"), QStringLiteral("Remove"), true);
    buttons << button(QStringLiteral("cancel"), QStringLiteral("Cancel"), false, true);
    return buttons;
}

void CanvasPlaceAndPersonActions::runPersonAction(const QString& key) {
    // The dialog closes for every key, "cancel" included, which matches no branch below. The
    // person is kept, so the title does not change as the dialog goes away.
    setShowPersonActionDialog(false);
    if (!longPressedPerson_ || !store()) return;
    // The person as resolved at the long press; the dialog never reads it again.
    const Person& person = longPressedPerson_->person;
    const QString phone = qs(person.phone);
    const bool hasPhone = !phone.isEmpty();
    // Keys arrive as plain strings, so the conditions that decide which buttons appear are tested
    // again: "call" without a number does nothing.
    if (key == QLatin1String("whatsApp") && hasPhone) store()->openWhatsApp(phone);
    else if (key == QLatin1String("call") && hasPhone) store()->callPhone(phone);
    else if (key == QLatin1String("copyNumber") && hasPhone) store()->copyPhone(phone);
    else if (key == QLatin1String("edit") || key == QLatin1String("addNumber")) editPerson(person);
    else if (key == QLatin1String("remove") && longPressedPerson_->utf16Location >= 0)
        // The id goes along: when the offset now holds another token (a file whose import finished
        // meanwhile), the editor leaves it and its attachment alone.
        canvas_.setPendingEditorAction(
            CanvasEditorAction::removeTokenAt(longPressedPerson_->utf16Location, qs(person.id)));
}

void CanvasPlaceAndPersonActions::requestPersonPicker(const QString& query) {
    personPickerInitialQuery_ = query;
    // With the sheet already open setShowPersonSheet returns early, so the signal is sent here to
    // announce the new query.
    if (showPersonSheet_) emit showPersonSheetChanged();
    setShowPersonSheet(true);
}

void CanvasPlaceAndPersonActions::selectPerson(const Person& person) {
    canvas_.setPendingEditorAction(CanvasEditorAction::insertPersonToken(qs(person.id), qs(person.name)));
}

void CanvasPlaceAndPersonActions::selectPerson(const QString& personId, const QString& name) {
    // An empty id is dropped here, so no person token is queued without one.
    if (personId.isEmpty()) return;
    canvas_.setPendingEditorAction(CanvasEditorAction::insertPersonToken(personId, name));
}

// The token is queued even without a store; only the toast needs one.
void CanvasPlaceAndPersonActions::insertLocationInline(const QString& label, const QString& target) {
    canvas_.setPendingEditorAction(CanvasEditorAction::insertLocationToken(label, target));
    if (store()) store()->showToast(QStringLiteral("Added: ") + label);
}

void CanvasPlaceAndPersonActions::openLocationInAppleMaps(const QString& label, const QString& target) {
    if (!store()) return;
    // No link comes back when the formatter cannot make one from the label and target; that ends
    // in a toast of its own, before anything is opened.
    const std::optional<std::string> url =
        QuilletCanvasFormatter::appleMapsURL(label.toStdString(), target.toStdString());
    if (!url) {
        store()->showToast(QStringLiteral("Cannot open Maps"));
        return;
    }
    // A refused link is reported as the home list reports one.
    const QString link = qs(*url);
    if (store()->services().urlOpener->open(link)) return;
    // Only the scheme is logged, as the full link is built from the place's label and target.
    store()->services().console->error(QStringLiteral("openURL"), QUrl(link).scheme());
    store()->showToast(QStringLiteral("Cannot open link"));
}

// This setter and the two below signal only on a real change, so a QML binding that writes back
// the value it has just read sets off no further round.
void CanvasPlaceAndPersonActions::setShowPersonActionDialog(bool show) {
    if (show == showPersonActionDialog_) return;
    showPersonActionDialog_ = show;
    emit showPersonActionDialogChanged();
}

void CanvasPlaceAndPersonActions::setShowPersonSheet(bool show) {
    if (show == showPersonSheet_) return;
    showPersonSheet_ = show;
    emit showPersonSheetChanged();
}

void CanvasPlaceAndPersonActions::setShowLocationSheet(bool show) {
    if (show == showLocationSheet_) return;
    showLocationSheet_ = show;
    emit showLocationSheetChanged();
}

} // namespace quillet::app
