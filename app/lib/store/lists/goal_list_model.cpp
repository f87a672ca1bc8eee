/*
 * Converts the goal records to maps up front, each with its task and note counts, and passes them
 * on together, so one changed goal means converting the list again.
 */
#include "store/lists/goal_list_model.h"

#include "store/conversions.h"

namespace quillet::app {

GoalListModel::GoalListModel(QObject* parent) : RecordListModel({"id", "title", "descriptionMd", "paletteIdx", "colorHex", "keywords", "status", "sortOrder", "openTasks", "waitingTasks", "doneTasks", "noteCount"}, parent) {}

void GoalListModel::setGoals(const std::vector<Goal>& records) {
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(records.size()));
    for (const auto& record : records) rows << toVariantMap(record);
    resetRows(std::move(rows));
}

} // namespace quillet::app
