/*
 * Offers a file as nothing but its URL and takes the suggested name from the end of that URL.
 */
#include "file_item_provider.h"

namespace quillet::share {

std::optional<QString> FileItemProvider::suggestedName() const {
    const QString name = url_.fileName();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

LoadedItem FileItemProvider::loadItem(SharedType type) {
    if (type != SharedType::fileURL) return std::monostate{};
    return url_;
}

} // namespace quillet::share
