#pragma once

#include "platform/apple_contact_candidate.h"

#include <QList>
#include <QVariant>

#include <vector>
#include <quillet/goal.h>
#include <quillet/person.h>

namespace quillet::app {

// The editor's goals, people and address-book contacts as QML hands them over: a list of maps
// with the records' field names (the store's form), and for contacts also candidate values.
// Entries that are no map (or candidate) are skipped; a missing field keeps its default.
class CanvasEditorLists {
public:
    CanvasEditorLists() = delete;

    static std::vector<Goal> goals(const QVariant& list);
    static std::vector<Person> people(const QVariant& list);
    static QList<AppleContactCandidate> contacts(const QVariant& list);
};

} // namespace quillet::app
