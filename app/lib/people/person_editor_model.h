#pragma once

#include "store/app_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The person editor's fields and its Save: a new person, or a stored one changed through the
// repository. The fields are filled from `person` (a person map, or null) or, for a new person,
// from `initialName`. After a save that stored the person, saved() comes with the stored person,
// then dismissRequested(); a save that storage refused keeps the sheet and its input.
class PersonEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QVariant person READ person WRITE setPerson NOTIFY personChanged)
    Q_PROPERTY(QString initialName READ initialName WRITE setInitialName NOTIFY personChanged)
    // Set where the person comes from a body token or an item's link, which name it by id: a save
    // then keeps one live person under that id (a deleted one comes back) instead of adding a new
    // person at every save while the token still names the old one.
    Q_PROPERTY(bool keepsPersonId READ keepsPersonId WRITE setKeepsPersonId NOTIFY keepsPersonIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY personChanged)
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY nameTextChanged)
    Q_PROPERTY(QString phoneText READ phoneText WRITE setPhoneText NOTIFY phoneTextChanged)
    Q_PROPERTY(QString orgText READ orgText WRITE setOrgText NOTIFY orgTextChanged)
    Q_PROPERTY(QString aliasesText READ aliasesText WRITE setAliasesText NOTIFY aliasesTextChanged)
    Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY noteTextChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY nameTextChanged)
    // "WhatsApp: wa.me/<digits>", or "" when the phone has no WhatsApp form.
    Q_PROPERTY(QString whatsAppPreview READ whatsAppPreview NOTIFY phoneTextChanged)

public:
    explicit PersonEditorModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    QVariant person() const { return person_; }
    void setPerson(const QVariant& person);
    QString initialName() const { return initialName_; }
    void setInitialName(const QString& name);
    QString title() const;
    bool keepsPersonId() const { return keepsPersonId_; }
    void setKeepsPersonId(bool keeps);

    QString nameText() const { return nameText_; }
    void setNameText(const QString& text);
    QString phoneText() const { return phoneText_; }
    void setPhoneText(const QString& text);
    QString orgText() const { return orgText_; }
    void setOrgText(const QString& text);
    QString aliasesText() const { return aliasesText_; }
    void setAliasesText(const QString& text);
    QString noteText() const { return noteText_; }
    void setNoteText(const QString& text);

    bool canSave() const { return !nameText_.trimmed().isEmpty(); }
    QString whatsAppPreview() const { return previewFor(phoneText_); }

    static QString previewFor(const QString& phoneText);
    // Split at commas, each piece trimmed, empty ones dropped, the rest in the order typed.
    static QStringList splitAliases(const QString& text);

    Q_INVOKABLE void save();

signals:
    void storeChanged();
    void personChanged();
    void keepsPersonIdChanged();
    void nameTextChanged();
    void phoneTextChanged();
    void orgTextChanged();
    void aliasesTextChanged();
    void noteTextChanged();
    void saved(const QVariant& person);
    void dismissRequested();

private:
    // Sets the five texts from the inputs.
    void fill();
    QString personId() const;

    QPointer<AppStore> store_;
    QVariant person_;
    QString initialName_;
    bool keepsPersonId_ = false;
    QString nameText_;
    QString phoneText_;
    QString orgText_;
    QString aliasesText_;
    QString noteText_;
};

} // namespace quillet::app
