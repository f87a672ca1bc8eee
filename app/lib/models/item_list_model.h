#pragma once

#include "models/record_list_model.h"

#include <vector>
#include <quillet/records.h>

namespace quillet::app {

// Items for QML; reset only when the store's list changed.
class ItemListModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the store")

public:
    explicit ItemListModel(QObject* parent = nullptr);
    void setItems(const std::vector<Item>& records);
};

} // namespace quillet::app
