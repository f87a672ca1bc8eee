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

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include <quillet/attachment.h>
#include <quillet/inline_tag_state.h>
#include <quillet/item.h>

namespace quillet::app {

class AppStore;

// The editing state of the full-screen editor of one item: title and body as typed, the item as
// last saved or re-read, and the body's tokens as last reconciled with the item's fields.
//
// Title and body are saved 550 ms after the last change, at once on title Return, on close and
// on quit. A failed write keeps the typed text pending (the item keeps its stored values) so the
// next save writes it again. Attachments whose file tokens leave the body are deleted only when
// the editor closes, only when their tokens are still gone then (so undo and cut-and-paste keep
// the file) and only when they are the item's own.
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
    // Takes a body change into the item: remembers removed file tokens (step A saves title and
    // body first) and writes the fields of a changed inline tag state.
    void reconcileInlineTags(const QString& newBody);

    // The top bar's auto-format button: the editor tidies the body.
    Q_INVOKABLE void requestAutoFormat() { setPendingEditorAction(CanvasEditorAction::autoFormat()); }
    // Title Return: save now, then move the caret into the body.
    Q_INVOKABLE void submitTitle();
    // The back button, Escape, the cover closing or the app quitting: save, then delete the
    // attachments whose tokens are still gone.
    Q_INVOKABLE void disappear();
    // Deletes the item (the store's toast offers Undo); no save first, none afterwards.
    Q_INVOKABLE void deleteItem();

    // Re-reads the item from the repository; a failed or empty read keeps the current one.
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

private:
    void load();
    void cancelSave();
    std::string savingTitle() const;
    void reportFailedSave();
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
    QPointer<RichCanvasTextView> editor_;
    CanvasHeaderChipListModel headerChips_;
    CanvasPlaceAndPersonActions placeAndPersonActions_{*this};
    CanvasAttachmentStripModel strip_;
    QPointer<HomeViewModel> home_;
    CanvasAttachmentController attachments_{*this};
    CanvasDateSheetModel dateSheet_{*this};
};

} // namespace quillet::app
