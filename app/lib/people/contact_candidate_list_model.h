#pragma once

#include "platform/apple_contact_candidate.h"
#include "store/incoming_contacts_import.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quillet::app {

// Import candidates for a ListView: one row per candidate, made only when a delegate asks, so a
// contact file of many thousand cards costs one list, not one object per card.
class ContactCandidateListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // A contacts hand-over (the store's incomingContactsImport) or null for none.
    Q_PROPERTY(QVariant contactsImport READ contactsImport WRITE setContactsImport NOTIFY contactsImportChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PhoneRole,
        RawPhoneRole,
        OrgRole,
        NicknameRole,
        AppleContactIdRole,
        DisplaySubtitleRole,
    };

    explicit ContactCandidateListModel(QObject* parent = nullptr);

    QVariant contactsImport() const;
    void setContactsImport(const QVariant& contactsImport);
    void setCandidates(const QList<AppleContactCandidate>& candidates);
    const QList<AppleContactCandidate>& candidates() const { return candidates_; }
    int count() const { return int(candidates_.size()); }
    // The candidate of a row as a value, for QML; null outside the list.
    Q_INVOKABLE QVariant get(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void contactsImportChanged();
    void countChanged();

private:
    std::optional<IncomingContactsImport> contactsImport_;
    QList<AppleContactCandidate> candidates_;
};

} // namespace quillet::app
