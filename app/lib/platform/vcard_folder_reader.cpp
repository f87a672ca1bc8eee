/*
 * Turns the vCard files of a folder and its direct sub-folders into contact candidates sorted by
 * name. Reading lists the file names first, then loads each file under the size limit, splits it
 * into cards and passes each card on to be turned into a candidate or rejected. A file's path
 * relative to the folder serves both to open it and to identify those of its cards that have no
 * UID. No state is kept between calls.
 */
#include "platform/vcard_folder_reader.h"

#include "platform/bounded_file_reader.h"

#include <QCollator>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <quillet/canvas_formatter.h>
#include <quillet/text.h>
#include <quillet/vcard_reader.h>

namespace quillet::app {

namespace {

QString trimmed(const std::string& text) {
    return QString::fromStdString(text::trimWhitespaceAndNewlines(text));
}

// The comparison is exact, so only the upper-case forms count: a type spelled "cell" does not make
// the number a mobile one.
bool isMobile(const VCardTel& tel) {
    return std::any_of(tel.types.begin(), tel.types.end(),
                       [](const std::string& type) { return type == "CELL" || type == "IPHONE"; });
}

// The folder's contact files relative to it, in reading order.
QStringList contactFiles(const QString& folder) {
    const QStringList patterns{QStringLiteral("*.vcf"), QStringLiteral("*.vcard")};
    const QDir root(folder);
    QStringList files;
    // The prefix makes each name relative to the root: "a.vcf" for the folder's own file,
    // "work/a.vcf" for one in the sub-folder "work". Changing this form changes the fallback ids
    // built from it in read().
    const auto addFiles = [&](const QString& prefix, const QDir& dir) {
        for (const QString& name :
             dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
            files << prefix + name;
    };
    addFiles(QString(), root);
    for (const QString& sub :
         root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        addFiles(sub + QLatin1Char('/'), QDir(root.filePath(sub)));
    return files;
}

} // namespace

std::optional<AppleContactCandidate>
VCardFolderReader::candidate(const VCardCard& card, const QString& fallbackId, bool onlyWithPhone) {
    // Without a name in N the formatted name stands as the given name.
    const bool nameFromN = card.hasN && !(text::trimmedView(card.givenName).empty() &&
                                          text::trimmedView(card.middleName).empty() &&
                                          text::trimmedView(card.familyName).empty());
    QStringList parts;
    // Blank parts are left out before joining, so given "Anna", a blank middle name and family
    // "Berg" give "Anna Berg" with a single space. A null entry marks a part not used when the
    // formatted name stands in.
    for (const std::string* part :
         {nameFromN ? &card.givenName : &card.formattedName, nameFromN ? &card.middleName : nullptr,
          nameFromN ? &card.familyName : nullptr}) {
        if (!part) continue;
        const QString p = trimmed(*part);
        if (!p.isEmpty()) parts << p;
    }
    const QString nickname = trimmed(card.nickname);
    const QString org = trimmed(card.organization);
    QString name = parts.join(QLatin1Char(' '));
    // A card without a personal name is listed under its nickname, then under its organization;
    // with neither it is dropped.
    if (name.isEmpty()) name = nickname;
    if (name.isEmpty()) name = org;
    if (name.isEmpty()) return std::nullopt;

    std::string phone;
    std::string rawPhone;
    for (const VCardTel& tel : card.tels) {
        std::string raw = text::trimWhitespaceAndNewlines(tel.value);
        std::string normalised = QuilletCanvasFormatter::normalizePhoneWA(raw);
        // A number that normalises to nothing is remembered only as raw text, the first such one,
        // so the contact can still show what its card says.
        if (normalised.empty()) {
            if (rawPhone.empty()) rawPhone = std::move(raw);
            continue;
        }
        phone = std::move(normalised);
        rawPhone = std::move(raw);
        // A usable mobile number ends the search; until one turns up, each usable number replaces
        // the one before. HOME, CELL, WORK gives the CELL number.
        if (isMobile(tel)) break;
    }
    if (onlyWithPhone && phone.empty()) return std::nullopt;

    const QString uid = trimmed(card.uid);
    const QString id = uid.isEmpty() ? fallbackId : uid;
    return AppleContactCandidate{.id = id,
                                 .name = name,
                                 .phone = QString::fromStdString(phone),
                                 .rawPhone = QString::fromStdString(rawPhone),
                                 .org = org,
                                 .nickname = nickname,
                                 .appleContactId = id};
}

QList<AppleContactCandidate> VCardFolderReader::read(const QString& folder, bool onlyWithPhone) {
    QList<AppleContactCandidate> out;
    const QDir root(folder);
    for (const QString& relative : contactFiles(folder)) {
        const std::optional<QByteArray> bytes =
            BoundedFileReader::read(root.filePath(relative), maxFileBytes).data;
        if (!bytes) continue;
        // The view borrows the buffer of bytes, which therefore has to live until the parse is
        // done.
        const std::vector<VCardCard> cards =
            QuilletVCardReader::readFile(std::string_view(bytes->constData(), std::size_t(bytes->size())));
        for (std::size_t i = 0; i < cards.size(); ++i) {
            // The index counts rejected cards too, so an id does not depend on onlyWithPhone: the
            // third card of "work/team.vcf" is "work/team.vcf#2" either way.
            if (auto c = candidate(cards[i], relative + QLatin1Char('#') + QString::number(i), onlyWithPhone))
                out << std::move(*c);
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(),
                     [&](const AppleContactCandidate& a, const AppleContactCandidate& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return out;
}

} // namespace quillet::app
