#pragma once

#include "platform/apple_contact_candidate.h"

#include <QList>
#include <QString>
#include <optional>
#include <quillet/vcard_card.h>

namespace quillet::app {

// The address book kept as vCard files (one or many cards a file) in a folder and its direct
// sub-folders, as vdirsyncer and khard keep it. Plain functions, safe on any thread.
class VCardFolderReader {
public:
    VCardFolderReader() = delete;

    // Files bigger than this are not address-book entries and are skipped.
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

    // Every card of the folder's .vcf/.vcard files as candidates, files in name order (the folder's
    // own first, then each sub-folder's), sorted by name case-insensitively in the user's locale;
    // equal names keep that order. Unreadable files are skipped.
    static QList<AppleContactCandidate> read(const QString& folder, bool onlyWithPhone);

    // One card; none when it has no name, or no usable phone while `onlyWithPhone`. `fallbackId`
    // identifies a card without UID.
    static std::optional<AppleContactCandidate> candidate(const VCardCard& card, const QString& fallbackId,
                                                          bool onlyWithPhone);
};

} // namespace quillet::app
