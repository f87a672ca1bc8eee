#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <cstdint>
#include <optional>
#include <quillet/enums.h>
#include <string>

namespace quillet::app {

// Title and body an editor could not store (every write failed), kept on disk until it could,
// with the version of the item they were typed over, so the next start can write them without
// going over a version they never saw.
struct EditorDraft {
    // The id of the composer's typed line, which belongs to no item yet.
    static constexpr const char* composerLineId = "composer";

    std::string itemId;
    ItemKind kind = ItemKind::task;
    std::string title;
    std::string bodyMd;
    // The stored version the editor last saw.
    std::string seenTitle;
    std::string seenBodyMd;
    std::string seenUpdatedAt;
    std::int64_t seenServerSeq = 0;
    // The server version the typed text rests on.
    std::int64_t baseServerSeq = 0;
    // The item made of this text, named before that item is stored: by a start when the text's own
    // item was not in the file, by the composer when it files its line. A start that ends before
    // the draft is removed finds that item at the next start instead of making another.
    std::string madeItemId{};
    // The conflict copy an editor kept of the version stored now, named inside that copy's
    // transaction: a start that ends before the draft takes the text written over that version
    // finds the copy and makes no other.
    std::string keptCopyId{};
    // Set aside for a write that may make it older than the stored text (its file's name says so,
    // not its text): a start never writes it over another version, only beside it.
    bool aside = false;

    QJsonObject toJsonObject() const;
    QByteArray toJson() const;
    // None for anything that is not a draft this app wrote.
    static std::optional<EditorDraft> fromJsonObject(const QJsonObject& object);
    static std::optional<EditorDraft> fromJson(const QByteArray& json);

    friend bool operator==(const EditorDraft&, const EditorDraft&) = default;
};

} // namespace quillet::app
