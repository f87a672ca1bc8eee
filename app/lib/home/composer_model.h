#pragma once

#include "home/composer_chip_list_model.h"
#include "home/composer_mention_matcher.h"
#include "home/composer_removals.h"
#include "home/composer_suggestion_list_model.h"
#include "platform/apple_contact_candidate.h"
#include "store/editor_draft.h"
#include "store/text_keeping.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <quillet/enums.h>
#include <quillet/parsed_input.h>
#include <quillet/slash_query_match.h>

namespace quillet::app {

class AppStore;

// The quick-capture composer: the typed line, its toggles and chip removals, the live chips and
// mention strip derived from them, and the capture itself (straight to the repository).
//
// The line is parsed once per change of anything the parse holds (the text, the store's goals,
// people and categories, the open goal, the local day), and that one result feeds the chips, the
// kind, the placeholder and the toggle; the parser is pure, so this equals parsing on every read.
class ComposerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen's view model")

    // ---- State ----
    Q_PROPERTY(QString composerText READ composerText WRITE setComposerText NOTIFY composerTextChanged)
    Q_PROPERTY(bool composerFocused READ composerFocused WRITE setComposerFocused NOTIFY composerFocusedChanged)
    Q_PROPERTY(QString kindToggle READ kindToggleText WRITE setKindToggleText NOTIFY kindToggleChanged)
    Q_PROPERTY(bool userToggledKind READ userToggledKind NOTIFY kindToggleChanged)
    Q_PROPERTY(bool quickWaiting READ quickWaiting WRITE setQuickWaiting NOTIFY quickWaitingChanged)
    Q_PROPERTY(QStringList dismissedGoals READ dismissedGoals NOTIFY removalsChanged)
    Q_PROPERTY(QStringList dismissedPeople READ dismissedPeople NOTIFY removalsChanged)
    Q_PROPERTY(bool dismissedCategory READ dismissedCategory NOTIFY removalsChanged)
    Q_PROPERTY(bool dismissedDate READ dismissedDate NOTIFY removalsChanged)
    Q_PROPERTY(bool dismissedStatus READ dismissedStatus NOTIFY removalsChanged)
    Q_PROPERTY(bool dismissedPriority READ dismissedPriority NOTIFY removalsChanged)
    Q_PROPERTY(QStringList extraPeopleNames READ extraPeopleNames NOTIFY extraPeopleNamesChanged)
    // What the home screen says under a refused line whose draft is not on disk (kept nowhere, or
    // only in the runtime folder); empty for a line on disk.
    Q_PROPERTY(QString lineNotKeptMessage READ lineNotKeptMessage NOTIFY lineKeepingChanged)

    // ---- Derived ----
    Q_PROPERTY(QString effectiveKind READ effectiveKindText NOTIFY derivedChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY derivedChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY derivedChanged)
    Q_PROPERTY(bool showChips READ showChips NOTIFY derivedChanged)
    Q_PROPERTY(QString sendIcon READ sendIcon NOTIFY derivedChanged)
    Q_PROPERTY(QColor sendCircleColor READ sendCircleColor NOTIFY derivedChanged)
    Q_PROPERTY(QColor sendIconColor READ sendIconColor NOTIFY derivedChanged)
    Q_PROPERTY(QColor capsuleStrokeColor READ capsuleStrokeColor NOTIFY derivedChanged)
    Q_PROPERTY(QColor waitingIconColor READ waitingIconColor NOTIFY quickWaitingChanged)
    Q_PROPERTY(quillet::app::ComposerChipListModel* chips READ chipsModel CONSTANT)
    Q_PROPERTY(quillet::app::ComposerSuggestionListModel* suggestions READ suggestionsModel CONSTANT)

public:
    ComposerModel(AppStore& store, QObject* parent = nullptr);
    ~ComposerModel() override;

    // ---- State ----
    const QString& composerText() const { return text_; }
    // Going from empty to non-empty starts a new capture cycle (resetDismissed).
    void setComposerText(const QString& text);
    bool composerFocused() const { return focused_; }
    void setComposerFocused(bool focused);
    ItemKind kindToggle() const { return kindToggle_; }
    QString kindToggleText() const;
    // Sets the kind for an empty field without counting as a touch of the toggle (the empty
    // state's "write a note" row); "note" or "task".
    void setKindToggle(ItemKind kind);
    void setKindToggleText(const QString& kind);
    bool userToggledKind() const { return userToggledKind_; }
    bool quickWaiting() const { return quickWaiting_; }
    void setQuickWaiting(bool on);
    const ComposerRemovals& removals() const { return removals_; }
    QStringList dismissedGoals() const;
    QStringList dismissedPeople() const;
    bool dismissedCategory() const { return removals_.category; }
    bool dismissedDate() const { return removals_.date; }
    bool dismissedStatus() const { return removals_.status; }
    bool dismissedPriority() const { return removals_.priority; }
    QStringList extraPeopleNames() const;
    // A line storage refused whose draft could not be written either: it is only in the field, and
    // a quit over it is held (QuitGuard).
    bool lineKeptNowhere() const { return lineKeeping_ == TextKeeping::nowhere; }
    // Only the runtime folder took its draft: the logout takes it away, and a quit is held as well.
    bool lineKeptUntilLogout() const { return lineKeeping_ == TextKeeping::untilLogout; }
    QString lineNotKeptMessage() const;
    // The device's contacts the mention strip offers, filled by the home screen's preload.
    const QList<AppleContactCandidate>& appleContactsCache() const { return appleContactsCache_; }
    void setAppleContactsCache(const QList<AppleContactCandidate>& contacts);

    // ---- Derived ----
    ItemKind effectiveKind() const;
    QString effectiveKindText() const;
    bool hasText() const;
    QString placeholder() const;
    bool showChips() const;
    QString sendIcon() const;
    QColor sendCircleColor() const;
    QColor sendIconColor() const;
    QColor capsuleStrokeColor() const;
    QColor waitingIconColor() const;
    ComposerChipListModel* chipsModel() { return &chips_; }
    ComposerSuggestionListModel* suggestionsModel() { return &suggestions_; }
    const std::vector<ComposerChip>& chips() const { return chips_.chips(); }
    const std::vector<ComposerSuggestion>& suggestions() const { return suggestions_.suggestions(); }
    // The "@" word at the end of the text, when there is one.
    const std::optional<SlashQueryMatch>& mention() const { return mention_; }

    // ---- Actions ----
    // The capture: parses afresh and stores the item; false when nothing was stored. A failure
    // keeps everything typed, the line also in a draft for the next start, and tells the user.
    Q_INVOKABLE bool submit();
    // The send button: captures with text, else only focuses the field.
    Q_INVOKABLE void pressSend();
    // Forgets every chip removal and picked name.
    Q_INVOKABLE void resetDismissed();
    // A tap on the chip at `row`.
    Q_INVOKABLE void dismissChip(int row);
    // A tap on a Note/Task segment ("note" or "task").
    Q_INVOKABLE void selectKind(const QString& kind);
    void selectKind(ItemKind kind);
    Q_INVOKABLE void toggleWaiting() { setQuickWaiting(!quickWaiting_); }
    // A tap on the suggestion at `row`.
    Q_INVOKABLE void pickSuggestion(int row);
    // Takes the "@" word at [location, location + length) (UTF-16) out of the text and adds `name`
    // to the capture's people.
    Q_INVOKABLE void applyMention(const QString& name, qint64 location, qint64 length);
    // Saves the device contact as a person first; with no person the composer stays as it was.
    void pickContact(const AppleContactCandidate& candidate);

signals:
    void composerTextChanged();
    void composerFocusedChanged();
    void kindToggleChanged();
    void quickWaitingChanged();
    void removalsChanged();
    void extraPeopleNamesChanged();
    void lineKeepingChanged();
    void derivedChanged();
    void appleContactsCacheChanged();

private:
    struct Derived {
        ItemKind effectiveKind;
        bool hasText;
        bool showChips;
        bool focused;
        friend bool operator==(const Derived&, const Derived&) = default;
    };
    Derived derived() const;
    // Runs `change`, then brings chips, strip and derived values up to date.
    template <typename Change> void changing(Change&& change);
    void reparse();
    void refreshMention();
    void refreshChips();
    void setRemovals(ComposerRemovals removals);
    void setExtraPeople(std::vector<std::string> names);
    // The line into the composer's draft, which the next start puts back here (storage refused
    // it, or the file is damaged); nothing for a blank line.
    void keepLineDraft();
    // The line is in a draft: its file goes once it is filed or cleared.
    void dropLineDraft();
    // The line's draft names the item about to be made of it, or is set aside while it is stored.
    void noteLineFiledAs(const std::string& itemId);
    EditorDraft lineDraft() const;
    void setLineKeeping(TextKeeping keeping);

    AppStore& store_;
    QString text_;
    std::string textUtf8_;
    bool focused_ = false;
    ItemKind kindToggle_ = ItemKind::task;
    bool userToggledKind_ = false;
    bool quickWaiting_ = false;
    bool lineFromDraft_ = false;
    // The line's draft is set aside while its item is stored.
    bool lineAside_ = false;
    // Where the last draft of a refused line went; onDisk too for a line with nothing to keep.
    TextKeeping lineKeeping_ = TextKeeping::onDisk;
    ComposerRemovals removals_;
    std::vector<std::string> extraPeopleNames_;
    QList<AppleContactCandidate> appleContactsCache_;

    ParsedInput parsed_;
    std::string parsedDay_;
    std::optional<SlashQueryMatch> mention_;
    ComposerMentionMatcher matcher_;
    ComposerChipListModel chips_;
    ComposerSuggestionListModel suggestions_;
};

} // namespace quillet::app
