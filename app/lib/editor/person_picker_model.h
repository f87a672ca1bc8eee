#pragma once

#include "platform/apple_contact_candidate.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <quillet/person.h>
#include <vector>

namespace quillet::app {

// The rows of the person picker: stored people matching the query, then address-book contacts
// not stored yet (at most 30), then the row that makes a new person.
class PersonPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the canvas editor")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString newContactTitle READ newContactTitle NOTIFY queryChanged)

public:
    static constexpr int maximumContacts = 30;

    // Capitalised, as QML reads enum values.
    enum class RowKind { Person, Contact, NewContact };
    Q_ENUM(RowKind)
    enum Role { KindRole = Qt::UserRole + 1, SectionRole, TitleRole, SubtitleRole, HasPhoneRole };

    using QAbstractListModel::QAbstractListModel;

    QString query() const { return query_; }
    void setQuery(const QString& query);
    void setPeople(std::vector<Person> people);
    void setContacts(QList<AppleContactCandidate> contacts);

    // Copies of the rows' records, in row order.
    std::vector<Person> localMatches() const;
    QList<AppleContactCandidate> appleMatches() const;
    int localMatchCount() const { return int(localRows_.size()); }
    int appleMatchCount() const { return int(contactRows_.size()); }
    // The record of a row; only for rows of that kind.
    const Person& localMatch(int row) const { return people_[localRows_[std::size_t(row)]]; }
    const AppleContactCandidate& appleMatch(int row) const { return contacts_[contactRows_[std::size_t(row)]]; }
    // `Add "ana"` for the trimmed query, or "New Contact..." without one.
    QString newContactTitle() const;
    // The name the person editor starts with.
    QString trimmedQuery() const { return query_.trimmed(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void queryChanged();

private:
    void refilter();
    void markStoredContacts();

    QString query_;
    std::vector<Person> people_;
    QList<AppleContactCandidate> contacts_;
    // Lower-cased search texts, in the order of people_ and contacts_.
    std::vector<QString> personTexts_;
    std::vector<QString> contactTexts_;
    // Contacts already stored as a person (by address-book id or phone), never listed.
    std::vector<bool> contactStored_;
    // Indexes into people_ and contacts_ of the listed rows; a keystroke copies no records.
    std::vector<std::size_t> localRows_;
    std::vector<qsizetype> contactRows_;
};

} // namespace quillet::app
