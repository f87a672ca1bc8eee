/*
 * Holds one contacts hand-over and lists its candidates as rows. Setting the hand-over passes its
 * list to setCandidates, which resets the model when the list differs; calling setCandidates
 * directly leaves the stored hand-over as it was.
 */
#include "people/contact_candidate_list_model.h"


namespace quillet::app {

ContactCandidateListModel::ContactCandidateListModel(QObject* parent) : QAbstractListModel(parent) {}

QVariant ContactCandidateListModel::contactsImport() const {
    return contactsImport_ ? QVariant::fromValue(*contactsImport_) : QVariant();
}

// A value of another type, null included, counts as no import and empties the list. The candidates
// are replaced before contactsImportChanged, so its listeners find rows and property in agreement.
void ContactCandidateListModel::setContactsImport(const QVariant& contactsImport) {
    std::optional<IncomingContactsImport> next;
    if (contactsImport.metaType() == QMetaType::fromType<IncomingContactsImport>())
        next = contactsImport.value<IncomingContactsImport>();
    // Two empty optionals compare equal, so clearing twice emits nothing.
    if (next == contactsImport_) return;
    contactsImport_ = std::move(next);
    setCandidates(contactsImport_ ? contactsImport_->candidates : QList<AppleContactCandidate>());
    emit contactsImportChanged();
}

void ContactCandidateListModel::setCandidates(const QList<AppleContactCandidate>& candidates) {
    // An equal list causes no reset, so views keep their delegates and position, and listeners to
    // modelReset aren't made to read the list again.
    if (candidates == candidates_) return;
    const bool countChanges = candidates.size() != candidates_.size();
    beginResetModel();
    candidates_ = candidates;
    endResetModel();
    if (countChanges) emit countChanged();
}

// Bounds are tested here because QList::at requires a valid index.
QVariant ContactCandidateListModel::get(int row) const {
    if (row < 0 || row >= candidates_.size()) return {};
    return QVariant::fromValue(candidates_.at(row));
}

int ContactCandidateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(candidates_.size());
}

QVariant ContactCandidateListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const AppleContactCandidate& c = candidates_.at(index.row());
    switch (role) {
    case IdRole: return c.id;
    // The name also answers the default display role, so a plain view without role names can show
    // the row.
    case Qt::DisplayRole:
    case NameRole: return c.name;
    case PhoneRole: return c.phone;
    case RawPhoneRole: return c.rawPhone;
    case OrgRole: return c.org;
    case NicknameRole: return c.nickname;
    case AppleContactIdRole: return c.appleContactId;
    case DisplaySubtitleRole: return c.displaySubtitle();
    default: return {};
    }
}

QHash<int, QByteArray> ContactCandidateListModel::roleNames() const {
    return {{IdRole, "id"},
            {NameRole, "name"},
            {PhoneRole, "phone"},
            {RawPhoneRole, "rawPhone"},
            {OrgRole, "org"},
            {NicknameRole, "nickname"},
            {AppleContactIdRole, "appleContactId"},
            {DisplaySubtitleRole, "displaySubtitle"}};
}

} // namespace quillet::app
