/*
 * Checks which address goes to the desktop for each address the app wants opened. Web, mailto and
 * whatsapp addresses pass unchanged, tel loses its slashes, and maps becomes an OpenStreetMap
 * address.
 */
#include "platform/url_open_rules.h"

#include <gtest/gtest.h>

using namespace quillet::app;

TEST(UrlOpenRules, WhatTheDesktopIsAskedToOpen) {
    struct Case {
        const char* url;
        const char* expected; // null: refused
    };
    // Coordinates win over the search text, which serves when they do not parse: ll=abc with
    // q=Monas gives the search for Monas. A maps or tel address with nothing after the slashes is
    // refused.
    const Case cases[] = {
        {"https://wa.me/6281234567890", "https://wa.me/6281234567890"},
        {"http://example.com/a?b=1", "http://example.com/a?b=1"},
        {"mailto:ana@example.com", "mailto:ana@example.com"},
        {"whatsapp://send?phone=6281234567890", "whatsapp://send?phone=6281234567890"},
        {"tel://+6281234567890", "tel:+6281234567890"},
        {"tel:+6281234567890", "tel:+6281234567890"},
        {"TEL://+62812", "tel:+62812"},
        {"maps://?ll=-6.2,106.816666&q=Monas", "https://www.openstreetmap.org/?mlat=-6.2&mlon=106.816666#map=17/-6.2/106.816666"},
        {"maps://?q=Monas%20Jakarta", "https://www.openstreetmap.org/search?query=Monas%20Jakarta"},
        {"maps://?ll=abc&q=Monas", "https://www.openstreetmap.org/search?query=Monas"},
        {"maps://", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"smb://host/share", nullptr},
        {"tel://", nullptr},
        {"tel://+62 812", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto target = desktopUrlFor(QString::fromUtf8(c.url));
        // A refusal is an empty optional, so these cases end before the target is read.
        if (!c.expected) {
            EXPECT_FALSE(target.has_value());
            continue;
        }
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->toString(QUrl::FullyEncoded).toStdString(), c.expected);
    }
}
