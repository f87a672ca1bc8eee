#pragma once

#include <QString>

namespace quillet::app {

// Opens links in the desktop's handlers; only http, https, mailto, tel and whatsapp are allowed.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the link is refused (scheme not allowed) or no handler took it.
    // The link as text, since "tel://+62…" does not survive QUrl.
    virtual bool open(const QString& link) = 0;
    // Whether a handler for "whatsapp:" links is installed.
    virtual bool canOpenWhatsApp() = 0;
};

} // namespace quillet::app
