/*
 * Fills five editable texts from a person map or a starting name, and on save turns them into one
 * repository write. The id decides which: a person still found is updated, one not found is
 * restored under its id if keepsPersonId_ is set, and otherwise a new one is created. After a
 * successful write the store is told to reload, schedule a sync and show a toast before the
 * signals go out.
 */
#include "people/person_editor_model.h"

#include "store/conversions.h"

#include <QUrl>
#include <QVariantMap>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

namespace {

std::vector<std::string> toStdList(const QStringList& texts) {
    std::vector<std::string> out;
    out.reserve(std::size_t(texts.size()));
    for (const QString& t : texts) out.push_back(toStd(t));
    return out;
}

} // namespace

PersonEditorModel::PersonEditorModel(QObject* parent) : QObject(parent) {}

void PersonEditorModel::setStore(AppStore* store) {
    if (store_ == store) return;
    store_ = store;
    emit storeChanged();
}

// Has no equality check, unlike the other setters: assigning the same person again refills the
// fields and drops unsaved edits.
void PersonEditorModel::setPerson(const QVariant& person) {
    // JS null and undefined both mean a new person.
    person_ = person.toMap().isEmpty() ? QVariant() : person;
    fill();
    emit personChanged();
}

void PersonEditorModel::setInitialName(const QString& name) {
    if (initialName_ == name) return;
    initialName_ = name;
    // Also runs while a person is set; the texts then go back to that person's values and the new
    // name stays unused.
    fill();
    emit personChanged();
}

void PersonEditorModel::setKeepsPersonId(bool keeps) {
    if (keepsPersonId_ == keeps) return;
    keepsPersonId_ = keeps;
    emit keepsPersonIdChanged();
}

// Empty for a new person, because an invalid variant converts to an empty map.
QString PersonEditorModel::personId() const { return person_.toMap().value(QStringLiteral("id")).toString(); }

QString PersonEditorModel::title() const {
    return person_.isValid() ? QStringLiteral("Edit Contact") : QStringLiteral("New Contact");
}

// Goes through the public setters, so only the texts that really differ send their signals.
void PersonEditorModel::fill() {
    if (!person_.isValid()) {
        setNameText(initialName_);
        setPhoneText({});
        setOrgText({});
        setAliasesText({});
        setNoteText({});
        return;
    }
    const QVariantMap p = person_.toMap();
    const QString phone = p.value(QStringLiteral("phone")).toString();
    setNameText(p.value(QStringLiteral("name")).toString());
    // The field holds the display form, and save() hands that text to the repository as it stands.
    setPhoneText(phone.isEmpty() ? QString() : qs(QuilletCanvasFormatter::formatPhoneDisplay(toStd(phone))));
    setOrgText(p.value(QStringLiteral("org")).toString());
    // Uses the comma that splitAliases() cuts at: "Ann, Annie" splits back into "Ann" and "Annie".
    setAliasesText(p.value(QStringLiteral("aliases")).toStringList().join(QStringLiteral(", ")));
    setNoteText(p.value(QStringLiteral("note")).toString());
}

// The unchanged-text test keeps a two-way binding from signalling back and forth without end.
#define QUILLET_TEXT_SETTER(Name, member, signal) \
    void PersonEditorModel::Name(const QString& text) { \
        if (member == text) return; \
        member = text; \
        emit signal(); \
    }
// The name and phone signals also announce canSave and whatsAppPreview, which are computed from
// these texts.
QUILLET_TEXT_SETTER(setNameText, nameText_, nameTextChanged)
QUILLET_TEXT_SETTER(setPhoneText, phoneText_, phoneTextChanged)
QUILLET_TEXT_SETTER(setOrgText, orgText_, orgTextChanged)
QUILLET_TEXT_SETTER(setAliasesText, aliasesText_, aliasesTextChanged)
QUILLET_TEXT_SETTER(setNoteText, noteText_, noteTextChanged)
#undef QUILLET_TEXT_SETTER

QString PersonEditorModel::previewFor(const QString& phoneText) {
    const std::string digits = QuilletCanvasFormatter::normalizePhoneWA(toStd(phoneText));
    const auto link = QuilletCanvasFormatter::whatsappWebURL(digits);
    if (digits.empty() || !link) return {};
    // The host of the web chat link, so the preview names where a tap on the number leads.
    return QStringLiteral("WhatsApp: ") + QUrl(qs(*link)).host() + QLatin1Char('/') + qs(digits);
}

QStringList PersonEditorModel::splitAliases(const QString& text) {
    QStringList out;
    // SkipEmptyParts drops only pieces of zero length, so blank ones need the test after trimming:
    // "Ann, ,Bob," gives "Ann" and "Bob".
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString trimmed = piece.trimmed(); !trimmed.isEmpty()) out << trimmed;
    return out;
}

void PersonEditorModel::save() {
    const QString name = nameText_.trimmed();
    // Repeats the canSave() test, since QML can call save() at any time. Returning without a
    // signal leaves the sheet open.
    if (name.isEmpty() || !store_) return;
    const std::vector<std::string> aliases = toStdList(splitAliases(aliasesText_));
    QuilletRepository& repo = store_->repo();

    const QString id = personId();
    // Looked up afresh at each save, because the person may have gone since the fields were
    // filled.
    std::optional<Person> existing;
    if (!id.isEmpty()) {
        try {
            existing = repo.getPerson(toStd(id));
        } catch (const std::exception&) {
            // Saved as a new person below.
        }
    }
    // The token or link keeps naming this id, so the person comes back under it.
    const bool restore = !existing && keepsPersonId_ && !id.isEmpty();

    std::optional<Person> stored;
    // Picked before the write so that the catch block can log which operation failed.
    const char* operation = existing ? "updatePerson" : restore ? "restorePerson" : "createPerson";
    try {
        if (existing) {
            stored = repo.updatePerson(existing->id, toStd(name), toStd(phoneText_), toStd(orgText_), aliases,
                                       toStd(noteText_), std::nullopt);
            // The row vanished between the lookup and the update: nothing to report or keep.
            if (!stored) {
                emit dismissRequested();
                return;
            }
        } else if (restore) {
            stored = repo.restorePerson(toStd(id), toStd(name), toStd(phoneText_), toStd(orgText_), aliases,
                                        toStd(noteText_), std::nullopt);
        } else {
            stored = repo.createPerson(toStd(name), toStd(phoneText_), toStd(orgText_), aliases, toStd(noteText_), "");
        }
    } catch (const std::exception& error) {
        // Storage refused it: the sheet stays with what was typed.
        store_->services().console->error(QLatin1String(operation), QString::fromUtf8(error.what()));
        store_->showToast(QStringLiteral("Failed to save contact"));
        return;
    }

    store_->reloadAll();
    store_->scheduleDebouncedSync();
    // A restored person is announced as saved, since existing is empty then. The name is the one
    // the repository returned, not the typed text.
    store_->showToast((existing ? QStringLiteral("Updated @") : QStringLiteral("Saved @")) + qs(stored->name));
    emit saved(toVariantMap(*stored));
    emit dismissRequested();
}

} // namespace quillet::app
