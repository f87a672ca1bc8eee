#pragma once

#include "platform/apple_contact_candidate.h"
#include "store/app_store.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace quillet::app {

// The rows and rules of both contact import sheets: the candidates matching the search, which of
// them look already saved, the selection (kept across searches) and the one import at a time.
// The sheet's QML dismisses itself on dismissRequested(), which follows an import that stored
// every selected contact; after one that storage refused in part the sheet stays as it was.
class ContactImportModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(Source source READ source WRITE setSource NOTIFY sourceChanged)
    // A list of AppleContactCandidate values (or maps with their fields); setting one starts afresh.
    Q_PROPERTY(QVariant candidates READ candidatesValue WRITE setCandidatesValue NOTIFY candidatesChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int candidateCount READ candidateCount NOTIFY candidatesChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY rowsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allFilteredSelected READ allFilteredSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool accessDenied READ accessDenied NOTIFY loadingChanged)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY candidatesChanged)
    Q_PROPERTY(QString searchPrompt READ searchPrompt NOTIFY candidatesChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY sourceChanged)
    // A file's sheet shows a search with a count row from two candidates on, else a ready line;
    // the address book's always shows the search and never the count row.
    Q_PROPERTY(bool showsSearch READ showsSearch NOTIFY candidatesChanged)
    Q_PROPERTY(bool showsCountRow READ showsCountRow NOTIFY candidatesChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY selectionChanged)
    Q_PROPERTY(QString selectAllTitle READ selectAllTitle NOTIFY selectionChanged)
    Q_PROPERTY(QString importButtonText READ importButtonText NOTIFY selectionChanged)

public:
    // Where the candidates come from decides the "Saved" rule and a few texts.
    enum Source { ContactsFile, AddressBook };
    Q_ENUM(Source)

    enum Role { IdRole = Qt::UserRole + 1, NameRole, SubtitleRole, SelectedRole, SavedRole };

    explicit ContactImportModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    Source source() const { return source_; }
    void setSource(Source source);
    const QList<AppleContactCandidate>& candidates() const { return candidates_; }
    void setCandidates(const QList<AppleContactCandidate>& candidates);
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);

    int candidateCount() const { return int(candidates_.size()); }
    int filteredCount() const { return int(filtered_.size()); }
    int selectedCount() const { return int(selectedIds_.size()); }
    const QSet<QString>& selectedIds() const { return selectedIds_; }
    bool allFilteredSelected() const;
    bool isImporting() const { return isImporting_; }
    bool isLoading() const { return isLoading_; }
    bool accessDenied() const { return accessDenied_; }
    bool isSelected(const QString& id) const { return selectedIds_.contains(id); }
    // Whether the candidate looks stored already, by this sheet's rule.
    bool isAlreadySaved(const AppleContactCandidate& candidate) const;
    // The candidate shown at `row`.
    const AppleContactCandidate& candidateAt(int row) const { return candidates_[filtered_[std::size_t(row)]]; }

    QString navigationTitle() const;
    QString searchPrompt() const;
    QString emptyText() const;
    bool showsSearch() const;
    bool showsCountRow() const;
    QString countText() const;
    QString selectAllTitle() const;
    QString importButtonText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Selects the only candidate when asked to, once per sheet.
    Q_INVOKABLE void preselect(bool preselectSingle);
    Q_INVOKABLE void toggle(const QString& id);
    // Selects every shown row, or clears them when all are selected; hidden ones keep their state.
    Q_INVOKABLE void toggleAllFiltered();
    // Hands every selected candidate to the store, in candidate order; the sheet is dismissed once
    // the store has stored them all (after its sync). A second call meanwhile does nothing.
    Q_INVOKABLE void importSelected();
    // Asks for the address book (once, while undecided) and lists its contacts with a phone.
    Q_INVOKABLE void loadAddressBook();

signals:
    void storeChanged();
    void sourceChanged();
    void candidatesChanged();
    void searchTextChanged();
    void rowsChanged();
    void selectionChanged();
    void isImportingChanged();
    void loadingChanged();
    void dismissRequested();

private:
    QVariant candidatesValue() const;
    void setCandidatesValue(const QVariant& value);
    void refilter();
    // Reads the stored people's phones, address-book ids and names, then marks the candidates.
    void indexPeople();
    void refreshSaved();
    // refreshSaved() for rows already shown.
    void remark();
    void setLoading(bool loading, bool denied);

    QPointer<AppStore> store_;
    QMetaObject::Connection peopleConnection_;
    // A candidate list model handed in: its rows are re-read when it is reset.
    QMetaObject::Connection candidateSourceConnection_;
    Source source_ = ContactsFile;
    QList<AppleContactCandidate> candidates_;
    // Per candidate: the lower-cased text the search looks in, and the "Saved" mark.
    std::vector<QString> haystacks_;
    std::vector<bool> saved_;
    // Of the stored people: phones, address-book ids, and lower-cased name -> whether some person
    // of that name has no phone.
    QSet<QString> storedPhones_;
    QSet<QString> storedAppleIds_;
    QHash<QString, bool> storedNames_;
    QHash<QString, int> indexOfId_;
    // Candidate indexes shown, in order; the row of each candidate or -1.
    std::vector<int> filtered_;
    std::vector<int> rowOf_;
    QSet<QString> selectedIds_;
    QString searchText_;
    bool didInitSelection_ = false;
    bool isImporting_ = false;
    bool isLoading_ = false;
    bool accessDenied_ = false;
};

} // namespace quillet::app
