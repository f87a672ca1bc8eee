/*
 * Builds the popup's rows for the text typed after the trigger. The slash list filters commands
 * and then goals by plain substring search. The mention list runs stored people and then
 * address-book contacts through one Needle, and the people it lists decide which contacts are left
 * out as duplicates, so people have to come first. An entry's id starts with its kind (goal:,
 * person:, apple:, person_picker:), except for commands, which use their own id.
 */
#include "editor/body/canvas_slash_rows.h"

#include <QSet>

#include <quillet/canvas_formatter.h>
#include <quillet/doff_palette.h>

namespace quillet::app {

namespace {

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The core's texts that name the phone's own apps, as the desktop names them.
QString desktopDescription(const QString& description) {
    if (description == u"Insert Apple Maps pin") return QStringLiteral("Insert Maps pin");
    return description;
}

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Leaves everything but A to Z alone, so it is only enough for texts that isAscii has accepted.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a stored text holds the lower-cased query, ignoring case. The query holds no blank (the
// trigger ends at white space), so looking in each field alone finds what a search of the fields
// joined by blanks finds. ASCII texts are searched in place, without copies.
class Needle {
public:
    // The query must already be lower-cased: the byte search lowers the field's characters but
    // compares the query's as they are, so "Ann" would not be found even in "Ann".
    explicit Needle(const QString& query) : query_(query), utf8_(query.toStdString()), ascii_(isAscii(utf8_)) {}

    bool in(std::string_view field) const {
        if (ascii_ && isAscii(field)) {
            if (utf8_.size() > field.size()) return false;
            // Tries each start that leaves room for the query: "lee" in "Ann Lee" (3 bytes in 7)
            // can start at 0 to 4 and is found at 4.
            for (std::size_t i = 0; i + utf8_.size() <= field.size(); ++i) {
                std::size_t j = 0;
                while (j < utf8_.size() && asciiLower(field[i + j]) == utf8_[j]) ++j;
                if (j == utf8_.size()) return true;
            }
            return false;
        }
        // One of the two texts has non-ASCII characters, whose case needs Unicode rules; an ASCII
        // query also lands here when the field is, say, "José Lee".
        return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())).toLower().contains(query_);
    }
    bool in(const QString& field) const {
        if (ascii_) return field.contains(query_, Qt::CaseInsensitive);
        return field.toLower().contains(query_);
    }

private:
    QString query_;
    std::string utf8_;
    bool ascii_;
};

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

QString CanvasSlashRows::goalKey(const QString& title) { return title.toLower().replace(u' ', u'-'); }

std::vector<CanvasSlashEntry> CanvasSlashRows::slash(const QString& query, const std::vector<Goal>& goals) {
    std::vector<CanvasSlashEntry> rows;
    const QString slashPrefix(QStringLiteral("/"));
    for (const SlashCommandItem& command : QuilletDoffPalette::slashCommands()) {
        const QString id = qs(command.id);
        if (!query.isEmpty() && !id.contains(query) && !qs(command.label).toLower().contains(query)) continue;
        rows.push_back(row(id, slashPrefix, id, desktopDescription(qs(command.description)), qs(command.colorHex)));
    }
    for (const Goal& goal : goals) {
        const QString title = qs(goal.title);
        const QString key = goalKey(title);
        if (!query.isEmpty() && !key.contains(query) && !title.toLower().contains(query)) continue;
        CanvasSlashEntry entry = row(QStringLiteral("goal:") + qs(goal.id), slashPrefix, key,
                                     QStringLiteral("Goal: ") + title, QString::fromLatin1(QuilletDoffPalette::slate));
        entry.goal = goal;
        rows.push_back(std::move(entry));
    }
    return rows;
}

std::vector<CanvasSlashEntry> CanvasSlashRows::mention(const QString& typed, const std::vector<Person>& people,
                                                       const QList<AppleContactCandidate>& contacts,
                                                       QHash<QString, QString>* phoneDisplay) {
    const QString query = typed.toLower();
    const Needle needle(query);
    // Generic because the people's fields are UTF-8 strings and the contacts' are QString; the
    // overloads of in() pick the search. An empty query matches everything.
    const auto holds = [&](const auto& field) { return query.isEmpty() || needle.in(field); };
    std::vector<CanvasSlashEntry> rows;
    // Room for every person, the most contacts allowed and the picker row, so the vector does not
    // have to grow.
    rows.reserve(people.size() + maxContactRows + 1);
    QSet<QString> listedPhones;
    QSet<QString> listedContactIds;
    const QString atPrefix(QStringLiteral("@"));
    const QString mauve = QString::fromLatin1(QuilletDoffPalette::mauve);
    for (const Person& person : people) {
        if (!query.isEmpty()) {
            bool found = holds(person.name) || holds(person.org) || holds(person.phone);
            for (std::size_t i = 0; !found && i < person.aliases.size(); ++i) found = holds(person.aliases[i]);
            if (!found) continue;
        }
        const QString name = qs(person.name);
        const QString org = qs(person.org);
        const QString phone = qs(person.phone);
        // Recorded only for people that passed the filter: a contact is dropped as a duplicate
        // only when its person is really in the list. Empty phones and ids stay out, or records
        // lacking them would count as the same one.
        if (!phone.isEmpty()) listedPhones.insert(phone);
        if (!person.appleContactId.empty()) listedContactIds.insert(qs(person.appleContactId));
        QString desc = org;
        if (!phone.isEmpty()) {
            QString shown;
            if (phoneDisplay) {
                auto known = phoneDisplay->constFind(phone);
                if (known == phoneDisplay->constEnd()) {
                    // Keeps the memory from growing without limit. Clearing invalidates the
                    // iterator from the lookup, which is why it is set again from the insert.
                    if (phoneDisplay->size() > 20000) phoneDisplay->clear();
                    known = phoneDisplay->insert(phone, qs(QuilletCanvasFormatter::formatPhoneDisplay(person.phone)));
                }
                shown = *known;
            } else {
                shown = qs(QuilletCanvasFormatter::formatPhoneDisplay(person.phone));
            }
            // Joins organisation and phone, or shows whichever there is: "Acme" and "555 0100"
            // give "Acme · 555 0100".
            if (!shown.isEmpty()) desc += desc.isEmpty() ? shown : QStringLiteral(" · ") + shown;
        }
        CanvasSlashEntry entry = row(QStringLiteral("person:") + qs(person.id), atPrefix, name,
                                     desc.isEmpty() ? QStringLiteral("Quillet Contact") : desc, mauve);
        entry.person = person;
        rows.push_back(std::move(entry));
    }
    int added = 0;
    for (const AppleContactCandidate& candidate : contacts) {
        // Counts rows added, not contacts looked at, so skipped contacts do not use up the limit.
        if (added >= maxContactRows) break;
        if (listedContactIds.contains(candidate.id)) continue;
        // Phones match only as identical strings, in their stored form and not as formatted for
        // display.
        if (!candidate.phone.isEmpty() && listedPhones.contains(candidate.phone)) continue;
        if (!holds(candidate.name) && !holds(candidate.nickname) && !holds(candidate.org) && !holds(candidate.phone))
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
    // Uses typed, not query, to keep the capitals: "Ann" gives the id "person_picker:Ann", where
    // query would give "ann".
    rows.push_back(row(QStringLiteral("person_picker:") + typed, QStringLiteral("+"),
                       typed.isEmpty() ? QStringLiteral(" Pick Contact") : QStringLiteral(" Search \"") + typed + u'"',
                       QStringLiteral("Address Book & Quillet Contacts"), mauve));
    return rows;
}

} // namespace quillet::app
