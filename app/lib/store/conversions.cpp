/*
 * Turns the core's records and optional texts into the variants, lists and maps that QML reads,
 * and reads optional texts back. Nested records go through toVariantList(), which picks the
 * toVariantMap() overload by record type. Items differ from the other records: their map is built
 * from a table of named getters, which itemFields() also hands out, so both give the same fields.
 * The maps are snapshots, and a later change to a record does not reach them.
 */
#include "store/conversions.h"

#include <array>

namespace quillet::app {

// Only absence becomes null. A present empty text stays a variant holding "", so it comes back
// from toOptionalQString() as present.
QVariant toVariant(const std::optional<std::string>& text) { return text ? QVariant(qs(*text)) : QVariant(); }

QVariant toVariant(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

std::optional<QString> toOptionalQString(const QVariant& value) {
    // isNull() covers both an invalid QVariant and JS null (std::nullptr_t).
    if (value.isNull() || !value.isValid()) return std::nullopt;
    // Any other value is put into text by QVariant: 5 gives "5" and "" stays a present empty text.
    // A type with no text form, such as a map, gives "" as well, not none.
    return value.toString();
}

// Goes through toOptionalQString(), so both agree on what counts as absent.
std::optional<std::string> toOptionalStd(const QVariant& value) {
    const auto text = toOptionalQString(value);
    if (!text) return std::nullopt;
    return text->toStdString();
}

QStringList toStringList(const std::vector<std::string>& texts) {
    QStringList out;
    out.reserve(qsizetype(texts.size()));
    for (const auto& t : texts) out << qs(t);
    return out;
}

// These four keys are also in the full Goal map under the same names, so code that reads just them
// can take either map.
QVariantMap toVariantMap(const GoalSummary& goal) {
    return {{QStringLiteral("id"), qs(goal.id)},
            {QStringLiteral("title"), qs(goal.title)},
            {QStringLiteral("paletteIdx"), qlonglong(goal.paletteIdx)},
            {QStringLiteral("colorHex"), qs(goal.colorHex)}};
}

// `role` describes the link and has no key in the Person map. The aliases, note and appleContactId
// found there are missing here.
QVariantMap toVariantMap(const ItemPersonLink& link) {
    return {{QStringLiteral("id"), qs(link.id)},     {QStringLiteral("name"), qs(link.name)},
            {QStringLiteral("role"), qs(link.role)}, {QStringLiteral("phone"), qs(link.phone)},
            {QStringLiteral("org"), qs(link.org)}};
}

// isDone goes in as a bool and sortOrder as a 64-bit integer, so QML gets a boolean and a number,
// not text.
QVariantMap toVariantMap(const Subtask& subtask) {
    return {{QStringLiteral("id"), qs(subtask.id)},
            {QStringLiteral("itemId"), qs(subtask.itemId)},
            {QStringLiteral("title"), qs(subtask.title)},
            {QStringLiteral("isDone"), subtask.isDone},
            {QStringLiteral("sortOrder"), qlonglong(subtask.sortOrder)}};
}

// QML reads sizeBytes as a JavaScript number, which is exact up to 2^53, or 8 PiB.
QVariantMap toVariantMap(const Attachment& a) {
    return {{QStringLiteral("id"), qs(a.id)},
            {QStringLiteral("itemId"), qs(a.itemId)},
            {QStringLiteral("fileName"), qs(a.fileName)},
            {QStringLiteral("mimeType"), qs(a.mimeType)},
            {QStringLiteral("sizeBytes"), qlonglong(a.sizeBytes)},
            {QStringLiteral("dirtyLocal"), a.dirtyLocal},
            {QStringLiteral("localCachePath"), qs(a.localCachePath)}};
}

QVariantMap toVariantMap(const ItemLocation& location) {
    return {{QStringLiteral("label"), qs(location.label)}, {QStringLiteral("target"), qs(location.target)}};
}

namespace {

// Each getter is a lambda without captures, which converts to the plain function pointer ItemField
// holds and lets the table be built at compile time. The "-> QVariant" is needed where the body
// yields another type, such as QString or bool, because the pointer's return type must match
// exactly; rows that call toVariant() on an optional already return one. The order of the rows is
// the order the item list's roles follow.
constexpr auto itemFieldTable = std::to_array<ItemField>({
    {u"id", [](const Item& i) -> QVariant { return qs(i.id); }},
    {u"kind", [](const Item& i) -> QVariant { return enumText(i.kind); }},
    {u"title", [](const Item& i) -> QVariant { return qs(i.title); }},
    {u"rawText", [](const Item& i) -> QVariant { return qs(i.rawText); }},
    {u"bodyMd", [](const Item& i) -> QVariant { return qs(i.bodyMd); }},
    {u"status", [](const Item& i) -> QVariant { return enumText(i.status); }},
    {u"priority", [](const Item& i) -> QVariant { return enumText(i.priority); }},
    {u"targetDate", [](const Item& i) { return toVariant(i.targetDate); }},
    {u"targetTime", [](const Item& i) { return toVariant(i.targetTime); }},
    {u"categoryId", [](const Item& i) { return toVariant(i.categoryId); }},
    {u"categoryName", [](const Item& i) { return toVariant(i.categoryName); }},
    {u"isPinned", [](const Item& i) -> QVariant { return i.isPinned; }},
    {u"completedAt", [](const Item& i) { return toVariant(i.completedAt); }},
    {u"createdAt", [](const Item& i) -> QVariant { return qs(i.createdAt); }},
    {u"updatedAt", [](const Item& i) -> QVariant { return qs(i.updatedAt); }},
    {u"goals", [](const Item& i) -> QVariant { return toVariantList(i.goals); }},
    {u"people", [](const Item& i) -> QVariant { return toVariantList(i.people); }},
    {u"subtasks", [](const Item& i) -> QVariant { return toVariantList(i.subtasks); }},
    {u"attachments", [](const Item& i) -> QVariant { return toVariantList(i.attachments); }},
    {u"locations", [](const Item& i) -> QVariant { return toVariantList(i.locations); }},
    {u"links", [](const Item& i) -> QVariant { return toStringList(i.links); }},
    {u"subtasksDone", [](const Item& i) -> QVariant { return qlonglong(i.subtasksDone()); }},
    {u"subtasksTotal", [](const Item& i) -> QVariant { return qlonglong(i.subtasksTotal()); }},
});
// The table has 23 rows today. A field added here without raising itemFieldCount in the header
// stops the build.
static_assert(itemFieldTable.size() == itemFieldCount);

} // namespace

// The table is static, so the reference stays good for the whole run.
const std::array<ItemField, itemFieldCount>& itemFields() { return itemFieldTable; }

// QVariantMap sorts by key, so the table's order is lost here. Code that needs the order must use
// itemFields().
QVariantMap toVariantMap(const Item& item) {
    QVariantMap out;
    // fromRawData() makes the key without copying its characters. The map may outlive this call,
    // so the names must stay literals, which live as long as the program.
    for (const ItemField& field : itemFieldTable)
        out.insert(QString::fromRawData(field.name.data(), field.name.size()), field.value(item));
    return out;
}

// The task and note counts are copied from the record, not worked out here, so they are as fresh
// as the goal passed in.
QVariantMap toVariantMap(const Goal& goal) {
    return {{QStringLiteral("id"), qs(goal.id)},
            {QStringLiteral("title"), qs(goal.title)},
            {QStringLiteral("descriptionMd"), qs(goal.descriptionMd)},
            {QStringLiteral("paletteIdx"), qlonglong(goal.paletteIdx)},
            {QStringLiteral("colorHex"), qs(goal.colorHex)},
            {QStringLiteral("keywords"), toStringList(goal.keywords)},
            {QStringLiteral("status"), qs(goal.status)},
            {QStringLiteral("sortOrder"), qlonglong(goal.sortOrder)},
            {QStringLiteral("openTasks"), qlonglong(goal.openTasks)},
            {QStringLiteral("waitingTasks"), qlonglong(goal.waitingTasks)},
            {QStringLiteral("doneTasks"), qlonglong(goal.doneTasks)},
            {QStringLiteral("noteCount"), qlonglong(goal.noteCount)}};
}

// Aliases go out as a list of strings, which is empty when there are none.
QVariantMap toVariantMap(const Person& person) {
    return {{QStringLiteral("id"), qs(person.id)},
            {QStringLiteral("name"), qs(person.name)},
            {QStringLiteral("aliases"), toStringList(person.aliases)},
            {QStringLiteral("note"), qs(person.note)},
            {QStringLiteral("phone"), qs(person.phone)},
            {QStringLiteral("org"), qs(person.org)},
            {QStringLiteral("appleContactId"), qs(person.appleContactId)}};
}

QVariantMap toVariantMap(const Category& category) {
    return {{QStringLiteral("id"), qs(category.id)},
            {QStringLiteral("name"), qs(category.name)},
            {QStringLiteral("colorHex"), qs(category.colorHex)},
            {QStringLiteral("keywords"), toStringList(category.keywords)}};
}

// The initialisers must keep the order in which AppleContactCandidate declares its members, or
// this does not compile.
AppleContactCandidate toCandidate(const ImportedContactCandidate& contact) {
    return {.id = qs(contact.id),
            .name = qs(contact.name),
            .phone = qs(contact.phone),
            .rawPhone = qs(contact.rawPhone),
            .org = qs(contact.org),
            .nickname = qs(contact.nickname),
            .appleContactId = {}};
}

} // namespace quillet::app
