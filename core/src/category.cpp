/*
 * Equality and the hash both run over id, name, colorHex and keywords; hashing a field that
 * equality ignores would let equal categories hash differently.
 */
#include "quillet/category.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const Category& a, const Category& b) {
    return detail::sameText(a.id, b.id) && detail::sameText(a.name, b.name) &&
           detail::sameText(a.colorHex, b.colorHex) && detail::sameTexts(a.keywords, b.keywords);
}

} // namespace quillet

std::size_t std::hash<quillet::Category>::operator()(const quillet::Category& v) const {
    return quillet::detail::ValueHasher().text(v.id).text(v.name).text(v.colorHex).texts(v.keywords).result();
}
