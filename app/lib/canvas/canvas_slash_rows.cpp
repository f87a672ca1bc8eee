/*
 * Builds the rows of two canvas lists, slash() for "/" commands and goals, mention() for "@"
 * people and contacts. Each walks its sources in order, drops what the query does not match and
 * turns the rest into entries through row(). The query is compared with lowercased text but is not
 * lowercased here, so callers must pass it in lower case. Tags such as "goal:" or "person:" at the
 * start of an id keep the sources apart, and the matching record is attached to the entry.
 */
#include "canvas/canvas_slash_rows.h"

#include <QSet>

#include <quillet/canvas_formatter.h>
#include <quillet/doff_palette.h>

namespace quillet::app {

namespace {

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The core's texts that name the phone's own apps, as the desktop names them.
QString desktopDescription(const QString& description) {
    // Matches the whole text exactly; other descriptions pass through unchanged.
    if (description == u"Insert Apple Maps pin") return QStringLiteral("Insert Maps pin");
    return description;
}

// Fills only the text fields; the caller attaches the goal, person or contact afterwards when the
// row stands for one.
CanvasSlashEntry row(QString id, QString prefix, QString key, QString desc, QString colorHex) {
    CanvasSlashEntry out;
    out.id = std::move(id);
    out.prefix = std::move(prefix);
    out.key = std::move(key);
    out.desc = std::move(desc);
    out.colorHex = std::move(colorHex);
    return out;
}

} // namespace

// "Ship Beta 2" becomes "ship-beta-2". Titles that differ only in case share a key, so rows are
// identified by the goal's id instead.
QString CanvasSlashRows::goalKey(const QString& title) { return title.toLower().replace(u' ', u'-'); }

std::vector<CanvasSlashEntry> CanvasSlashRows::slash(const QString& query, const std::vector<Goal>& goals) {
    std::vector<CanvasSlashEntry> rows;
    const QString slashPrefix(QStringLiteral("/"));
    for (const SlashCommandItem& command : QuilletDoffPalette::slashCommands()) {
        const QString id = qs(command.id);
        // An empty query keeps every command. The id is compared as it stands, the label in lower
        // case.
        if (!query.isEmpty() && !id.contains(query) && !qs(command.label).toLower().contains(query)) continue;
        rows.push_back(row(id, slashPrefix, id, desktopDescription(qs(command.description)), qs(command.colorHex)));
    }
    for (const Goal& goal : goals) {
        const QString title = qs(goal.title);
        const QString key = goalKey(title);
        // Testing both forms lets "ship-b" and "ship b" find the goal "Ship Beta".
        if (!query.isEmpty() && !key.contains(query) && !title.toLower().contains(query)) continue;
        CanvasSlashEntry entry = row(QStringLiteral("goal:") + qs(goal.id), slashPrefix, key,
                                     QStringLiteral("Goal: ") + title, QString::fromLatin1(QuilletDoffPalette::slate));
        entry.goal = goal;
        rows.push_back(std::move(entry));
    }
    return rows;
}

std::vector<CanvasSlashEntry> CanvasSlashRows::mention(const QString& query, const std::vector<Person>& people,
                                                       const QList<AppleContactCandidate>& contacts) {
    std::vector<CanvasSlashEntry> rows;
    QSet<QString> listedPhones;
    QSet<QString> listedContactIds;
    const QString blank(QStringLiteral(" "));
    const QString atPrefix(QStringLiteral("@"));
    const QString mauve = QString::fromLatin1(QuilletDoffPalette::mauve);
    for (const Person& person : people) {
        const QString name = qs(person.name);
        const QString org = qs(person.org);
        const QString phone = qs(person.phone);
        if (!query.isEmpty()) {
            // The fields are joined with blanks into one text, so a query may run across them:
            // "ann acme" finds Ann of Acme.
            QString search = name + blank + org + blank + phone;
            for (const std::string& alias : person.aliases) search += blank + qs(alias);
            if (!search.toLower().contains(query)) continue;
        }
        // Only people who passed the query are noted, so a person left out of the list does not
        // suppress a matching contact below.
        if (!phone.isEmpty()) listedPhones.insert(phone);
        if (!person.appleContactId.empty()) listedContactIds.insert(qs(person.appleContactId));
        QStringList parts;
        if (!org.isEmpty()) parts << org;
        if (!phone.isEmpty()) {
            // The number is left out of the description when formatting yields nothing, while the
            // raw one still serves to spot duplicates.
            const QString shown = qs(QuilletCanvasFormatter::formatPhoneDisplay(person.phone));
            if (!shown.isEmpty()) parts << shown;
        }
        CanvasSlashEntry entry =
            row(QStringLiteral("person:") + qs(person.id), atPrefix, name,
                parts.isEmpty() ? QStringLiteral("Quillet Contact") : parts.join(QStringLiteral(" · ")), mauve);
        entry.person = person;
        rows.push_back(std::move(entry));
    }
    int added = 0;
    for (const AppleContactCandidate& candidate : contacts) {
        // Counts rows added, not candidates seen, so skipped duplicates and mismatches do not use
        // up the limit.
        if (added >= maxContactRows) break;
        if (listedContactIds.contains(candidate.id)) continue;
        // Phones must be equal as text to count as the same person; contacts without one are
        // compared by id alone.
        if (!candidate.phone.isEmpty() && listedPhones.contains(candidate.phone)) continue;
        if (!query.isEmpty()
            && !(candidate.name + blank + candidate.nickname + blank + candidate.org + blank + candidate.phone)
                    .toLower()
                    .contains(query))
            continue;
        const QString subtitle = candidate.displaySubtitle();
        CanvasSlashEntry entry = row(QStringLiteral("apple:") + candidate.id, atPrefix, candidate.name,
                                     subtitle.isEmpty() ? QStringLiteral("Address Book Contact")
                                                        : QStringLiteral("Address Book · ") + subtitle,
                                     QString::fromLatin1(QuilletDoffPalette::link));
        entry.appleContact = candidate;
        rows.push_back(std::move(entry));
        ++added;
    }
    // This row comes last even when nothing matched, and carries the query in its id: "ann" gives
    // "person_picker:ann". The key begins with a blank to stand apart from the "+" prefix.
    rows.push_back(row(QStringLiteral("person_picker:") + query, QStringLiteral("+"),
                       query.isEmpty() ? QStringLiteral(" Pick Contact") : QStringLiteral(" Search \"") + query + u'"',
                       QStringLiteral("Address Book & Quillet Contacts"), mauve));
    return rows;
}

} // namespace quillet::app
