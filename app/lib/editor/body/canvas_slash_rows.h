#pragma once

#include "editor/body/canvas_slash_entry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace quillet::app {

// The rows of the slash and mention lists for a query (the text typed after the trigger); the
// slash list takes it lower-cased. Texts that name the phone's own apps name the desktop's stand-ins.
struct CanvasSlashRows {
    CanvasSlashRows() = delete;

    static constexpr int maxContactRows = 6;

    // Every command whose id or lower-cased label holds the query, in table order, then every
    // goal whose key (title lower-cased, blanks as "-") or lower-cased title holds it. Empty when
    // nothing matches.
    static std::vector<CanvasSlashEntry> slash(const QString& query, const std::vector<Goal>& goals);
    // Every person whose name, organisation, phone or alias holds the query, in any case; then at
    // most six address-book contacts that hold it and are not one of those people (by contact id
    // or phone); last the person picker row, which carries the query as typed (the name a new
    // person starts with). Never empty.
    // `phoneDisplay` (optional) remembers formatted phones between calls: the list is rebuilt on
    // every keystroke and formatting a number is the costly part of a person row.
    static std::vector<CanvasSlashEntry> mention(const QString& typed, const std::vector<Person>& people,
                                                 const QList<AppleContactCandidate>& contacts,
                                                 QHash<QString, QString>* phoneDisplay = nullptr);

    // "sales-plan" for "Sales Plan".
    static QString goalKey(const QString& title);
};

} // namespace quillet::app
