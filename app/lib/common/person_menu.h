#pragma once

#include <QVariantMap>
#include <quillet/person.h>

namespace quillet::app {

// A person's menu for QML: {name, phone, entries: [{key, title, symbol}]}. With a phone:
// WhatsApp, Call, Copy Number and Edit; without: Add Number.
QVariantMap personMenu(const Person& person);

} // namespace quillet::app
