#include "store/conversions.h"

namespace quillet::app {

QVariant toVariant(const std::optional<std::string>& text) { return text ? QVariant(qs(*text)) : QVariant(); }

QVariant toVariant(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

std::optional<QString> toOptionalQString(const QVariant& value) {
    // isNull() covers both an invalid QVariant and JS null (std::nullptr_t).
    if (value.isNull() || !value.isValid()) return std::nullopt;
    return value.toString();
}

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

QVariantMap toVariantMap(const GoalSummary& goal) {
    return {{QStringLiteral("id"), qs(goal.id)},
            {QStringLiteral("title"), qs(goal.title)},
            {QStringLiteral("paletteIdx"), qlonglong(goal.paletteIdx)},
            {QStringLiteral("colorHex"), qs(goal.colorHex)}};
}

QVariantMap toVariantMap(const ItemPersonLink& link) {
    return {{QStringLiteral("id"), qs(link.id)},     {QStringLiteral("name"), qs(link.name)},
            {QStringLiteral("role"), qs(link.role)}, {QStringLiteral("phone"), qs(link.phone)},
            {QStringLiteral("org"), qs(link.org)}};
}

QVariantMap toVariantMap(const Subtask& subtask) {
    return {{QStringLiteral("id"), qs(subtask.id)},
            {QStringLiteral("itemId"), qs(subtask.itemId)},
            {QStringLiteral("title"), qs(subtask.title)},
            {QStringLiteral("isDone"), subtask.isDone},
            {QStringLiteral("sortOrder"), qlonglong(subtask.sortOrder)}};
}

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

QVariantMap toVariantMap(const Item& item) {
    return {{QStringLiteral("id"), qs(item.id)},
            {QStringLiteral("kind"), enumText(item.kind)},
            {QStringLiteral("title"), qs(item.title)},
            {QStringLiteral("rawText"), qs(item.rawText)},
            {QStringLiteral("bodyMd"), qs(item.bodyMd)},
            {QStringLiteral("status"), enumText(item.status)},
            {QStringLiteral("priority"), enumText(item.priority)},
            {QStringLiteral("targetDate"), toVariant(item.targetDate)},
            {QStringLiteral("targetTime"), toVariant(item.targetTime)},
            {QStringLiteral("categoryId"), toVariant(item.categoryId)},
            {QStringLiteral("categoryName"), toVariant(item.categoryName)},
            {QStringLiteral("isPinned"), item.isPinned},
            {QStringLiteral("completedAt"), toVariant(item.completedAt)},
            {QStringLiteral("createdAt"), qs(item.createdAt)},
            {QStringLiteral("updatedAt"), qs(item.updatedAt)},
            {QStringLiteral("goals"), toVariantList(item.goals)},
            {QStringLiteral("people"), toVariantList(item.people)},
            {QStringLiteral("subtasks"), toVariantList(item.subtasks)},
            {QStringLiteral("attachments"), toVariantList(item.attachments)},
            {QStringLiteral("locations"), toVariantList(item.locations)},
            {QStringLiteral("links"), toStringList(item.links)},
            {QStringLiteral("subtasksDone"), qlonglong(item.subtasksDone())},
            {QStringLiteral("subtasksTotal"), qlonglong(item.subtasksTotal())}};
}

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
