#pragma once

#include "store/app_store.h"
#include "store/incoming_contacts_import.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace quillet::app {

// The contacts screen: the stored people matching the search (the rows of this model), what a
// tap and a row's menu do, the person on the editor and a picked contacts file on its way to
// the import sheet.
class PeopleManagementModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The clear button follows the text as typed, blanks included.
    Q_PROPERTY(bool showsClearButton READ showsClearButton NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY rowsChanged)
    // The person on the editor (a person map), or null.
    Q_PROPERTY(QVariant editingPerson READ editingPerson NOTIFY editingPersonChanged)
    // The picked file's IncomingContactsImport, or null.
    Q_PROPERTY(QVariant fileImport READ fileImportValue NOTIFY fileImportChanged)
    Q_PROPERTY(bool fileImportLargeOnly READ fileImportLargeOnly NOTIFY fileImportChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, InitialRole, SubtitleRole, PhoneRole };

    explicit PeopleManagementModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    bool showsClearButton() const { return !searchText_.isEmpty(); }
    int count() const { return int(filtered_.size()); }
    QString emptyTitle() const;
    QVariant editingPerson() const { return editingPerson_; }
    const std::optional<IncomingContactsImport>& fileImport() const { return fileImport_; }
    bool fileImportLargeOnly() const { return fileImport_ && fileImport_->candidates.size() > 3; }
    // The person shown at `row`.
    const Person& personAt(int row) const;

    // "Org · +62 812-3456-7890", or "No WhatsApp number" in place of a missing phone.
    static QString subtitleOf(const Person& person);
    // The first character of the name, upper-cased; "" for an empty name.
    static QString initialOf(const QString& name);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // WhatsApp for a person with a phone, else the editor.
    Q_INVOKABLE void tap(const QString& personId);
    // Return in the search: the first person shown, as a tap on its row; nothing when none shows.
    Q_INVOKABLE void tapFirst();
    // The row menu: [{key, title, symbol, destructive}]; the phone's entries only with a phone.
    Q_INVOKABLE QVariantList menuEntries(const QString& personId) const;
    Q_INVOKABLE void chooseMenuEntry(const QString& personId, const QString& key);
    Q_INVOKABLE void closePersonEditor();
    // Reads the file; its contacts go to the import sheet, none to a toast.
    Q_INVOKABLE void importContactsFile(const QUrl& url);
    Q_INVOKABLE void closeFileImport();

signals:
    void storeChanged();
    void searchTextChanged();
    void rowsChanged();
    void editingPersonChanged();
    void fileImportChanged();

private:
    QVariant fileImportValue() const;
    const Person* find(const QString& personId) const;
    void reloadPeople();
    void refilter();

    QPointer<AppStore> store_;
    QMetaObject::Connection peopleConnection_;
    QString searchText_;
    QString query_;
    // The store's people and the lower-cased text a search looks in, per person.
    std::vector<Person> people_;
    std::vector<QString> haystacks_;
    std::vector<int> filtered_;
    QVariant editingPerson_;
    std::optional<IncomingContactsImport> fileImport_;
};

} // namespace quillet::app
