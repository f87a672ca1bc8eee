/*
 * Holds the composer's typed line and what is derived from it: the parse, the chips, the mention
 * suggestions and the effective kind. Changes run inside changing(), which refreshes the chips and
 * signals when derived values differ; new text or new store context is parsed again first.
 * Dismissed chips and picked people are kept beside the text and override the parse, both in the
 * chips shown and in the item submit() files. A line the store refuses is kept as a draft, and how
 * well it is kept is reported to the quit guard.
 */
#include "home/composer_model.h"

#include "home/composer_rules.h"
#include "store/app_store.h"
#include "store/conversions.h"
#include "theme/color_from_hex.h"
#include "theme/theme.h"

#include <algorithm>
#include <quillet/canvas_formatter.h>
#include <quillet/ids.h>
#include <quillet/text.h>

namespace quillet::app {

ComposerModel::ComposerModel(AppStore& store, QObject* parent)
    : QObject(parent), store_(store), chips_(this), suggestions_(this) {
    matcher_.setPeople(store_.people());
    // Nothing can be connected to this object yet, so these two run without changing(). The chips
    // are made from the parse, so the parse comes first.
    reparse();
    refreshChips();

    // The same text can parse differently once goals, categories or the active goal change. The
    // mention suggestions depend only on the text, the people and the contacts, so they are left
    // alone here.
    const auto contextChanged = [this] { changing([this] { reparse(); }); };
    connect(&store_, &AppStore::goalsChanged, this, contextChanged);
    connect(&store_, &AppStore::categoriesChanged, this, contextChanged);
    connect(&store_, &AppStore::activeGoalIdChanged, this, contextChanged);
    // A parse names today's date, so the chips are made again when the local day turns.
    connect(&store_, &AppStore::localDayChanged, this, [this] {
        // Typing after midnight may already have parsed the line for the new day; then there is
        // nothing to do.
        if (store_.parseContext().todayISO != parsedDay_) changing([this] { reparse(); });
    });
    // A damaged file takes the window away and refuses every write: a typed line waits as a draft,
    // which the first start on a mended file puts back here, to be filed as typed.
    connect(&store_, &AppStore::databaseDamaged, this, &ComposerModel::keepLineDraft);
    // Quitting with a refused line in the field: the draft takes the line as it is now.
    connect(&store_, &AppStore::openEditorsSaveRequested, this, [this] {
        if (lineFromDraft_) keepLineDraft();
    });
    // A quit asked for over a refused line tries its draft once more, and again every few seconds
    // while that quit is held; so does every reload (which follows any write that worked, and each
    // activation) while the line is not on disk, as room may be back.
    const auto retry = [this] {
        // A line that has a draft is written again even when it counts as on disk, because it may
        // have been edited since that write.
        if (lineFromDraft_ || lineKeeping_ != TextKeeping::onDisk) keepLineDraft();
    };
    connect(&store_.quitGuard(), &QuitGuard::retryRequested, this, retry);
    connect(&store_.quitGuard(), &QuitGuard::retryDue, this, retry);
    connect(&store_, &AppStore::reloaded, this, [this] {
        if (lineKeeping_ != TextKeeping::onDisk) keepLineDraft();
    });
    if (const std::optional<EditorDraft> draft = store_.takeEditorDraft(EditorDraft::composerLineId)) {
        setComposerText(QString::fromStdString(draft->title));
        // Compared after the text is in, because the kind can follow from the text. The kind is
        // marked as the user's choice only where the text alone would give another one.
        if (effectiveKind() != draft->kind) selectKind(draft->kind);
        // Its file goes once the line is filed or cleared.
        lineFromDraft_ = true;
        store_.showToast(QStringLiteral("Unsaved changes restored"), std::nullopt, false, std::nullopt);
    }
    connect(&store_, &AppStore::peopleChanged, this, [this] {
        changing([this] {
            // The matcher needs the new list before refreshMention() asks it for suggestions.
            matcher_.setPeople(store_.people());
            reparse();
            refreshMention();
        });
    });
}

ComposerModel::~ComposerModel() = default;

// ---- State ---------------------------------------------------------------------------------------

void ComposerModel::setComposerText(const QString& typed) {
    const QString text = ComposerRules::singleLine(typed);
    if (text == text_) {
        // A pasted break that made no change here still has to leave the field.
        if (typed != text) emit composerTextChanged();
        return;
    }
    changing([&] {
        // Worked out before text_ is overwritten. Going from "" to "b" starts a new line and
        // forgets earlier dismissals; going from "b" to "bu" does not, so a dismissed chip stays
        // away while typing goes on.
        const bool startsCycle = text_.isEmpty() && !text.isEmpty();
        text_ = text;
        textUtf8_ = text.toStdString();
        if (text_.isEmpty()) dropLineDraft();
        emit composerTextChanged();
        if (startsCycle) resetDismissed();
        reparse();
        refreshMention();
    });
}

void ComposerModel::setComposerFocused(bool focused) {
    if (focused == focused_) return;
    changing([&] {
        focused_ = focused;
        emit composerFocusedChanged();
    });
}

void ComposerModel::setQuickWaiting(bool on) {
    if (on == quickWaiting_) return;
    changing([&] {
        quickWaiting_ = on;
        emit quickWaitingChanged();
    });
}

QStringList ComposerModel::dismissedGoals() const {
    QStringList out;
    for (const std::string& id : removals_.goals) out << qs(id);
    return out;
}

QStringList ComposerModel::dismissedPeople() const {
    QStringList out;
    for (const std::string& name : removals_.people) out << qs(name);
    return out;
}

QStringList ComposerModel::extraPeopleNames() const { return toStringList(extraPeopleNames_); }

void ComposerModel::setAppleContactsCache(const QList<AppleContactCandidate>& contacts) {
    if (contacts == appleContactsCache_) return;
    changing([&] {
        appleContactsCache_ = contacts;
        matcher_.setContacts(appleContactsCache_);
        emit appleContactsCacheChanged();
        refreshMention();
    });
}

void ComposerModel::setRemovals(ComposerRemovals removals) {
    if (removals == removals_) return;
    removals_ = std::move(removals);
    emit removalsChanged();
}

void ComposerModel::setExtraPeople(std::vector<std::string> names) {
    if (names == extraPeopleNames_) return;
    extraPeopleNames_ = std::move(names);
    emit extraPeopleNamesChanged();
}

// ---- Derived -------------------------------------------------------------------------------------

ItemKind ComposerModel::effectiveKind() const {
    return ComposerRules::effectiveKind(parsed_, textUtf8_, userToggledKind_, kindToggle_);
}

QString ComposerModel::effectiveKindText() const { return enumText(effectiveKind()); }

QString ComposerModel::kindToggleText() const { return enumText(kindToggle_); }

// Sets the kind without marking it as the user's choice; selectKind() does both.
void ComposerModel::setKindToggle(ItemKind kind) {
    if (kind == kindToggle_) return;
    changing([&] {
        kindToggle_ = kind;
        emit kindToggleChanged();
    });
}

void ComposerModel::setKindToggleText(const QString& kind) {
    if (const auto value = enumFromText<ItemKind>(kind)) setKindToggle(*value);
}

bool ComposerModel::hasText() const { return !text::trimmedView(textUtf8_).empty(); }

QString ComposerModel::placeholder() const {
    return effectiveKind() == ItemKind::note ? QStringLiteral("Write a note...") : QStringLiteral("What's on your mind?");
}

// Picked people are not part of the text, so they keep the chips showing even when the field is
// blank.
bool ComposerModel::showChips() const {
    return !text::trimWhitespace(textUtf8_).empty() || !extraPeopleNames_.empty();
}

QString ComposerModel::sendIcon() const { return hasText() ? QStringLiteral("arrow_up") : QStringLiteral("wave"); }

QColor ComposerModel::sendCircleColor() const {
    return hasText() ? themePalette().qlAccent : themePalette().qlAccentIndigo;
}

QColor ComposerModel::sendIconColor() const {
    return hasText() ? QColor(Qt::white) : colorFromHex(u"#C7D2FE");
}

QColor ComposerModel::capsuleStrokeColor() const {
    return colorFromHex(hasText() || focused_ ? u"#323644" : u"#24262E");
}

QColor ComposerModel::waitingIconColor() const {
    return quickWaiting_ ? themePalette().qlAccent : themePalette().qlInkMuted;
}

ComposerModel::Derived ComposerModel::derived() const {
    return {effectiveKind(), hasText(), showChips(), focused_};
}

// Compares the derived values from before and after `change`, so whatever affects them has to be
// altered inside it: an earlier change would already be in the first snapshot. The chips are
// refreshed before the signal, so its receivers see the new ones. Calls may nest, as when
// setComposerText() calls resetDismissed(); each level compares with its own start and may signal
// by itself.
template <typename Change> void ComposerModel::changing(Change&& change) {
    const Derived before = derived();
    change();
    refreshChips();
    if (!(before == derived())) emit derivedChanged();
}

void ComposerModel::reparse() {
    const ParseContext& context = store_.parseContext();
    parsed_ = store_.parser().parse(textUtf8_, context);
    parsedDay_ = context.todayISO;
}

void ComposerModel::refreshMention() {
    // The mention is looked for at the end of the line, a position counted in UTF-16 units as
    // QString does, although the text is passed as UTF-8. The match carries its location and
    // length in UTF-16 units too, ready for applyMention() to cut it out of text_. Without a match
    // the suggestions are emptied.
    mention_ = QuilletCanvasFormatter::mentionQuery(textUtf8_, text_.size());
    suggestions_.setSuggestions(mention_ ? matcher_.suggestions(mention_->query) : std::vector<ComposerSuggestion>{});
}

void ComposerModel::refreshChips() {
    chips_.setChips(ComposerRules::chips(parsed_, removals_, extraPeopleNames_, quickWaiting_));
}

// ---- Actions -------------------------------------------------------------------------------------

EditorDraft ComposerModel::lineDraft() const {
    // The whole line goes into the title untrimmed, with the kind it would be filed as, which the
    // constructor compares on restoring. Dismissals and picked people are not put in.
    EditorDraft draft;
    draft.itemId = EditorDraft::composerLineId;
    draft.kind = effectiveKind();
    draft.title = textUtf8_;
    return draft;
}

void ComposerModel::keepLineDraft() {
    // A blank line has nothing to lose, so it counts as kept and clears any earlier warning.
    if (text::trimmedView(textUtf8_).empty()) return setLineKeeping(TextKeeping::onDisk);
    const TextKeeping kept = store_.keepEditorDraft(lineDraft());
    // Only ever set here, not cleared on failure: an earlier draft may still exist and has to be
    // dropped later.
    if (kept != TextKeeping::nowhere) lineFromDraft_ = true;
    setLineKeeping(kept);
}

// Before the item is stored: a start that ends before the draft goes then knows the line is filed.
// A draft that cannot say so (no room) is set aside instead, which takes no room: a start that finds
// it so looks for the line among the items. Put back if the item is refused.
void ComposerModel::noteLineFiledAs(const std::string& itemId) {
    // Without a draft no later start could bring the line back, so there is nothing to mark.
    if (!lineFromDraft_) return;
    EditorDraft draft = lineDraft();
    draft.madeItemId = itemId;
    if (store_.keepEditorDraft(draft) != TextKeeping::nowhere) return;
    store_.setEditorDraftAside(EditorDraft::composerLineId);
    // Tells the failure path in submit() that the draft has to be put back.
    lineAside_ = true;
}

void ComposerModel::dropLineDraft() {
    lineAside_ = false;
    // The flag is tested and cleared in one step, so emptying a field that never had a draft makes
    // no call to drop one.
    if (std::exchange(lineFromDraft_, false)) store_.dropEditorDraft(EditorDraft::composerLineId);
    setLineKeeping(TextKeeping::onDisk);
}

void ComposerModel::setLineKeeping(TextKeeping keeping) {
    // The guard is told every outcome, also a repeated one; only the signal is limited to real
    // changes.
    store_.quitGuard().setKeeping(this, keeping);
    if (lineKeeping_ == keeping) return;
    lineKeeping_ = keeping;
    emit lineKeepingChanged();
}

QString ComposerModel::lineNotKeptMessage() const {
    switch (lineKeeping_) {
    case TextKeeping::nowhere:
        return QStringLiteral("Not filed, and no copy could be kept on disk: this line is only in this window. "
                              "Free some space and send it again.");
    case TextKeeping::untilLogout:
        return QStringLiteral("Not filed, and no copy could be kept on disk: this line is kept in memory only, "
                              "until you log out. Free some space and send it again.");
    case TextKeeping::onDisk:
        break;
    }
    return {};
}

// Files the line as an item: parse, apply the user's overrides, store, drop the draft, reload,
// then empty the composer. Returns false for a blank line, which changes nothing, and for a
// refused one, which stays in the field.
bool ComposerModel::submit() {
    const std::string rawText = text::trimWhitespaceAndNewlines(textUtf8_);
    if (rawText.empty()) return false;

    // Parsed again with the store's present context, so the item does not rest on parsed_, which
    // dates from the last change.
    const ParsedInput parsed = store_.parser().parse(textUtf8_, store_.parseContext());
    const ItemKind kind = ComposerRules::effectiveKind(parsed, textUtf8_, userToggledKind_, kindToggle_);
    std::vector<std::string> goalIds;
    for (const GoalMatch& goal : ComposerRules::goals(parsed, removals_)) goalIds.push_back(goal.id);
    const std::vector<std::string> people = ComposerRules::peopleNames(parsed, extraPeopleNames_, removals_);
    const ItemStatus status = ComposerRules::status(parsed, removals_, quickWaiting_);
    const ItemPriority priority = removals_.priority ? ItemPriority::normal : parsed.priority;
    // One dismissal covers both day and time: with removals_.date set, a line parsed to a day and
    // 15:00 is filed with neither.
    const std::optional<std::string> date = removals_.date ? std::nullopt : parsed.targetDate;
    const std::optional<std::string> time = removals_.date ? std::nullopt : parsed.targetTime;
    const std::optional<std::string> category = removals_.category ? std::nullopt : parsed.category;

    Item item;
    try {
        item = store_.db().inTransaction([&] {
            Item made = store_.repo().createItem(parsed.title, rawText, kind, status, priority, "", date,
                                                 time, goalIds, people, category, {}, false);
            // Called inside the transaction, where the new id is known but the transaction has not
            // yet ended.
            noteLineFiledAs(made.id);
            return made;
        });
    } catch (const std::exception& error) {
        // The typed capture stays in the field so nothing is lost.
        store_.services().console->error(QStringLiteral("createItem"), QString::fromUtf8(error.what()));
        store_.showToast(QStringLiteral("Failed to create item"), std::nullopt, false, std::nullopt);
        // The set-aside draft comes back before keepLineDraft() writes. That write leaves
        // madeItemId unset, so the draft no longer names an item that was not stored.
        if (std::exchange(lineAside_, false)) store_.putEditorDraftBack(EditorDraft::composerLineId);
        // On disk at once, as for a damaged file: neither a quit nor a kill loses it.
        keepLineDraft();
        return false;
    }

    // Must come before reloadAll(): the text is still in the field, and the reloaded handler would
    // keep the filed line as a draft again if lineKeeping_ were not yet onDisk.
    dropLineDraft();
    store_.services().haptics->impact(HapticStyle::light);
    store_.reloadAll();
    store_.scheduleDebouncedSync();
    store_.showToast(item.kind == ItemKind::task ? QStringLiteral("Task saved") : QStringLiteral("Note saved"),
                     std::nullopt, false, std::nullopt);

    changing([&] {
        if (!text_.isEmpty()) {
            text_.clear();
            textUtf8_.clear();
            emit composerTextChanged();
            reparse();
            refreshMention();
        }
        if (quickWaiting_) {
            quickWaiting_ = false;
            emit quickWaitingChanged();
        }
        // Only the mark of a user's choice is cleared; kindToggle_ keeps its value for the next
        // line.
        if (userToggledKind_) {
            userToggledKind_ = false;
            emit kindToggleChanged();
        }
        resetDismissed();
    });
    return true;
}

void ComposerModel::pressSend() {
    if (hasText())
        submit();
    else
        setComposerFocused(true);
}

// Forgets the picked people along with the dismissals, as both belong to a single line.
void ComposerModel::resetDismissed() {
    changing([this] {
        setRemovals({});
        setExtraPeople({});
    });
}

void ComposerModel::dismissChip(int row) {
    const std::vector<ComposerChip>& all = chips_.chips();
    if (row < 0 || std::size_t(row) >= all.size()) return;
    // A copy, so it stays valid whatever the signals emitted below do to the chip list.
    const ComposerChip chip = all[std::size_t(row)];
    changing([&] {
        ComposerRemovals removals = removals_;
        switch (chip.kind) {
        case ComposerChip::Kind::goal: removals.goals.insert(chip.key.toStdString()); break;
        case ComposerChip::Kind::person: {
            const std::string name = chip.key.toStdString();
            const std::string lower = text::lowercased(name);
            // Both spellings are noted, "Anna" and "anna", and applyMention() erases both when the
            // person is picked again. Picked names are compared without regard to case, so one
            // added as "ANNA" goes too.
            removals.people.insert(name);
            removals.people.insert(lower);
            std::vector<std::string> extra = extraPeopleNames_;
            std::erase_if(extra, [&](const std::string& e) { return text::lowercased(e) == lower; });
            setExtraPeople(std::move(extra));
            break;
        }
        case ComposerChip::Kind::date: removals.date = true; break;
        case ComposerChip::Kind::status:
            // The waiting status can come from the quick toggle as well as from the text. The
            // toggle is switched off and the parsed status suppressed, so neither brings the chip
            // back.
            if (quickWaiting_) {
                quickWaiting_ = false;
                emit quickWaitingChanged();
            }
            removals.status = true;
            break;
        case ComposerChip::Kind::priority: removals.priority = true; break;
        case ComposerChip::Kind::category: removals.category = true; break;
        }
        setRemovals(std::move(removals));
    });
}

void ComposerModel::selectKind(const QString& kind) {
    if (const auto value = enumFromText<ItemKind>(kind)) selectKind(*value);
}

void ComposerModel::selectKind(ItemKind kind) {
    changing([&] {
        // Choosing the current kind still counts when it was not yet the user's choice. After a
        // submit, for instance, picking the same kind again sets the mark once more.
        if (kind == kindToggle_ && userToggledKind_) return;
        kindToggle_ = kind;
        userToggledKind_ = true;
        emit kindToggleChanged();
    });
}

void ComposerModel::pickSuggestion(int row) {
    const std::vector<ComposerSuggestion>& all = suggestions_.suggestions();
    if (row < 0 || std::size_t(row) >= all.size() || !mention_) return;
    // A copy, because applyMention() refreshes the suggestions, and so replaces this list, before
    // it has finished reading the name.
    const ComposerSuggestion picked = all[std::size_t(row)];
    if (picked.kind == ComposerSuggestion::Kind::contact)
        pickContact(picked.contact);
    else
        applyMention(picked.name, mention_->utf16Location, mention_->utf16Length);
}

void ComposerModel::applyMention(const QString& name, qint64 location, qint64 length) {
    changing([&] {
        // If no text comes back, or it is the same, the line stays as it is and the person is
        // still added below.
        if (const auto rest = ComposerRules::textWithoutMention(text_, location, length); rest && *rest != text_) {
            text_ = *rest;
            textUtf8_ = rest->toStdString();
            emit composerTextChanged();
            reparse();
            refreshMention();
        }
        const std::string written = name.toStdString();
        const std::string lower = text::lowercased(written);
        ComposerRemovals removals = removals_;
        // Picking someone whose chip was dismissed earlier takes that dismissal back.
        removals.people.erase(written);
        removals.people.erase(lower);
        setRemovals(std::move(removals));
        // With "Anna" already picked, "anna" adds nothing and the first spelling stays.
        if (std::none_of(extraPeopleNames_.begin(), extraPeopleNames_.end(),
                         [&](const std::string& e) { return text::lowercased(e) == lower; })) {
            std::vector<std::string> extra = extraPeopleNames_;
            extra.push_back(written);
            setExtraPeople(std::move(extra));
        }
    });
}

void ComposerModel::pickContact(const AppleContactCandidate& candidate) {
    if (!mention_) return;
    // Copied first, because promoting the contact can change the stored people, and the
    // peopleChanged handler then works out mention_ anew.
    const SlashQueryMatch mention = *mention_;
    const std::optional<Person> person = store_.promoteAppleContact(candidate, false);
    // Without a stored person the mention stays in the text and no one is added.
    if (!person) return;
    applyMention(qs(person->name), mention.utf16Location, mention.utf16Length);
}

} // namespace quillet::app
