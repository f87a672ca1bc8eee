#pragma once

#include "item_provider.h"

#include <functional>

namespace quillet::share {

// Contact data given as text or on standard input. It offers the declared type, else vCard when
// the data holds "BEGIN:VCARD", else comma-separated text; without a declared type the data is
// read to tell, on the first question.
class DataItemProvider : public ItemProvider {
public:
    using Source = std::function<LoadedData()>;

    DataItemProvider(Source source, std::optional<SharedType> declaredType, std::optional<QString> suggestedName);

    std::optional<QString> suggestedName() const override { return suggestedName_; }
    bool hasItemConformingTo(SharedType type) override { return type == contentType(); }
    LoadedData loadDataRepresentation(SharedType type) override;
    LoadedItem loadItem(SharedType type) override;

private:
    const LoadedData& data();
    SharedType contentType();

    Source source_;
    std::optional<LoadedData> data_;
    std::optional<SharedType> declaredType_;
    std::optional<QString> suggestedName_;
};

} // namespace quillet::share
