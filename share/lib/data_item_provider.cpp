/*
 * Answers type questions about one piece of contact data and hands it out under the single type it
 * counts as. Without a declared type, the first question runs the source; its result is kept, so
 * the later load gives the same data.
 */
#include "data_item_provider.h"

namespace quillet::share {

DataItemProvider::DataItemProvider(Source source, std::optional<SharedType> declaredType,
                                   std::optional<QString> suggestedName)
    : source_(std::move(source)), declaredType_(declaredType), suggestedName_(std::move(suggestedName)) {}

const LoadedData& DataItemProvider::data() {
    // Standard input can be read once only.
    if (!data_) data_ = source_();
    return *data_;
}

SharedType DataItemProvider::contentType() {
    if (declaredType_) return *declaredType_;
    // A source that gave TooLarge or nothing counts as comma-separated text, so a load of that
    // type still passes the TooLarge on.
    const auto* bytes = std::get_if<QByteArray>(&data());
    const bool vCard = bytes && bytes->contains("BEGIN:VCARD");
    return vCard ? SharedType::vCard : SharedType::commaSeparatedText;
}

LoadedData DataItemProvider::loadDataRepresentation(SharedType type) {
    if (type != contentType()) return std::monostate{};
    return data();
}

LoadedItem DataItemProvider::loadItem(SharedType type) {
    if (type != contentType()) return std::monostate{};
    return std::visit([](const auto& value) -> LoadedItem { return value; }, data());
}

} // namespace quillet::share
