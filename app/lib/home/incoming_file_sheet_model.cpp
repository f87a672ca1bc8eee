/*
 * Drives a sheet that gives a received file a home, either on a listed item or on a newly created
 * one. Setting a file resets the mode, title, kind and search, while store changes and search
 * edits both lead to one refresh that rebuilds the found items and the rows shown for them.
 * Picking a row looks its id up among those found items. Both ways of saving end in a shared last
 * step, which closes the sheet and hands the item on only if the store returned one.
 */
#include "home/incoming_file_sheet_model.h"

#include "store/conversions.h"
#include "theme/theme.h"

#include <QFileInfo>
#include <QLocale>
#include <quillet/ids.h>

namespace quillet::app {

// The store keeps at most this many rows of each kind of the all-items list for its readers.
static_assert(AppStore::recentItemsHead >= IncomingFileSheetModel::maxResults);

IncomingFileSheetModel::IncomingFileSheetModel(QObject* parent) : QObject(parent) {}

// The old store is disconnected first, so its changes no longer refresh this list. The closing
// refresh replaces rows read from it; a null store empties them.
void IncomingFileSheetModel::setStore(AppStore* store) {
    if (store == store_) return;
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    // The list follows the store, as the sheet redraws with it.
    if (store) connect(store, &AppStore::itemsChanged, this, &IncomingFileSheetModel::refreshResults);
    if (store) connect(store, &AppStore::recentItemsChanged, this, &IncomingFileSheetModel::refreshResults);
    emit storeChanged();
    refreshResults();
}

void IncomingFileSheetModel::setIncoming(const IncomingSharedFile& file) {
    incoming_ = file;
    emit incomingChanged();
    setMode(0);
    setNewTitle(initialTitle(file.fileName));
    setNewKind(QStringLiteral("task"));
    setSearchText(QString());
}

QVariant IncomingFileSheetModel::incomingValue() const { return QVariant::fromValue(incoming_); }

// A value that holds no incoming file becomes an empty one, which still resets the sheet's input.
void IncomingFileSheetModel::setIncomingValue(const QVariant& value) {
    setIncoming(value.canConvert<IncomingSharedFile>() ? value.value<IncomingSharedFile>() : IncomingSharedFile{});
}

QString IncomingFileSheetModel::sizeText() const {
    return QStringLiteral("Incoming file · ") + formattedSize(incoming_.data.size());
}

void IncomingFileSheetModel::setMode(int mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit modeChanged();
}

void IncomingFileSheetModel::setNewTitle(const QString& title) {
    if (title == newTitle_) return;
    newTitle_ = title;
    emit newTitleChanged();
}

QString IncomingFileSheetModel::newKind() const { return enumText(newKind_); }

// Text that names no item kind is ignored, so the last valid kind stays.
void IncomingFileSheetModel::setNewKind(const QString& kind) {
    const auto value = enumFromText<ItemKind>(kind);
    if (!value || *value == newKind_) return;
    newKind_ = *value;
    emit newKindChanged();
}

void IncomingFileSheetModel::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    emit searchTextChanged();
    refreshResults();
}

// "report.final.pdf" gives "report.final"; ".env" has nothing before its last dot, so it stays
// ".env".
QString IncomingFileSheetModel::initialTitle(const QString& fileName) {
    const QString base = QFileInfo(fileName).completeBaseName();
    return base.isEmpty() ? fileName : base;
}

// One byte is handled apart for its singular. The C locale keeps the decimal point the same on
// every system: 12345 bytes gives "12.3 kB".
QString IncomingFileSheetModel::formattedSize(qint64 bytes) {
    if (bytes == 1) return QStringLiteral("1 byte");
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

void IncomingFileSheetModel::refreshResults() {
    found_ = store_ ? store_->searchRecent(searchText_, QStringLiteral("all"), std::size_t(maxResults))
                    : std::vector<Item>{};
    const auto zone = store_ ? store_->services().clock.timeZone() : nullptr;
    QVariantList rows;
    for (const Item& item : found_) {
        const bool task = item.kind == ItemKind::task;
        // Without a time zone the day is the first ten characters of the creation time.
        const std::string day = zone ? item.effectiveDateISO(*zone) : item.createdAt.substr(0, 10);
        rows << QVariantMap{{QStringLiteral("id"), qs(item.id)},
                            {QStringLiteral("kind"), enumText(item.kind)},
                            {QStringLiteral("title"), qs(item.title)},
                            {QStringLiteral("dateLabel"), qs(QuilletIDs::formatENDate(day))},
                            {QStringLiteral("icon"), task ? QStringLiteral("task") : QStringLiteral("note")},
                            {QStringLiteral("iconColor"),
                             task ? themePalette().qlInkPrimary : themePalette().qlDoffMauve}};
    }
    // Equal rows emit nothing, yet found_ has already been replaced, so attach() works on the
    // newest items.
    if (rows == results_) return;
    results_ = rows;
    emit resultsChanged();
}

// An id that is not among the found items does nothing: no signal is emitted and the sheet stays
// open.
void IncomingFileSheetModel::attach(const QString& itemId) {
    if (!store_) return;
    const std::string id = itemId.toStdString();
    for (const Item& item : found_) {
        if (item.id != id) continue;
        const Item target = item; // the store's reload may replace the list
        finish(store_->attachIncomingFile(incoming_, target));
        // The loop must end here, since a refresh during the call would invalidate its iterator
        // into found_.
        return;
    }
}

void IncomingFileSheetModel::saveAndOpen() {
    if (!store_) return;
    finish(store_->createItemWithIncomingFile(incoming_, newTitle_, newKind_));
}

// The sheet is dismissed even when there is no store to clear.
void IncomingFileSheetModel::cancel() {
    if (store_) store_->clearIncomingSharedFile();
    emit dismissRequested();
}

void IncomingFileSheetModel::finish(const std::optional<Item>& item) {
    if (!item) {
        // The store toasted the failure; the sheet stays with the file and what was typed, and an
        // item deleted meanwhile leaves the list.
        refreshResults();
        return;
    }
    // Dismissal goes out before done(), so directly connected receivers see the sheet's close
    // request before the item.
    emit dismissRequested();
    emit done(QVariant(toVariantMap(*item)));
}

} // namespace quillet::app
