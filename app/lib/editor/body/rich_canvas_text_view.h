#pragma once

#include "editor/body/canvas_editor_action.h"
#include "editor/body/inline_file_insertion.h"
#include "platform/apple_contact_candidate.h"
#include "store/app_store.h"

#include <QHash>
#include <QSet>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <quillet/attachment.h>
#include <quillet/canvas_token.h>
#include <quillet/goal.h>
#include <quillet/person.h>
#include <vector>

namespace quillet::app {

class CanvasLineHighlighter;
class Haptics;

// The editable canvas body over a QTextDocument (the one of the QML TextEdit in
// RichCanvasTextView.qml, or a bare document in tests). It shows the item's markdown with every
// token as one U+FFFC drawn by its token picture, keeps the document and the screen's body in step
// both ways, and performs the screen's one-shot commands.
//
// Body in: the screen sets `markdownText`; an update pass loads it unless it equals the text last
// loaded or published (`lastEmittedMarkdown`), so the editor's own edits never reload the text or
// move the caret. Body out: every edit ends with markdownEdited(md). Positions are UTF-16 offsets
// into the document's text, in which each token is one character.
//
// Inputs of the QML item (RichCanvasTextView.qml) are properties and signals here; the two that
// return a value are C++ hooks the canvas view model sets.
class RichCanvasTextView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RichCanvasTextCoordinator)
    Q_PROPERTY(QString markdownText READ markdownText WRITE setMarkdownText NOTIFY markdownTextChanged)
    Q_PROPERTY(QVariant pendingAction READ pendingActionValue WRITE setPendingActionValue NOTIFY pendingActionChanged)
    Q_PROPERTY(bool bodyEmpty READ bodyEmpty NOTIFY bodyEmptyChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    // The lists the slash and mention popup offers. Goals and people follow the store until the
    // screen hands over a list of its own (maps with the records' fields); undefined or null
    // follows the store again. Address-book contacts: candidate values or maps.
    Q_PROPERTY(QVariant goals READ goalsValue WRITE setGoalsValue NOTIFY goalsChanged)
    Q_PROPERTY(QVariant people READ peopleValue WRITE setPeopleValue NOTIFY peopleChanged)
    Q_PROPERTY(QVariant appleContacts READ appleContactsValue WRITE setAppleContactsValue NOTIFY appleContactsChanged)

public:
    explicit RichCanvasTextView(QObject* parent = nullptr);
    ~RichCanvasTextView() override;

    // --- The document -----------------------------------------------------------------------

    // Takes over `document` (styling, token pictures, edits) and loads the current markdownText.
    void attach(QTextDocument* document);
    Q_INVOKABLE void attach(QQuickTextDocument* document);
    QTextDocument* document() const { return document_; }

    // --- Operations -------------------------------------------------------------------------

    // Replaces the whole text; the undo history starts afresh.
    void loadMarkdown(const QString& markdown);
    // The markdown of the current text: blocks joined by "\n", each token as its markup, any other
    // character (a U+FFFC without token included) as it is.
    QString serializeMarkdown() const;
    // Publishes the current text as the body.
    void emitMarkdownChange();
    // At the caret (replacing the selection) when focused, else at the end on a line of their own;
    // each token followed by a blank, the caret after the last blank. One undo step.
    void insertFileTokensAtCaret(const QList<InlineFileInsertion>& files);
    void insertTokenAtCaret(const CanvasToken& token);
    // Deletes the token character at `utf16Location`; with `expected`, only when it carries that
    // token. False (nothing changed, nothing published) otherwise.
    bool removeTokenAt(int utf16Location, const std::optional<CanvasToken>& expected = std::nullopt);
    // Deletes the token at `utf16Location` only when it is a person token with `personId`.
    bool removePersonTokenAt(int utf16Location, const QString& personId);
    // Replaces [start, start + length) with plain text, caret after it, then the edit cycle.
    void replaceRangeWithPlain(const QString& text, int start, int length);
    // Tidies the body with the core's formatter; nothing when it is already tidy.
    void autoFormat();
    static QTextCharFormat defaultTextAttributes();
    // Restyles everything unless an input method is composing; keeps the selection in the text.
    void rehighlightPreservingSelection();
    // Ends the undo step of the edit just made: what is typed next is a step of its own. (The
    // document adds typing that follows an edit block to the block's step, except when it counts as
    // unmodified; nothing here reads that flag.)
    void endUndoStep();

    // The token at `utf16Location`, when that character is one.
    std::optional<CanvasToken> tokenAt(int utf16Location) const;
    // The character format of a U+FFFC standing for `token`, its picture in the document.
    QTextCharFormat formatForToken(const CanvasToken& token) { return tokenFormat(token); }

    // --- The update cycle -------------------------------------------------------------------

    // One update from the screen: a pending action is performed on the next turn of the event
    // loop (then pendingActionPerformed()) and nothing else happens in this pass; otherwise a body
    // that differs from lastEmittedMarkdown is loaded, the caret and selection mapped through the
    // change (CaretMapping).
    void update(const QString& markdownText, const std::optional<CanvasEditorAction>& pendingAction);
    // Performs one action now.
    void perform(const CanvasEditorAction& action);

    QString markdownText() const { return markdownText_; }
    // Property writes from QML are gathered into one update pass on the next turn.
    void setMarkdownText(const QString& markdown);
    std::optional<CanvasEditorAction> pendingAction() const { return pendingAction_; }
    void setPendingAction(const std::optional<CanvasEditorAction>& action);
    QVariant pendingActionValue() const;
    void setPendingActionValue(const QVariant& action);

    QString lastEmittedMarkdown() const { return lastEmittedMarkdown_; }
    bool isUpdatingFromEditor() const { return isUpdatingFromEditor_; }
    bool bodyEmpty() const { return bodyEmpty_; }

    // --- The text view's state, mirrored by the QML item -------------------------------------

    bool focused() const { return focused_; }
    void setFocused(bool focused);
    Q_INVOKABLE void setSelection(int start, int end);
    int selectionStart() const;
    int selectionEnd() const;
    qreal devicePixelRatio() const { return devicePixelRatio_; }
    void setDevicePixelRatio(qreal ratio);
    AppStore* store() const { return store_; }
    // Takes the haptics of the store's services.
    void setStore(AppStore* store);
    void setHaptics(std::shared_ptr<Haptics> haptics);

    // --- Lists and hooks set by the canvas screen --------------------------------------------

    // A list given here stays until the next one; the store is no longer followed.
    void setGoals(std::vector<Goal> goals);
    const std::vector<Goal>& goals() const { return goals_; }
    void setPeople(std::vector<Person> people);
    const std::vector<Person>& people() const { return people_; }
    void setAppleContacts(QList<AppleContactCandidate> contacts);
    const QList<AppleContactCandidate>& appleContacts() const { return appleContacts_; }
    QVariant goalsValue() const;
    void setGoalsValue(const QVariant& goals);
    QVariant peopleValue() const;
    void setPeopleValue(const QVariant& people);
    QVariant appleContactsValue() const;
    void setAppleContactsValue(const QVariant& contacts);

    // Saves an address-book contact as a person before its token goes in; nothing when that failed.
    std::function<std::optional<Person>(const AppleContactCandidate&)> onPromoteAppleContact;
    // Makes the file of a typed inline file name; nothing when no file was made.
    std::function<std::optional<Attachment>(const QString& fileName)> onCreateInlineFile;
    // A file token pasted into the body: the attachment it names from now on (the item's own copy
    // of another item's file), or nothing to keep the token as it is.
    std::function<std::optional<Attachment>(const CanvasToken::File& file)> onPasteFileToken;

    // Pasted markup as the body takes it: each file token goes through onPasteFileToken, once per
    // attachment of one paste.
    void adoptPastedTokens(std::vector<CanvasSegment>& segments);

signals:
    void markdownTextChanged();
    void pendingActionChanged();
    void bodyEmptyChanged();
    void focusedChanged();
    void devicePixelRatioChanged();
    void storeChanged();
    void goalsChanged();
    void peopleChanged();
    void appleContactsChanged();

    // The body binding written by the editor.
    void markdownEdited(const QString& markdown);
    // The pending action was performed; the screen clears it.
    void pendingActionPerformed();
    // The text changed by the user (typing, paste, undo), after styling and publishing.
    void textViewDidChange();
    // To the QML item: move its selection, take the keyboard focus.
    void selectionRequested(int start, int end);
    void focusRequested();

    // Inputs of the canvas screen (taps, long press, popup, pickers, paste).
    void tapAttachment(const QString& attachmentId);
    void tapLocation(const QString& label, const QString& target);
    void tapPerson(const QString& personId, const QString& name);
    void longPressPerson(int utf16Location, const QString& personId, const QString& name);
    void tapURL(const QUrl& url);
    void slashMetaApplied(const QString& key, const QVariant& goalId);
    void requestFilePicker();
    void requestLocationPicker();
    void requestPersonPicker(const QString& query);
    void pasteFile(const QByteArray& data, const QString& fileName, const QString& mimeType);
    void pasteLocation(const QString& label, const QString& target);

private:
    void replaceAll(const QString& markdown, bool undoable);
    void publish(const QString& markdown);
    void insertTokens(const std::vector<CanvasToken>& tokens);
    QTextCharFormat tokenFormat(const CanvasToken& token);
    // The picture named `name`, drawn on first use.
    QVariant picture(const QUrl& name);
    // Puts the pictures of the tokens the text field draws next into the document's own resources.
    void placeVisiblePictures();
    // Places them before each frame of the text field's window.
    void followWindow();
    void detach();
    void followTextLength();
    void setBodyEmpty(bool empty);
    void setCaret(int position);
    void lightHaptic();
    void assignGoals(std::vector<Goal> goals);
    void assignPeople(std::vector<Person> people);
    void followStore();
    void scheduleUpdatePass();
    void onContentsChange(int from, int removed, int added);
    void onContentsChanged();
    int textLength() const;

    QPointer<QTextDocument> document_;
    QPointer<QQuickItem> textItem_; // the text field showing the document, when there is one
    std::unique_ptr<CanvasLineHighlighter> highlighter_;
    QTextCursor selection_;
    QHash<QString, QTextCharFormat> tokenFormats_; // by markup
    QHash<QString, QImage> pictures_;              // by name, as drawn so far
    QSet<QString> placed_;                         // names of the pictures the document holds
    bool picturesDue_ = true;                      // the text or its layout changed since the last placing
    QRectF placedView_;                            // the view they were placed for (large texts)
    QMetaObject::Connection beforeFrame_;
    QMetaObject::Connection windowChange_;

    QString markdownText_;
    std::optional<CanvasEditorAction> pendingAction_;
    bool updatePassScheduled_ = false;
    QString lastEmittedMarkdown_;
    bool isUpdatingFromEditor_ = false;
    bool bodyEmpty_ = true;
    bool focused_ = false;
    qreal devicePixelRatio_ = 1.0;
    int ownEdits_ = 0;
    bool userEdited_ = false;

    AppStore* store_ = nullptr;
    std::shared_ptr<Haptics> haptics_;
    std::vector<Goal> goals_;
    std::vector<Person> people_;
    bool goalsFollowStore_ = true;
    bool peopleFollowStore_ = true;
    QList<AppleContactCandidate> appleContacts_;
};

} // namespace quillet::app
