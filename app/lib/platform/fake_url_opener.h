#pragma once

#include "platform/url_open_rules.h"
#include "platform/url_opener.h"

#include <QList>

namespace quillet::app {

// Test double: applies the same link rules, records what would have been opened.
class FakeUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        requested << url;
        const auto target = desktopUrlFor(url);
        if (!target || !handlerAvailable) return false;
        opened << *target;
        return true;
    }
    bool canOpenWhatsApp() override { return whatsAppInstalled; }

    QList<QUrl> requested;
    QList<QUrl> opened;
    bool whatsAppInstalled = false;
    bool handlerAvailable = true;
};

} // namespace quillet::app
