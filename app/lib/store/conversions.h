#pragma once

// The one place where core types become Qt types and back; screens and models never convert.

#include "platform/apple_contact_candidate.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <quillet/enums.h>
#include <quillet/imported_contact_candidate.h>
#include <quillet/records.h>

namespace quillet::app {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline std::string toStd(const QString& text) { return text.toStdString(); }

// Absent becomes a null QVariant and back; JS null and undefined both read as absent.
QVariant toVariant(const std::optional<std::string>& text);
std::optional<std::string> toOptionalStd(const QVariant& value);
std::optional<QString> toOptionalQString(const QVariant& value);
QVariant toVariant(const std::optional<QString>& text);

template <typename E> QString enumText(E value) { return qs(rawValueView(value)); }
template <typename E> std::optional<E> enumFromText(const QString& text) {
    return fromRawValue<E>(text.toStdString());
}

QStringList toStringList(const std::vector<std::string>& texts);

// One field of an item as QML sees it: its name and its value.
struct ItemField {
    QStringView name;
    QVariant (*value)(const Item& item);
};
inline constexpr std::size_t itemFieldCount = 23;
// The fields toVariantMap(const Item&) gives, in a fixed order (the item list's roles follow it).
const std::array<ItemField, itemFieldCount>& itemFields();

// Records as QML sees them: maps with the records' field names.
QVariantMap toVariantMap(const Item& item);
QVariantMap toVariantMap(const Goal& goal);
QVariantMap toVariantMap(const GoalSummary& goal);
QVariantMap toVariantMap(const Person& person);
QVariantMap toVariantMap(const ItemPersonLink& link);
QVariantMap toVariantMap(const Category& category);
QVariantMap toVariantMap(const Subtask& subtask);
QVariantMap toVariantMap(const Attachment& attachment);
QVariantMap toVariantMap(const ItemLocation& location);

template <typename Record> QVariantList toVariantList(const std::vector<Record>& records) {
    QVariantList out;
    out.reserve(qsizetype(records.size()));
    for (const auto& r : records) out << toVariantMap(r);
    return out;
}

// A contact read from a file, as an import candidate (no address-book id).
AppleContactCandidate toCandidate(const ImportedContactCandidate& contact);

} // namespace quillet::app
