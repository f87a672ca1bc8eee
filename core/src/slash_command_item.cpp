/*
 * Compares and hashes items over the same five fields; a field added to the hash but not to the
 * comparison would let two equal items hash differently and get lost in unordered containers.
 */
#include "quillet/slash_command_item.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const SlashCommandItem& a, const SlashCommandItem& b) {
    using detail::sameText;
    return sameText(a.id, b.id) && sameText(a.label, b.label) && sameText(a.description, b.description) &&
           sameText(a.colorHex, b.colorHex) && a.isMetaTag == b.isMetaTag;
}

} // namespace quillet

std::size_t std::hash<quillet::SlashCommandItem>::operator()(const quillet::SlashCommandItem& item) const {
    return quillet::detail::ValueHasher()
        .text(item.id)
        .text(item.label)
        .text(item.description)
        .text(item.colorHex)
        .value(item.isMetaTag)
        .result();
}
