#pragma once

#include "editor/body/canvas_editor_action.h"
#include "editor/body/rich_canvas_text_view.h"
#include "editor/canvas_attachment_controller.h"
#include "editor/canvas_attachment_strip_model.h"
#include "editor/canvas_date_sheet_model.h"
#include "editor/canvas_header_chip_list_model.h"
#include "editor/canvas_place_and_person_actions.h"
#include "home/home_view_model.h"
#include "platform/scheduler.h"
#include "store/editor_draft.h"
#include "store/text_keeping.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include <quillet/attachment.h>
#include <quillet/inline_tag_state.h>
#include <quillet/item.h>
#include <quillet/item_patch.h>

namespace quillet::app {

class AppStore;

// The editing state of the full-screen editor of one item: title and body as typed, the item as
// last saved or re-read, and the body's tokens as last reconciled with the item's fields.
//
// Title and body are saved 550 ms after the last change, at once on title Return, on close and
// on quit. A failed write keeps the typed text pending (the item keeps its stored values) and
// shows it as not saved; it is written again on the next change, on Retry and Back, after every
// reload of the store (which follows any write that worked) and on quit. Meanwhile a draft on disk
// holds it, brought up to date by every refused write and before every write (set aside for the
// write when it cannot be), removed once nothing is left unsaved, so the next start writes it also
// after a kill (and never over a later write); when no draft can be written either, the text is
// shown as kept nowhere and a quit over it is held. Back does not close the editor over text it
// could not store. Attachments whose file tokens leave the body are deleted only when the editor
// closes, only when their tokens are still gone then (so undo and cut-and-paste keep the file) and
// only when they are the item's own.
//
// Every write goes only over the stored version the editor last saw. A version stored elsewhere
// meanwhile (a pull) is taken into title and body when nothing typed is unsaved, the caret
// staying with the text it stood in; over unsaved text it is kept as a conflict copy and the typed text is
// written, resting on the server version the editor showed, so the Host PC sees the conflict.
class BlankCanvasViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(quillet::app::AppStore* store READ store WRITE setStore NOTIFY storeChanged)
    // The item is taken from the store by id once both are set.
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY itemChanged)
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText NOTIFY titleTextChanged)
    Q_PROPERTY(QString bodyText READ bodyText WRITE setBodyText NOTIFY bodyTextChanged)
    Q_PROPERTY(QVariant pendingEditorAction READ pendingEditorActionValue WRITE setPendingEditorActionValue
                   NOTIFY pendingEditorActionChanged)
    // The item's attachments without a file token in the body: the strip under the body.
    Q_PROPERTY(quillet::app::CanvasAttachmentStripModel* unembeddedAttachments READ unembeddedAttachmentsModel CONSTANT)
    // The home screen's model, whose address-book preload feeds the body's mention popup.
    Q_PROPERTY(quillet::app::HomeViewModel* home READ home WRITE setHome NOTIFY homeChanged)
    Q_PROPERTY(quillet::app::CanvasHeaderChipListModel* headerChips READ headerChips CONSTANT)
    // "Mon, 3 Feb 2025" of the item's day.
    Q_PROPERTY(QString dateText READ dateText NOTIFY itemChanged)
    Q_PROPERTY(quillet::app::CanvasPlaceAndPersonActions* placeAndPersonActions READ placeAndPersonActions CONSTANT)
    // Files, photos, camera, the preview and the strip's actions.
    Q_PROPERTY(quillet::app::CanvasAttachmentController* attachments READ attachments CONSTANT)
    Q_PROPERTY(quillet::app::CanvasDateSheetModel* dateSheet READ dateSheet CONSTANT)
    // The typed title or body could not be stored: shown over the editor until a write works.
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saveFailedChanged)
    // Nor could a draft take it (every folder refused): the text is only in this window, and a quit
    // over it is held (QuitGuard).
    Q_PROPERTY(bool keptNowhere READ keptNowhere NOTIFY keepingChanged)
    // What the banner over the editor says while saveFailed.
    Q_PROPERTY(QString saveFailedMessage READ saveFailedMessage NOTIFY keepingChanged)

public:
    static constexpr int saveDebounceMs = 550;

    explicit BlankCanvasViewModel(QObject* parent = nullptr);
    BlankCanvasViewModel(AppStore& store, const Item& item, QObject* parent = nullptr);
    // Drops a pending save without writing: the screen saves on its way out, never from here.
    ~BlankCanvasViewModel() override;

    // The attachment ids of the body's file tokens.
    static std::set<std::string> extractInlineFileIds(std::string_view body);

    AppStore* store() const { return store_; }
    void setStore(AppStore* store);
    QString itemId() const { return itemId_; }
    void setItemId(const QString& itemId);
    bool loaded() const { return item_.has_value(); }
    // Only meaningful while loaded().
    const Item& item() const { return *item_; }

    QString titleText() const { return titleText_; }
    void setTitleText(const QString& text);
    QString bodyText() const { return bodyText_; }
    void setBodyText(const QString& text);
    const InlineTagState& lastInlineTags() const { return lastInlineTags_; }
    const std::set<std::string>& lastInlineFileIds() const { return lastInlineFileIds_; }
    // A freshly stored attachment whose token is about to go into the body.
    void rememberInlineFileId(const std::string& id) {
        lastInlineFileIds_.insert(id);
        announcedFileIds_.insert(id);
    }
    CanvasAttachmentController* attachments() { return &attachments_; }
    CanvasDateSheetModel* dateSheet() { return &dateSheet_; }
    // Attachments whose tokens left the body; deleted on close unless their tokens come back.
    const std::set<std::string>& removedFileIds() const { return removedFileIds_; }
    const std::optional<CanvasEditorAction>& pendingEditorAction() const { return pendingEditorAction_; }
    void setPendingEditorAction(const std::optional<CanvasEditorAction>& action);
    bool hasPendingSave() const { return saveTimer_ != 0; }
    bool deleted() const { return deleted_; }
    bool saveFailed() const { return saveFailed_; }
    bool keptNowhere() const { return keeping_ == TextKeeping::nowhere; }
    // Only the runtime folder took its draft: the logout takes the text away, and a quit over it is
    // held as well.
    bool keptUntilLogout() const { return keeping_ == TextKeeping::untilLogout; }
    QString saveFailedMessage() const;
    // Title or body hold typed text the item does not have yet.
    bool holdsUnsavedText() const;
    // The server version the typed text rests on; the editor's writes hand it to the Host PC.
    std::int64_t baseServerSeq() const { return baseServerSeq_; }

    std::vector<Attachment> unembeddedAttachments() const;
    CanvasAttachmentStripModel* unembeddedAttachmentsModel() { return &strip_; }

    HomeViewModel* home() const { return home_; }
    // Loads the device contacts once the editor is shown, only when access was already given;
    // a result that comes after the editor closed is dropped.
    void setHome(HomeViewModel* home);

    // A link tapped in the body: opened like the home list's links, refused ones toasted.
    Q_INVOKABLE void openLink(const QString& link);

    // (Re)starts the debounced save.
    Q_INVOKABLE void scheduleSave();
    // Cancels the pending save and writes title and body when they differ from the item.
    Q_INVOKABLE void flushSaveNow();
    // The failure banner's Retry.
    Q_INVOKABLE void retrySave();
    // Takes a body change into the item: remembers removed file tokens (step A saves title and
    // body first) and writes the fields of a changed inline tag state.
    void reconcileInlineTags(const QString& newBody);

    // The top bar's auto-format button: the editor tidies the body.
    Q_INVOKABLE void requestAutoFormat() { setPendingEditorAction(CanvasEditorAction::autoFormat()); }
    // Title Return: save now, then move the caret into the body.
    Q_INVOKABLE void submitTitle();
    // The back button and Escape: saves as disappear() does; false, and nothing else happens,
    // while the typed text cannot be stored (the editor stays open with it).
    Q_INVOKABLE bool leave();
    // The cover closing or the app quitting: save (text storage refuses stays in the draft for the
    // next start), then delete the attachments whose tokens are still gone.
    Q_INVOKABLE void disappear();
    // Deletes the item (the store's toast offers Undo); no save first, none afterwards.
    Q_INVOKABLE void deleteItem();

    // Re-reads the item from the repository; a failed or empty read keeps the current one. A
    // version stored elsewhere is followed as the class comment says.
    Q_INVOKABLE void rereadItem();
    // Writes a changed item into the screen (the header's chip taps).
    void replaceItem(const Item& item);

    CanvasHeaderChipListModel* headerChips() { return &headerChips_; }
    CanvasPlaceAndPersonActions* placeAndPersonActions() { return &placeAndPersonActions_; }
    QString dateText() const;
    // A chip tap: priority, status and pin are cleared in the screen at once and written alone; a
    // goal is unlinked and the item re-read; a person opens WhatsApp, or the editor without a number.
    Q_INVOKABLE void tapHeaderChip(const QString& action, const QString& targetId);
    // The person chip's menu: the person menu, a divider and "Unlink"; built from the link itself
    // when the person is found nowhere.
    Q_INVOKABLE QVariantMap personChipMenu(const QString& personId) const;
    Q_INVOKABLE void runPersonChipMenuEntry(const QString& personId, const QString& key);

    // Gives the editor the store's lists and the hooks that answer it.
    Q_INVOKABLE void attachEditor(quillet::app::RichCanvasTextView* editor);

signals:
    void storeChanged();
    void itemIdChanged();
    void itemChanged();
    void titleTextChanged();
    void bodyTextChanged();
    void pendingEditorActionChanged();
    void unembeddedAttachmentsChanged();
    // Opens the person editor with the person's fields; its save re-reads the item.
    void editPersonRequested(const QVariantMap& person);
    void homeChanged();
    void saveFailedChanged();
    void keepingChanged();
    // Title and body now hold a version stored elsewhere: the fields take it in, also the one
    // with the caret (nothing typed there was unsaved).
    void storedTextTaken();

private:
    // What a stored version that differs from `item_` meant.
    enum class Follow {
        adopted,  // the version the editor saw, other fields, an acknowledgement, or a text it holds
        taken,    // a new text, now in title and body
        keptBoth, // a new text kept as a conflict copy; the typed text is to be written over it
        blocked,  // a new text the copy could not keep: nothing may be written over it
    };
    enum class Written { yes, nothingToWrite, no };
    // Whether a write is the user's own request (Back, Retry, Return, quit) or a debounced one.
    enum class Attempt { debounced, requested };

    void load();
    // Shows `item`'s stored title and body as the version the editor saw.
    void start(const Item& item);
    void resumeDraft();
    // After every reload of the store: follows a version stored elsewhere, retries a failed write.
    void storeReloaded();
    void reread(bool sameVersionToo);
    void cancelSave();
    void scheduleSaveIn(int delayMs);
    std::string savingTitle() const;
    void reportFailedSave(Attempt attempt);
    void setSaveFailed(bool failed);
    void setKeeping(TextKeeping keeping);
    // A quit was asked for: unsaved text is written now, or kept in a draft.
    void retryBeforeQuit();
    // The typed text into the draft on disk (nothing when all of it is stored).
    void keepDraft();
    // `title` and `body` as a draft over the version the editor saw.
    EditorDraft draftOf(const std::string& title, const std::string& body) const;
    // A draft kept meanwhile takes the text a write is about to store (or is set aside for it), so
    // that no older text outlives that write.
    void refreshDraft(const ItemPatch& patch);
    // After that write: a draft set aside for it goes with the rest once the text is stored, and is
    // the item's draft again when the write was refused.
    void settleDraftAside(bool stored);
    // Inside the transaction of the conflict copy of a version the typed text goes over.
    void noteKeptCopy(const Item& copy);
    Follow follow(const Item& stored);
    void takeText(const Item& stored);
    // Writes `patch()` over the version the editor saw, following versions stored elsewhere
    // meanwhile; a patch of none means there is nothing (left) to write.
    Written writeShown(const std::function<std::optional<ItemPatch>()>& patch, Attempt attempt);
    void flush(Attempt attempt);
    std::optional<ItemPatch> typedTextPatch() const;
    static std::size_t textKey(const Item& item);
    void applyTagState(const std::string& body);
    void deleteRemovedAttachments();
    bool ownsLiveAttachment(const std::string& id) const;
    void feedEditorContacts();
    void updateStrip();
    void updateHeaderChips();
    const ItemPersonLink* personLink(const QString& personId) const;
    void unlink(bool goal, const QString& id);
    QVariant pendingEditorActionValue() const;
    void setPendingEditorActionValue(const QVariant& action);

    QPointer<AppStore> store_;
    QString itemId_;
    std::optional<Item> item_;
    QString titleText_;
    QString bodyText_;
    InlineTagState lastInlineTags_;
    std::set<std::string> lastInlineFileIds_;
    std::set<std::string> removedFileIds_;
    // Remembered before their tokens reached the body; kept out of the strip until they do.
    std::set<std::string> announcedFileIds_;
    std::optional<CanvasEditorAction> pendingEditorAction_;
    Scheduler::TimerId saveTimer_ = 0;
    bool deleted_ = false;
    bool saveFailed_ = false;
    // A write or a conflict copy of this editor is under way: the reload it makes is no version
    // stored elsewhere.
    bool busy_ = false;
    // The typed text is in a draft on disk (storage refused it).
    bool draftKept_ = false;
    // That draft, older than the text being written, is set aside for the write.
    bool draftAside_ = false;
    // Where the last draft of the typed text went; onDisk too while nothing is unsaved.
    TextKeeping keeping_ = TextKeeping::onDisk;
    std::int64_t baseServerSeq_ = 0;
    // `item_`'s title and body are a version the editor showed (not one it only kept aside).
    bool itemTextShown_ = true;
    // Versions (title, body and time of the write) the editor showed or wrote, and those it kept
    // as conflict copies: their coming back (an echo of an earlier push) is no new version.
    std::unordered_set<std::size_t> shownTexts_;
    std::unordered_set<std::size_t> keptTexts_;
    QPointer<RichCanvasTextView> editor_;
    CanvasHeaderChipListModel headerChips_;
    CanvasPlaceAndPersonActions placeAndPersonActions_{*this};
    CanvasAttachmentStripModel strip_;
    QPointer<HomeViewModel> home_;
    CanvasAttachmentController attachments_{*this};
    CanvasDateSheetModel dateSheet_{*this};
};

} // namespace quillet::app
