#pragma once

#include "store/lists/record_list_model.h"

#include <vector>
#include <quillet/records.h>

namespace quillet::app {

// People for QML; reset only when the store's list changed.
class PersonListModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the store")

public:
    explicit PersonListModel(QObject* parent = nullptr);
    void setPeople(const std::vector<Person>& records);
};

} // namespace quillet::app
