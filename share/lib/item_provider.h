#pragma once

#include "shared_type.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

namespace quillet::share {

// An input that went over the size limit; it is never read to its end.
struct TooLarge {
    bool operator==(const TooLarge&) const = default;
};

// Bytes of one type, or nothing.
using LoadedData = std::variant<std::monostate, QByteArray, TooLarge>;
// What a provider hands over for one type: bytes, text, a URL, or nothing.
using LoadedItem = std::variant<std::monostate, QByteArray, QString, QUrl, TooLarge>;

// One shared thing the helper was started with (a file, a text, standard input). Loading may
// block, so it runs on the reading thread, never on the UI thread; a provider is used by one
// thread at a time.
class ItemProvider {
public:
    virtual ~ItemProvider() = default;
    // The name the sender proposed, absent when none.
    virtual std::optional<QString> suggestedName() const = 0;
    virtual bool hasItemConformingTo(SharedType type) = 0;
    // The bytes of `type`; nothing when the provider has no such representation.
    virtual LoadedData loadDataRepresentation(SharedType type) = 0;
    virtual LoadedItem loadItem(SharedType type) = 0;
};

} // namespace quillet::share
