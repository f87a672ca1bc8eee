/*
 * Writes an editor's draft as compact JSON and reads it back. Reading is lenient about single
 * fields, but a draft without an item id is refused.
 */
#include "store/editor_draft.h"

#include <QJsonDocument>

namespace quillet::app {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

QJsonObject EditorDraft::toJsonObject() const {
    QJsonObject object{
        {QStringLiteral("item_id"), text(itemId)},
        {QStringLiteral("kind"), text(rawValue(kind))},
        {QStringLiteral("title"), text(title)},
        {QStringLiteral("body_md"), text(bodyMd)},
        {QStringLiteral("seen_title"), text(seenTitle)},
        {QStringLiteral("seen_body_md"), text(seenBodyMd)},
        {QStringLiteral("seen_updated_at"), text(seenUpdatedAt)},
        {QStringLiteral("seen_server_seq"), qint64(seenServerSeq)},
        {QStringLiteral("base_server_seq"), qint64(baseServerSeq)},
    };
    // The two optional ids are left out when empty. Reading gives "" for a missing key, so the
    // draft comes back the same.
    if (!madeItemId.empty()) object.insert(QStringLiteral("made_item_id"), text(madeItemId));
    if (!keptCopyId.empty()) object.insert(QStringLiteral("kept_copy_id"), text(keptCopyId));
    // `aside` is not written, so a draft read back has it false until the caller sets it.
    return object;
}

QByteArray EditorDraft::toJson() const {
    return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact);
}

std::optional<EditorDraft> EditorDraft::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Broken JSON gives a null document, which is no object either, so it ends here along with
    // arrays.
    if (!document.isObject()) return std::nullopt;
    return fromJsonObject(document.object());
}

std::optional<EditorDraft> EditorDraft::fromJsonObject(const QJsonObject& object) {
    const auto string = [&](const char* key) {
        // A key that is missing or holds something other than a string gives "".
        return object.value(QLatin1String(key)).toString().toStdString();
    };
    // An unknown kind falls back to task, and a sequence number that is missing or not a whole
    // number becomes 0, so neither loses the typed text.
    EditorDraft draft{
        .itemId = string("item_id"),
        .kind = fromRawValue<ItemKind>(string("kind")).value_or(ItemKind::task),
        .title = string("title"),
        .bodyMd = string("body_md"),
        .seenTitle = string("seen_title"),
        .seenBodyMd = string("seen_body_md"),
        .seenUpdatedAt = string("seen_updated_at"),
        .seenServerSeq = object.value(QLatin1String("seen_server_seq")).toInteger(),
        .baseServerSeq = object.value(QLatin1String("base_server_seq")).toInteger(),
        .madeItemId = string("made_item_id"),
        .keptCopyId = string("kept_copy_id"),
    };
    // The composer's line passes, as its id is "composer".
    if (draft.itemId.empty()) return std::nullopt;
    return draft;
}

} // namespace quillet::app
