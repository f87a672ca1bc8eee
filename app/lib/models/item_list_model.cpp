#include "models/item_list_model.h"

#include "store/conversions.h"

namespace quillet::app {

ItemListModel::ItemListModel(QObject* parent) : RecordListModel({"id", "kind", "title", "rawText", "bodyMd", "status", "priority", "targetDate", "targetTime", "categoryId", "categoryName", "isPinned", "completedAt", "createdAt", "updatedAt", "goals", "people", "subtasks", "attachments", "locations", "links", "subtasksDone", "subtasksTotal"}, parent) {}

void ItemListModel::setItems(const std::vector<Item>& records) {
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(records.size()));
    for (const auto& record : records) rows << toVariantMap(record);
    resetRows(std::move(rows));
}

} // namespace quillet::app
