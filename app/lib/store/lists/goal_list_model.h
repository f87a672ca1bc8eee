#pragma once

#include "store/lists/record_list_model.h"

#include <vector>
#include <quillet/records.h>

namespace quillet::app {

// Goals for QML; reset only when the store's list changed.
class GoalListModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the store")

public:
    explicit GoalListModel(QObject* parent = nullptr);
    void setGoals(const std::vector<Goal>& records);
};

} // namespace quillet::app
