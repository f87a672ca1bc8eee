#pragma once

#include "editor/body/inline_file_insertion.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <variant>

namespace quillet::app {

// A one-shot command from the canvas screen to its text view; performed once on the next turn of
// the event loop, then cleared. Equal when the case and every payload are equal.
struct CanvasEditorAction {
    struct InsertFileTokens {
        QList<InlineFileInsertion> files;
        friend bool operator==(const InsertFileTokens&, const InsertFileTokens&) = default;
    };
    struct InsertLocationToken {
        QString label;
        QString target;
        friend bool operator==(const InsertLocationToken&, const InsertLocationToken&) = default;
    };
    struct InsertPersonToken {
        QString personId;
        QString name;
        friend bool operator==(const InsertPersonToken&, const InsertPersonToken&) = default;
    };
    struct RemoveTokenAt {
        int utf16Location = 0;
        // Set: only a person token with this id goes (offsets shift while files are imported).
        QString personId;
        friend bool operator==(const RemoveTokenAt&, const RemoveTokenAt&) = default;
    };
    struct AutoFormat {
        friend bool operator==(const AutoFormat&, const AutoFormat&) = default;
    };
    struct FocusBody {
        friend bool operator==(const FocusBody&, const FocusBody&) = default;
    };

    std::variant<InsertFileTokens, InsertLocationToken, InsertPersonToken, RemoveTokenAt, AutoFormat, FocusBody> value;

    static CanvasEditorAction insertFileTokens(QList<InlineFileInsertion> files) {
        return {InsertFileTokens{std::move(files)}};
    }
    static CanvasEditorAction insertLocationToken(QString label, QString target) {
        return {InsertLocationToken{std::move(label), std::move(target)}};
    }
    static CanvasEditorAction insertPersonToken(QString personId, QString name) {
        return {InsertPersonToken{std::move(personId), std::move(name)}};
    }
    static CanvasEditorAction removeTokenAt(int utf16Location, QString personId = {}) {
        return {RemoveTokenAt{utf16Location, std::move(personId)}};
    }
    static CanvasEditorAction autoFormat() { return {AutoFormat{}}; }
    static CanvasEditorAction focusBody() { return {FocusBody{}}; }

    friend bool operator==(const CanvasEditorAction&, const CanvasEditorAction&) = default;
};

} // namespace quillet::app

Q_DECLARE_METATYPE(quillet::app::CanvasEditorAction)
