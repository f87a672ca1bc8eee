#pragma once

#include <QString>

namespace quillet::app {

// The folder of vCard files that stands for the address book on the desktop, as the settings
// hold it. The address-book source reads it on every fetch; the store writes it.
class ContactsFolderSetting {
public:
    static constexpr auto key = "quillet.contactsFolder";

    static QString defaultFolder();
    // The folder the settings hold now (the default when none or a blank one is set).
    static QString read();
};

} // namespace quillet::app
