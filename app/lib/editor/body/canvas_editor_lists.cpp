/*
 * Turns the loosely typed lists that QML hands over into typed goals, people and contacts. Each
 * converter unwraps its list, passes over entries of an unusable type and builds one record per
 * remaining entry, in list order. Goals and people are read key by key through small helpers that
 * never report an error, so a misspelt key shows up only as an empty or zero field. No state is
 * kept between calls.
 */
#include "editor/body/canvas_editor_lists.h"

#include <QJSValue>
#include <QStringList>
#include <QVariantMap>

namespace quillet::app {

namespace {

// A JS array arrives as a QJSValue when the property is a var.
QVariantList entriesOf(const QVariant& list) {
    // Unwrapping also turns nested JS objects into the maps that isMap looks for. A value that is
    // no list ends as an empty list, so the converters return nothing for it.
    if (list.metaType() == QMetaType::fromType<QJSValue>()) return list.value<QJSValue>().toVariant().toList();
    return list.toList();
}

std::string text(const QVariantMap& map, const char* field) { return map.value(QLatin1String(field)).toString().toStdString(); }

// A lone string counts as a list of one; a missing field gives an empty list.
std::vector<std::string> texts(const QVariantMap& map, const char* field) {
    std::vector<std::string> out;
    for (const QString& entry : map.value(QLatin1String(field)).toStringList()) out.push_back(entry.toStdString());
    return out;
}

// Missing fields and text that is no number both read as 0.
std::int64_t number(const QVariantMap& map, const char* field) { return map.value(QLatin1String(field)).toLongLong(); }

// Tests the stored type itself, because toMap() on a plain string would quietly give an empty map
// and so a record with an empty id.
bool isMap(const QVariant& entry) {
    return entry.metaType() == QMetaType::fromType<QVariantMap>() || entry.metaType() == QMetaType::fromType<QVariantHash>();
}

} // namespace

std::vector<Goal> CanvasEditorLists::goals(const QVariant& list) {
    std::vector<Goal> out;
    for (const QVariant& entry : entriesOf(list)) {
        // Skipping makes the result shorter than the list, so positions in the two need not match.
        if (!isMap(entry)) continue;
        const QVariantMap map = entry.toMap();
        Goal goal;
        goal.id = text(map, "id");
        goal.title = text(map, "title");
        goal.descriptionMd = text(map, "descriptionMd");
        goal.paletteIdx = number(map, "paletteIdx");
        goal.colorHex = text(map, "colorHex");
        goal.keywords = texts(map, "keywords");
        goal.status = text(map, "status");
        goal.sortOrder = number(map, "sortOrder");
        goal.openTasks = number(map, "openTasks");
        goal.waitingTasks = number(map, "waitingTasks");
        goal.doneTasks = number(map, "doneTasks");
        goal.noteCount = number(map, "noteCount");
        out.push_back(std::move(goal));
    }
    return out;
}

std::vector<Person> CanvasEditorLists::people(const QVariant& list) {
    std::vector<Person> out;
    for (const QVariant& entry : entriesOf(list)) {
        if (!isMap(entry)) continue;
        const QVariantMap map = entry.toMap();
        Person person;
        person.id = text(map, "id");
        person.name = text(map, "name");
        person.aliases = texts(map, "aliases");
        person.note = text(map, "note");
        person.phone = text(map, "phone");
        person.org = text(map, "org");
        person.appleContactId = text(map, "appleContactId");
        out.push_back(std::move(person));
    }
    return out;
}

QList<AppleContactCandidate> CanvasEditorLists::contacts(const QVariant& list) {
    QList<AppleContactCandidate> out;
    for (const QVariant& entry : entriesOf(list)) {
        // A candidate value is not a map, so it needs its own test; both forms then go through the
        // same conversion.
        if (entry.metaType() != QMetaType::fromType<AppleContactCandidate>() && !isMap(entry)) continue;
        out << AppleContactCandidate::fromVariant(entry);
    }
    return out;
}

} // namespace quillet::app
