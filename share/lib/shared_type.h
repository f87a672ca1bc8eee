#pragma once

namespace quillet::share {

// The kinds of content a shared item can offer, tried in this order.
enum class SharedType {
    vCard,              // text/vcard
    contact,            // a contact record
    commaSeparatedText, // text/csv
    fileURL,            // a file: URL
};

} // namespace quillet::share
