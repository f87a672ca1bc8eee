/*
 * Turns category records into maps, one row each in the order given, and hands the whole set to
 * the base model in one call.
 */
#include "store/lists/category_list_model.h"

#include "store/conversions.h"

namespace quillet::app {

CategoryListModel::CategoryListModel(QObject* parent) : RecordListModel({"id", "name", "colorHex", "keywords"}, parent) {}

void CategoryListModel::setCategories(const std::vector<Category>& records) {
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(records.size()));
    for (const auto& record : records) rows << toVariantMap(record);
    resetRows(std::move(rows));
}

} // namespace quillet::app
