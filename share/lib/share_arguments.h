#pragma once

#include "data_item_provider.h"
#include "shared_items_search.h"

#include <QStringList>

namespace quillet::share {

// The command line of the helper:
//   quillet-share [--name NAME] [--type vcard|csv] [--text DATA]... [FILE|URL|-]...
// Shared items in order: each file or file: URL, each --text, then standard input ("-", or no
// argument at all while standard input is not a terminal).
struct ShareArguments {
    // Absent when there is nothing to read.
    std::optional<ItemProviders> providers;
    // Set for a command line that cannot be used; nothing else is then.
    QString error;
    bool helpRequested = false;
    QString helpText;

    // `arguments` begins with the program name; relative paths are taken from `workingDirectory`.
    static ShareArguments parse(const QStringList& arguments, const QString& workingDirectory, bool inputIsTerminal,
                                DataItemProvider::Source standardInput);
};

} // namespace quillet::share
