#pragma once

#include "store/app_store.h"
#include "store/lists/item_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <quillet/records.h>

namespace quillet::app {

// The drawer's state and rules: which row looks selected, the counts and the bell's dot, the goal
// rows and their menu header, the search mode with its recent list, and the hand-over. QML lays
// these out; it closes the drawer on closeRequested() and passes the three requests on to its
// presenter. The store's actions run before closeRequested(), so the home list has switched by
// the time the drawer is gone.
class DrawerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    // Set once, before start(): the drawer opens in search mode.
    Q_PROPERTY(bool startWithSearch READ startWithSearch WRITE setStartWithSearch NOTIFY startWithSearchChanged)

    // ---- Local state ----
    Q_PROPERTY(bool showSearch READ showSearch NOTIFY showSearchChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString recentKindFilter READ recentKindFilter WRITE setRecentKindFilter NOTIFY recentKindFilterChanged)
    Q_PROPERTY(bool showGoalSheet READ showGoalSheet WRITE setShowGoalSheet NOTIFY showGoalSheetChanged)
    // The goal handed to the editor as a map; null for a new goal.
    Q_PROPERTY(QVariant editingGoal READ editingGoalValue NOTIFY editingGoalChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY searchFocusedChanged)

    // ---- Rules ----
    // {label, icon, filter, rightText, selected} for All, Notes, Waiting, Done, Archive.
    Q_PROPERTY(QVariantList navRows READ navRows NOTIFY viewChanged)
    Q_PROPERTY(bool bellDot READ bellDot NOTIFY viewChanged)
    Q_PROPERTY(QString contactsCountText READ contactsCountText NOTIFY viewChanged)
    // {id, title, color, openTasksText, selected, menuHeader}, in the store's order.
    Q_PROPERTY(QVariantList goalRows READ goalRows NOTIFY viewChanged)
    Q_PROPERTY(int goalCount READ goalCount NOTIFY viewChanged)
    Q_PROPERTY(bool hasSearchQuery READ hasSearchQuery NOTIFY searchTextChanged)
    Q_PROPERTY(bool showClearButton READ showClearButton NOTIFY searchTextChanged)
    Q_PROPERTY(quillet::app::ItemListModel* filteredRecent READ filteredRecent CONSTANT)
    Q_PROPERTY(QString recentTitle READ recentTitle NOTIFY recentChanged)
    Q_PROPERTY(QString emptyRecentText READ emptyRecentText NOTIFY recentChanged)
    Q_PROPERTY(bool funnelActive READ funnelActive NOTIFY recentKindFilterChanged)

public:
    static constexpr int recentLimit = 14;
    static constexpr int searchLimit = 50;
    static constexpr int toggleFocusDelayMs = 100;
    static constexpr int startFocusDelayMs = 150;

    explicit DrawerViewModel(QObject* parent = nullptr);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    bool startWithSearch() const { return startWithSearch_; }
    void setStartWithSearch(bool start);

    bool showSearch() const { return showSearch_; }
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QString recentKindFilter() const { return recentKindFilter_; }
    void setRecentKindFilter(const QString& kind);
    bool showGoalSheet() const { return showGoalSheet_; }
    void setShowGoalSheet(bool show);
    const std::optional<Goal>& editingGoal() const { return editingGoal_; }
    QVariant editingGoalValue() const;
    bool searchFocused() const { return searchFocused_; }
    void setSearchFocused(bool focused);

    // A navigation row is selected only while no goal is open, the home list has no search (as
    // stored, blanks count) and the store's filter is the row's.
    bool isNavSelected(PillFilter filter) const;
    bool isGoalSelected(const QString& goalId) const;
    QVariantList navRows() const;
    bool bellDot() const;
    QString contactsCountText() const;
    QVariantList goalRows() const;
    int goalCount() const;
    // "Work · 0 open · 2 notes".
    static QString goalMenuHeader(const Goal& goal);
    bool hasSearchQuery() const;
    bool showClearButton() const { return !searchText_.isEmpty(); }
    ItemListModel* filteredRecent() { return &filteredRecent_; }
    QString recentTitle() const;
    QString emptyRecentText() const;
    bool funnelActive() const { return recentKindFilter_ != QLatin1String("all"); }

    // ---- Start-up and search mode ----
    // The drawer came on screen: in search mode the field takes the focus a moment later.
    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void cancelSearch();
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void cycleKind();
    // Hands the text as typed to the home list, clears the goal, reloads and closes.
    Q_INVOKABLE void submitSearch();
    // Escape: Cancel in search mode, else the close button.
    Q_INVOKABLE void escape();

    // ---- Actions that switch the home list, then close ----
    Q_INVOKABLE void chooseToday();
    Q_INVOKABLE void chooseFilter(const QString& filter);
    Q_INVOKABLE void chooseBell();
    Q_INVOKABLE void chooseGoal(const QString& goalId);
    Q_INVOKABLE void close();

    // ---- Hand-over to the presenter (the store is left alone) ----
    Q_INVOKABLE void chooseRecent(int row);
    Q_INVOKABLE void chooseContacts();
    Q_INVOKABLE void chooseSettings();

    // ---- Goals (the drawer stays open) ----
    Q_INVOKABLE void newGoal();
    Q_INVOKABLE void editGoal(const QString& goalId);
    Q_INVOKABLE void deleteGoal(const QString& goalId);

signals:
    void storeChanged();
    void startWithSearchChanged();
    void showSearchChanged();
    void searchTextChanged();
    void recentKindFilterChanged();
    void showGoalSheetChanged();
    void editingGoalChanged();
    void searchFocusedChanged();
    void viewChanged();
    void recentChanged();
    void closeRequested();
    // The recent item's map, as the item list gives it.
    void itemSelected(const QVariantMap& item);
    void peopleRequested();
    void settingsRequested();

private:
    void setShowSearch(bool show);
    void setEditingGoal(const std::optional<Goal>& goal);
    void focusLater(int delayMs);
    void refreshRecent();
    const Goal* findGoal(const QString& goalId) const;

    QPointer<AppStore> store_;
    bool startWithSearch_ = false;
    bool showSearch_ = false;
    QString searchText_;
    QString recentKindFilter_ = QStringLiteral("all");
    bool showGoalSheet_ = false;
    std::optional<Goal> editingGoal_;
    bool searchFocused_ = false;
    ItemListModel filteredRecent_;
};

} // namespace quillet::app
