/*
 * Turns person records into rows of named fields and hands them to the base list model, which
 * replaces its old rows in one reset.
 */
#include "store/lists/person_list_model.h"

#include "store/conversions.h"

namespace quillet::app {

PersonListModel::PersonListModel(QObject* parent) : RecordListModel({"id", "name", "aliases", "note", "phone", "org", "appleContactId"}, parent) {}

void PersonListModel::setPeople(const std::vector<Person>& records) {
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(records.size()));
    for (const auto& record : records) rows << toVariantMap(record);
    resetRows(std::move(rows));
}

} // namespace quillet::app
