#pragma once

#include "platform/url_open_rules.h"
#include "platform/url_opener.h"

#include <QList>
#include <QStringList>

namespace quillet::app {

// Test double: applies the same link rules, records what would have been opened.
class FakeUrlOpener : public UrlOpener {
public:
    bool open(const QString& link) override {
        requested << link;
        const auto target = desktopUrlFor(link);
        if (!target || !handlerAvailable) return false;
        opened << *target;
        return true;
    }
    bool canOpenWhatsApp() override { return whatsAppInstalled; }

    QStringList requested;
    QList<QUrl> opened;
    bool whatsAppInstalled = false;
    bool handlerAvailable = true;
};

} // namespace quillet::app
