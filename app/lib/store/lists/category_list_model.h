#pragma once

#include "store/lists/record_list_model.h"

#include <vector>
#include <quillet/records.h>

namespace quillet::app {

// Categories for QML; reset only when the store's list changed.
class CategoryListModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the store")

public:
    explicit CategoryListModel(QObject* parent = nullptr);
    void setCategories(const std::vector<Category>& records);
};

} // namespace quillet::app
