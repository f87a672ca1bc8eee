/*
 * Turns the hand-over text into decoded payloads in two stages. A streaming handler tracks nesting
 * depth and the latest key, keeps the date and the payload texts, and ends the parse by returning
 * false from a callback. Only after the whole text has parsed are the date checked against the
 * limits and the payloads decoded, so a stale hand-over costs no decoding. One failure at either
 * stage rejects the hand-over as a whole.
 */
#include "platform/handover_json.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <quillet/ids.h>
#include <string>
#include <utility>
#include <vector>

namespace quillet::app {

namespace {

using Json = nlohmann::json;

// Collects the date and the items; returning false stops the parse.
class HandoverSax {
public:
    explicit HandoverSax(int maxNamesAndValues) : left_(maxNamesAndValues) {}

    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
    bool binary(Json::binary_t&) { return scalar(); }
    bool string(Json::string_t& value) {
        if (!counted()) return false;
        if (inItems()) {
            items.emplace_back(std::move(key_), std::move(value));
        } else if (atRoot() && key_ == "writtenAt") {
            writtenAt = std::move(value);
        }
        return true;
    }
    bool key(Json::string_t& name) {
        if (!counted()) return false;
        key_ = std::move(name);
        return true;
    }
    bool start_object(std::size_t) {
        if (!counted()) return false;
        if (depth_ == 0) {
            // The root object counts as depth 1, so a key or value directly in it is seen at depth
            // 1. For {"items": {"text/csv": "YQ=="}} the inner object sets itemsDepth_ to 2, and
            // the payload string arrives at depth 2.
            depth_ = 1;
            return true;
        }
        // A payload must be text.
        if (inItems()) return false;
        if (atRoot() && key_ == "items") {
            itemsSeen = true;
            itemsDepth_ = depth_ + 1;
        }
        ++depth_;
        return true;
    }
    bool end_object() {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) {
        if (!counted() || depth_ == 0 || inItems()) return false;
        if (atRoot() && key_ == "items") return false;
        // Arrays deepen the nesting like objects do, so the string in {"writtenAt": ["x"]} arrives
        // at depth 2 and is not taken for the date.
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    std::optional<std::string> writtenAt;
    bool itemsSeen = false;
    std::vector<std::pair<std::string, std::string>> items;

private:
    bool scalar() { return counted() && depth_ > 0 && !inItems() && !(atRoot() && key_ == "items"); }
    // Names, scalars and opening brackets each use one unit; closing brackets use none. The
    // smallest accepted text needs 5: the root, two names, the date and the items object. Each
    // payload adds 2.
    bool counted() { return left_-- > 0; }
    bool atRoot() const { return depth_ == 1; }
    bool inItems() const { return itemsDepth_ > 0 && depth_ == itemsDepth_; }

    int left_;
    int depth_ = 0;
    int itemsDepth_ = 0;
    std::string key_;
};

} // namespace

std::optional<Handover> HandoverJson::parse(const QByteArray& bytes, Instant now, const Limits& limits) {
    HandoverSax sax(limits.maxNamesAndValues);
    if (!Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &sax)) return std::nullopt;
    if (!sax.writtenAt || !sax.itemsSeen) return std::nullopt;
    const auto written = QuilletIDs::parseISOTimestamp(*sax.writtenAt);
    if (!written) return std::nullopt;
    // A date ahead of now gives a negative age and passes this test, hence the separate one below.
    // An age exactly at the limit is still accepted.
    if (now - *written > limits.maxAgeSeconds) return std::nullopt;
    if (*written - now > limits.maxAheadSeconds) return std::nullopt;
    Handover handover;
    for (auto& [type, base64] : sax.items) {
        // Without the abort flag Qt skips characters that are not base64 and returns the rest as
        // if it were the payload.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        handover.items.insert(QString::fromStdString(type), *decoded);
        // Releases each encoded text once decoded, so the two forms of all payloads are not held
        // together.
        std::string().swap(base64);
    }
    return handover;
}

} // namespace quillet::app
