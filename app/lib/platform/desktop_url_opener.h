#pragma once

#include "platform/url_opener.h"

#include <QFuture>

namespace quillet::app {

// QDesktopServices behind the link rules. The WhatsApp handler is looked up once, off the main
// thread, when the opener is made.
class DesktopUrlOpener : public UrlOpener {
public:
    DesktopUrlOpener();
    bool open(const QString& link) override;
    bool canOpenWhatsApp() override;

private:
    QFuture<bool> whatsAppHandler_;
};

} // namespace quillet::app
