/*
 * Builds the menu as nested variant maps that QML can read directly; the entries depend only on
 * whether the person has a phone.
 */
#include "common/person_menu.h"

#include "store/conversions.h"

#include <QVariantList>

namespace quillet::app {

QVariantMap personMenu(const Person& person) {
    // Texts are read as Latin-1, so literals passed here must stay within it.
    const auto entry = [](const char* key, const char* title, const char* symbol) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("title"), QString::fromLatin1(title)},
                           {QStringLiteral("symbol"), QString::fromLatin1(symbol)}};
    };
    const bool hasPhone = !person.phone.empty();
    QVariantList entries;
    if (hasPhone) {
        entries << entry("whatsApp", "WhatsApp", "message") << entry("call", "Call", "phone")
                << entry("copyNumber", "Copy Number", "doc.on.doc");
    }
    // The key stays "edit" under both titles, so one handler serves both.
    entries << entry("edit", hasPhone ? "Edit" : "Add Number", "pencil");
    return {{QStringLiteral("name"), qs(person.name)},
            {QStringLiteral("phone"), qs(person.phone)},
            {QStringLiteral("entries"), entries}};
}

} // namespace quillet::app
