#pragma once

#include "item_provider.h"

namespace quillet::share {

// A file named on the command line: it offers only its file: URL, so the file's extension
// decides what it is.
class FileItemProvider : public ItemProvider {
public:
    explicit FileItemProvider(QUrl url) : url_(std::move(url)) {}

    std::optional<QString> suggestedName() const override;
    bool hasItemConformingTo(SharedType type) override { return type == SharedType::fileURL; }
    LoadedData loadDataRepresentation(SharedType) override { return std::monostate{}; }
    LoadedItem loadItem(SharedType type) override;

    const QUrl& url() const { return url_; }

private:
    QUrl url_;
};

} // namespace quillet::share
