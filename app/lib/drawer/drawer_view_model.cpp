/*
 * Keeps the drawer's own state and derives its rows, counts and titles from the store on demand.
 * Store signals are funnelled into viewChanged(), while changes to the search text, kind or mode
 * go through refreshRecent(), which refills the recent list and then emits recentChanged().
 * Choices act on the store first and emit closeRequested() afterwards. The store is held weakly
 * and may be absent, so methods check it before use.
 */
#include "drawer/drawer_view_model.h"

#include "store/assign.h"
#include "store/conversions.h"
#include "theme/color_from_hex.h"

#include <array>
#include <quillet/text.h>

namespace quillet::app {

// The store keeps at most this many rows of each kind of the all-items list for its readers.
static_assert(AppStore::recentItemsHead >= DrawerViewModel::searchLimit &&
              AppStore::recentItemsHead >= DrawerViewModel::recentLimit);

namespace {

// Views the string's own UTF-16 data without copying, so the view must not outlive the text.
bool isBlank(const QString& text) {
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    return text::trimmedView(view).empty();
}

struct NavRow {
    const char* label;
    const char* icon;
    PillFilter filter;
};

// No row for today (the Today button serves it) and none for tasks.
constexpr std::array<NavRow, 5> navTable{{
    {"All", "grid_4", PillFilter::all},
    {"Notes", "note", PillFilter::note},
    {"Waiting", "clock", PillFilter::waiting},
    {"Done", "check", PillFilter::done},
    {"Archive", "more_dots", PillFilter::archived},
}};

// The order cycleKind() steps through; the texts are also the values that recentKindFilter takes.
const std::array<QString, 3> kindCycle{QStringLiteral("all"), QStringLiteral("task"), QStringLiteral("note")};

// Zero gives an empty text, so a row shows no number rather than "0".
QString countOrNothing(int count) { return count > 0 ? QString::number(count) : QString(); }

} // namespace

DrawerViewModel::DrawerViewModel(QObject* parent) : QObject(parent) {}

void DrawerViewModel::setStore(AppStore* store) {
    if (store_ == store) return;
    // Without this the former store would go on triggering updates here.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) {
        // All of these share one signal, so each change makes QML read the rows and counts again.
        for (auto signal : {&AppStore::goalsChanged, &AppStore::peopleChanged, &AppStore::waitingCountChanged,
                            &AppStore::doneCountChanged, &AppStore::carryoverCountChanged,
                            &AppStore::activeFilterChanged, &AppStore::activeGoalIdChanged,
                            &AppStore::searchQueryChanged})
            connect(store_, signal, this, &DrawerViewModel::viewChanged);
        // A reload may bring matches the lists do not show, so the search runs again after each.
        connect(store_, &AppStore::reloaded, this, &DrawerViewModel::refreshRecent);
        // The list needs the new store's clock before refreshRecent() below fills it.
        filteredRecent_.setRowContext({std::nullopt, store_->services().clock});
    }
    emit storeChanged();
    emit viewChanged();
    refreshRecent();
}

void DrawerViewModel::setStartWithSearch(bool start) {
    if (start == startWithSearch_) return;
    startWithSearch_ = start;
    emit startWithSearchChanged();
    // The drawer's search mode starts as asked.
    setShowSearch(start);
}

// ---- Local state ---------------------------------------------------------------------------------

void DrawerViewModel::setShowSearch(bool show) {
    if (show == showSearch_) return;
    showSearch_ = show;
    emit showSearchChanged();
    // The mode sets the row limit, so the list is fetched again even though the text is the same.
    refreshRecent();
}

void DrawerViewModel::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    emit searchTextChanged();
    refreshRecent();
}

void DrawerViewModel::setRecentKindFilter(const QString& kind) {
    if (kind == recentKindFilter_) return;
    recentKindFilter_ = kind;
    emit recentKindFilterChanged();
    refreshRecent();
}

void DrawerViewModel::setShowGoalSheet(bool show) {
    assign(this, showGoalSheet_, show, &DrawerViewModel::showGoalSheetChanged);
}

void DrawerViewModel::setEditingGoal(const std::optional<Goal>& goal) {
    assign(this, editingGoal_, goal, &DrawerViewModel::editingGoalChanged);
}

QVariant DrawerViewModel::editingGoalValue() const {
    // A null pointer value reaches QML as null, which it can tell from a goal's map.
    return editingGoal_ ? QVariant(toVariantMap(*editingGoal_)) : QVariant::fromValue(nullptr);
}

void DrawerViewModel::setSearchFocused(bool focused) {
    assign(this, searchFocused_, focused, &DrawerViewModel::searchFocusedChanged);
}

// ---- Rules ---------------------------------------------------------------------------------------

bool DrawerViewModel::isNavSelected(PillFilter filter) const {
    return store_ && !store_->activeGoalId() && store_->listState().searchQuery.empty() &&
           store_->activeFilter() == filter;
}

bool DrawerViewModel::isGoalSelected(const QString& goalId) const {
    // With no goal open the stored id is unset and equals no text, so no goal row is selected.
    return store_ && store_->activeGoalId() == toStd(goalId);
}

QVariantList DrawerViewModel::navRows() const {
    QVariantList rows;
    for (const NavRow& row : navTable) {
        QString rightText;
        if (store_ && row.filter == PillFilter::waiting) rightText = countOrNothing(store_->waitingCount());
        if (store_ && row.filter == PillFilter::done) rightText = countOrNothing(store_->doneCount());
        // The filter travels as text and comes back through chooseFilter(), which parses it again.
        rows << QVariantMap{{QStringLiteral("label"), QString::fromLatin1(row.label)},
                            {QStringLiteral("icon"), QString::fromLatin1(row.icon)},
                            {QStringLiteral("filter"), enumText(row.filter)},
                            {QStringLiteral("rightText"), rightText},
                            {QStringLiteral("selected"), isNavSelected(row.filter)}};
    }
    return rows;
}

bool DrawerViewModel::bellDot() const {
    // Either waiting or carried-over items are enough to light the dot.
    return store_ && store_->waitingCount() + store_->carryoverCount() > 0;
}

QString DrawerViewModel::contactsCountText() const {
    return store_ ? countOrNothing(int(store_->people().size())) : QString();
}

QString DrawerViewModel::goalMenuHeader(const Goal& goal) {
    return qs(goal.title) + QStringLiteral(" · ") + QString::number(goal.openTasks) + QStringLiteral(" open · ") +
           QString::number(goal.noteCount) + QStringLiteral(" notes");
}

QVariantList DrawerViewModel::goalRows() const {
    QVariantList rows;
    if (!store_) return rows;
    for (const Goal& goal : store_->goals()) {
        const QString id = qs(goal.id);
        rows << QVariantMap{{QStringLiteral("id"), id},
                            {QStringLiteral("title"), qs(goal.title)},
                            {QStringLiteral("color"), colorFromHex(qs(goal.colorHex))},
                            {QStringLiteral("openTasksText"), goal.openTasks >= 1 ? QString::number(goal.openTasks)
                                                                                   : QString()},
                            {QStringLiteral("selected"), isGoalSelected(id)},
                            {QStringLiteral("menuHeader"), goalMenuHeader(goal)}};
    }
    return rows;
}

int DrawerViewModel::goalCount() const { return store_ ? int(store_->goals().size()) : 0; }

bool DrawerViewModel::hasSearchQuery() const { return !isBlank(searchText_); }

QString DrawerViewModel::recentTitle() const {
    // Counts the rows held by the list, which was filled under a limit, so it is not a total of
    // all matches. Text made only of blanks keeps the ordinary titles.
    if (hasSearchQuery()) return QStringLiteral("Results (%1)").arg(filteredRecent_.count());
    if (recentKindFilter_ == QLatin1String("task")) return QStringLiteral("All · Tasks");
    if (recentKindFilter_ == QLatin1String("note")) return QStringLiteral("All · Notes");
    return QStringLiteral("All");
}

QString DrawerViewModel::emptyRecentText() const {
    return hasSearchQuery() ? QStringLiteral("No results.") : QStringLiteral("No items yet.");
}

void DrawerViewModel::refreshRecent() {
    std::vector<Item> items;
    if (store_) {
        // Asks for up to 50 rows in search mode and 14 otherwise.
        const std::size_t limit = std::size_t(showSearch_ ? searchLimit : recentLimit);
        items = store_->searchRecent(searchText_, recentKindFilter_, limit);
    }
    filteredRecent_.setItems(items);
    // Must follow setItems(), since recentTitle() reads the list's count. It is also emitted
    // without a store, after the list has been emptied.
    emit recentChanged();
}

// ---- Start-up and search mode --------------------------------------------------------------------

void DrawerViewModel::focusLater(int delayMs) {
    if (!store_) return;
    // Sets the focus when it runs, whatever happened meanwhile; a drawer already gone is skipped.
    QPointer<DrawerViewModel> self(this);
    store_->services().scheduler->schedule(delayMs, [self] {
        if (self) self->setSearchFocused(true);
    });
}

void DrawerViewModel::start() {
    if (!startWithSearch_) return;
    // Does nothing when setStartWithSearch() has already switched the mode on; the focus is still
    // requested.
    setShowSearch(true);
    focusLater(startFocusDelayMs);
}

// Opening asks for the focus after a delay, while closing drops the focus at once and clears the
// text, so the next search starts empty.
void DrawerViewModel::toggleSearch() {
    setShowSearch(!showSearch_);
    if (showSearch_) {
        focusLater(toggleFocusDelayMs);
    } else {
        setSearchFocused(false);
        setSearchText(QString());
    }
}

void DrawerViewModel::cancelSearch() {
    // Each setter returns early when its value is unchanged, so cancelling twice does no harm.
    setSearchFocused(false);
    setSearchText(QString());
    setShowSearch(false);
}

void DrawerViewModel::clearSearch() { setSearchText(QString()); }

void DrawerViewModel::cycleKind() {
    // A value outside the cycle counts as its first.
    std::size_t next = 1;
    for (std::size_t i = 0; i < kindCycle.size(); ++i)
        if (kindCycle[i] == recentKindFilter_) next = (i + 1) % kindCycle.size();
    setRecentKindFilter(kindCycle[next]);
}

void DrawerViewModel::submitSearch() {
    if (store_) {
        store_->setSearchQuery(searchText_);
        store_->setActiveGoalId(std::nullopt);
        // The reload comes after both settings, so it runs with the new text and without a goal.
        store_->reloadAll();
    }
    emit closeRequested();
}

void DrawerViewModel::escape() {
    if (showSearch_)
        cancelSearch();
    else
        close();
}

// ---- Actions that switch the home list -----------------------------------------------------------

void DrawerViewModel::chooseToday() {
    if (store_) store_->selectFilter(PillFilter::today);
    emit closeRequested();
}

void DrawerViewModel::chooseFilter(const QString& filter) {
    const auto value = enumFromText<PillFilter>(filter);
    // An unknown filter text is ignored altogether, and the drawer stays open.
    if (!value) return;
    if (store_) store_->selectFilter(*value);
    emit closeRequested();
}

void DrawerViewModel::chooseBell() {
    if (store_) store_->selectFilter(PillFilter::waiting);
    emit closeRequested();
}

void DrawerViewModel::chooseGoal(const QString& goalId) {
    if (store_) store_->selectGoal(goalId);
    emit closeRequested();
}

void DrawerViewModel::close() { emit closeRequested(); }

// ---- Hand-over -----------------------------------------------------------------------------------

void DrawerViewModel::chooseRecent(int row) {
    const QVariantMap item = filteredRecent_.get(row);
    // An empty map means there is no item to hand over, so nothing is announced.
    if (!item.isEmpty()) emit itemSelected(item);
}

void DrawerViewModel::chooseContacts() { emit peopleRequested(); }

void DrawerViewModel::chooseSettings() { emit settingsRequested(); }

// ---- Goals ---------------------------------------------------------------------------------------

const Goal* DrawerViewModel::findGoal(const QString& goalId) const {
    // The result points into the store's goals and must not be kept once they may change; null
    // means no store or no such goal.
    if (!store_) return nullptr;
    const std::string id = toStd(goalId);
    for (const Goal& goal : store_->goals())
        if (goal.id == id) return &goal;
    return nullptr;
}

void DrawerViewModel::newGoal() {
    // An earlier "Edit Goal" must not leak into a new one.
    setEditingGoal(std::nullopt);
    // The sheet is shown only after the goal is set, so it finds the right value when it opens.
    setShowGoalSheet(true);
}

void DrawerViewModel::editGoal(const QString& goalId) {
    const Goal* goal = findGoal(goalId);
    // A goal that has disappeared since the row was drawn leaves the sheet closed.
    if (!goal) return;
    setEditingGoal(*goal);
    setShowGoalSheet(true);
}

void DrawerViewModel::deleteGoal(const QString& goalId) {
    // Passes a copy, because deleting may change the very list the pointer leads into.
    if (const Goal* goal = findGoal(goalId)) store_->deleteGoal(Goal(*goal));
}

} // namespace quillet::app
