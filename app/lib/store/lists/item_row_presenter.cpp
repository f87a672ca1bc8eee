/*
 * Computes what an item's row shows from the item, the open goal and the clock, and keeps no state
 * between calls. data() is the entry point for a model: it picks the helper for the role and wraps
 * the result for QML. Four roles share one MetaInfo, which the caller may compute once and pass in
 * for all of them. Pills and menu entries are built as plain structs and become maps only when
 * their role is read.
 */
#include "store/lists/item_row_presenter.h"

#include "store/conversions.h"
#include "theme/color_from_hex.h"
#include "theme/theme.h"

#include <QStringList>
#include <quillet/canvas_formatter.h>
#include <quillet/ids.h>

namespace quillet::app {

namespace {

// The label already names the first entry, so only the others are counted: 3 gives " +2", while 0
// and 1 give nothing.
QString countSuffix(std::size_t count) {
    return count > 1 ? QStringLiteral(" +") + QString::number(qulonglong(count - 1)) : QString();
}

const char* tapName(ResourcePill::Tap tap) {
    switch (tap) {
    case ResourcePill::Tap::person: return "person";
    case ResourcePill::Tap::attachment: return "attachment";
    case ResourcePill::Tap::link: break;
    }
    return "link";
}

// An empty word has no first character to write to, hence the check.
QString capitalised(QString word) {
    if (!word.isEmpty()) word[0] = word[0].toUpper();
    return word;
}

} // namespace

// One target key serves all taps: it holds the attachment's id, the person's id or the URL, and
// tap tells which.
QVariantMap ResourcePill::toVariantMap() const {
    // Only what the strip reads: a dozen keys per pill would cost more than the rest of the row.
    return {{QStringLiteral("icon"), icon},
            {QStringLiteral("label"), label},
            {QStringLiteral("isCloud"), isCloud},
            {QStringLiteral("isDirty"), isDirty},
            {QStringLiteral("tap"), QString::fromLatin1(tapName(tap))},
            {QStringLiteral("target"), tap == Tap::attachment ? attachmentId : tap == Tap::person ? personId : url}};
}

QVariantMap ItemMenuEntry::toVariantMap() const {
    return {{QStringLiteral("key"), key},
            {QStringLiteral("title"), title},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("destructive"), destructive}};
}

QHash<int, QByteArray> ItemRowPresenter::roleNames() {
    return {{isTaskRole, "isTask"},
            {titleColorRole, "titleColor"},
            {titleStruckRole, "titleStruck"},
            {metaTextRole, "metaText"},
            {metaColorRole, "metaColor"},
            {hasDotRole, "hasDot"},
            {dotColorRole, "dotColor"},
            {checkboxStateRole, "checkboxState"},
            {checkboxRingColorRole, "checkboxRingColor"},
            {noteIconColorRole, "noteIconColor"},
            {createdTimeRole, "createdTime"},
            {subtitleTextRole, "subtitleText"},
            {hasPillStripRole, "hasPillStrip"},
            {pillsRole, "pills"},
            {menuHeaderRole, "menuHeader"},
            {menuEntriesRole, "menuEntries"},
            {menuDangerEntriesRole, "menuDangerEntries"}};
}

// Must name each role whose case in data() dereferences meta. ItemListModel passes no meta for the
// others, so a role missing here would reach its case with a null pointer.
bool ItemRowPresenter::readsMetaInfo(int role) {
    return role == metaTextRole || role == metaColorRole || role == hasDotRole || role == dotColorRole;
}

QVariant ItemRowPresenter::data(const Item& item, const ItemRowContext& context, int role,
                                const MetaInfo* meta) {
    // Calls itself once with a MetaInfo of its own; the second call finds meta set and goes on to
    // the switch.
    if (readsMetaInfo(role) && !meta) {
        const MetaInfo computed = metaInfo(item, context.activeGoalId);
        return data(item, context, role, &computed);
    }
    switch (role) {
    case isTaskRole: return item.kind == ItemKind::task;
    // Both title roles test the kind as well: a note keeps its plain title even when its status is
    // done.
    case titleColorRole:
        return item.kind == ItemKind::task && item.status == ItemStatus::done ? themePalette().qlInkCompleted
                                                                               : themePalette().qlInkPrimary;
    case titleStruckRole: return item.kind == ItemKind::task && item.status == ItemStatus::done;
    case metaTextRole: return meta->text;
    case metaColorRole: return metaColor(item, *meta);
    case hasDotRole: return meta->dotHex.has_value();
    // Without a dot the role still gives a valid colour, one that paints nothing.
    case dotColorRole: return meta->dotHex ? colorFromHex(*meta->dotHex) : QColor(Qt::transparent);
    case checkboxStateRole: return checkboxState(item);
    case checkboxRingColorRole: return checkboxBorderColor(item);
    case noteIconColorRole: return noteIconColor(item);
    // The clock's functions can be unset, and calling an empty one would throw; the row then shows
    // no time.
    case createdTimeRole: return context.clock.timeZone ? createdTimeText(item, *context.clock.timeZone()) : QString();
    case subtitleTextRole: return subtitleText(item);
    case hasPillStripRole: return hasPillStrip(item);
    case pillsRole: {
        QVariantList list;
        for (const ResourcePill& pill : pills(item)) list << pill.toVariantMap();
        return list;
    }
    case menuHeaderRole: return menuHeader(item);
    case menuEntriesRole: {
        // Worked out at each read, so the menu follows the clock once the model tells this role
        // has changed.
        const std::string today = context.clock.now && context.clock.timeZone
                                      ? QuilletIDs::localTodayISO(context.clock.now(), *context.clock.timeZone())
                                      : std::string();
        QVariantList list;
        for (const ItemMenuEntry& entry : menuEntries(item, today)) list << entry.toVariantMap();
        return list;
    }
    case menuDangerEntriesRole: {
        QVariantList list;
        for (const ItemMenuEntry& entry : menuDangerEntries()) list << entry.toVariantMap();
        return list;
    }
    default: return {};
    }
}

// The parts have a fixed order: goals, waiting, priority, category, time, subtasks. A waiting,
// urgent item of the goal Home with 1 of 3 subtasks done reads "Home · Waiting · Urgent · 1/3".
ItemRowPresenter::MetaInfo ItemRowPresenter::metaInfo(const Item& item,
                                                      const std::optional<std::string>& activeGoalId) {
    QStringList parts;
    MetaInfo meta;
    for (const GoalSummary& goal : item.goals) {
        // The open goal gives neither title nor dot. With A open, an item of A and B shows B's
        // title and colour; an item of A alone has no dot.
        if (activeGoalId && goal.id == *activeGoalId) continue;
        // The first goal that is not skipped sets the dot; later ones add only their titles.
        if (!meta.dotHex) meta.dotHex = qs(goal.colorHex);
        parts << qs(goal.title);
    }
    if (item.status == ItemStatus::waiting) parts << QStringLiteral("Waiting");
    if (item.priority == ItemPriority::high) parts << QStringLiteral("Important");
    if (item.priority == ItemPriority::urgent) parts << QStringLiteral("Urgent");
    if (item.categoryName && !item.categoryName->empty()) parts << QStringLiteral("#") + qs(*item.categoryName);
    if (item.targetTime && !item.targetTime->empty()) parts << qs(*item.targetTime);
    // Without subtasks the part is left out, so "0/0" never appears.
    if (item.subtasksTotal() > 0)
        parts << QString::number(item.subtasksDone()) + QLatin1Char('/') + QString::number(item.subtasksTotal());
    meta.text = parts.join(QStringLiteral(" · "));
    return meta;
}

// The waiting colour is used only when no dot is shown. A waiting item whose single goal is the
// open one therefore gets it, and loses it once another goal is opened.
QColor ItemRowPresenter::metaColor(const Item& item, const MetaInfo& meta) {
    return !meta.dotHex && item.status == ItemStatus::waiting ? themePalette().qlWaitingFg : themePalette().qlInkDim;
}

QString ItemRowPresenter::checkboxState(const Item& item) {
    switch (item.status) {
    case ItemStatus::done: return QStringLiteral("done");
    case ItemStatus::waiting: return QStringLiteral("waiting");
    default: return QStringLiteral("open");
    }
}

QColor ItemRowPresenter::checkboxBorderColor(const Item& item) {
    // Waiting outranks priority: a waiting, urgent item gets the waiting ring, not the danger one.
    // High priority shares the waiting colour.
    if (item.status == ItemStatus::waiting) return themePalette().qlWaitingFg;
    switch (item.priority) {
    case ItemPriority::high: return themePalette().qlWaitingFg;
    case ItemPriority::urgent: return themePalette().qlDanger;
    case ItemPriority::normal: break;
    }
    // Normal priority uses a fixed colour that does not come from the theme's palette.
    return QColor(0x6E, 0x71, 0x7C);
}

QString ItemRowPresenter::subtitleText(const Item& item) {
    QStringList parts;
    // Only the first goal is named, and unlike in metaInfo() the open goal is not skipped.
    if (!item.goals.empty()) parts << qs(item.goals.front().title);
    const std::string preview = QuilletCanvasFormatter::cleanPreviewText(item.bodyMd);
    // An empty preview is not added, which would leave a separator with nothing after it.
    if (!preview.empty()) parts << qs(preview);
    return parts.join(QStringLiteral(" · "));
}

QString ItemRowPresenter::createdTimeText(const Item& item, const icu::TimeZone& zone) {
    return qs(QuilletIDs::utcISOToLocalHM(item.createdAt, zone));
}

QColor ItemRowPresenter::noteIconColor(const Item& item) {
    return item.goals.empty() ? themePalette().qlInkMuted : colorFromHex(qs(item.goals.front().colorHex));
}

// Looks only at whether the lists hold entries, so a row can ask this without building a pill.
bool ItemRowPresenter::hasPillStrip(const Item& item) {
    return !item.people.empty() || !item.locations.empty() || !item.attachments.empty() || !item.links.empty();
}

QString ItemRowPresenter::linkLabel(const QUrl& url, const QString& text) {
    // A URL without a host, such as a mailto one, is labelled with its whole text.
    QString label = url.host().isEmpty() ? text : url.host();
    return label.remove(QStringLiteral("www."));
}

// Gives at most three pills, in the order person, place, then attachment or link. Each stands for
// the first entry of its list, and countSuffix() adds how many more there are.
QList<ResourcePill> ItemRowPresenter::pills(const Item& item) {
    QList<ResourcePill> out;
    if (!item.people.empty()) {
        const ItemPersonLink& person = item.people.front();
        out << ResourcePill{.icon = QStringLiteral("person"),
                            .label = QStringLiteral("@") + qs(person.name) + countSuffix(item.people.size()),
                            .tap = ResourcePill::Tap::person,
                            .personId = qs(person.id)};
    }
    if (!item.locations.empty()) {
        const ItemLocation& place = item.locations.front();
        // When the first place yields no maps URL the pill is left out; later places are not tried
        // in its stead.
        if (const auto url = QuilletCanvasFormatter::appleMapsURL(place.label, place.target))
            out << ResourcePill{.icon = QStringLiteral("map_pin"),
                                .label = qs(place.label) + countSuffix(item.locations.size()),
                                .tap = ResourcePill::Tap::link,
                                .url = qs(*url)};
    }
    // Attachments and links share the last position: one attachment is enough to keep links off
    // the strip.
    if (!item.attachments.empty()) {
        const Attachment& file = item.attachments.front();
        // The cloud mark needs both a storage key and no local path. A file with neither is not
        // marked.
        out << ResourcePill{.icon = QStringLiteral("paperclip"),
                            .label = qs(file.fileName) + countSuffix(item.attachments.size()),
                            .isCloud = file.localCachePath.empty() && !file.minioKey.empty(),
                            .isDirty = file.dirtyLocal,
                            .tap = ResourcePill::Tap::attachment,
                            .attachmentId = qs(file.id)};
    } else if (!item.links.empty()) {
        const QString text = qs(item.links.front());
        // Strict parsing rejects malformed text, where Qt's default mode would try to correct it.
        const QUrl url(text, QUrl::StrictMode);
        // The parsed URL serves only this check and the label; the pill carries the link's text as
        // it was stored.
        if (url.isValid() && !url.isEmpty())
            out << ResourcePill{.icon = QStringLiteral("link"),
                                .label = linkLabel(url, text) + countSuffix(item.links.size()),
                                .tap = ResourcePill::Tap::link,
                                .url = text};
    }
    return out;
}

QString ItemRowPresenter::menuHeader(const Item& item) {
    return (item.kind == ItemKind::task ? QStringLiteral("Task") : QStringLiteral("Note")) + QStringLiteral(" · ") +
           capitalised(enumText(item.status));
}

// Tasks get the two status toggles first, and Today when it applies; notes get only open,
// toggleKind and copy. A toggle's title changes with the item's state while its key stays the
// same, so handlers should go by the key.
QList<ItemMenuEntry> ItemRowPresenter::menuEntries(const Item& item, const std::string& todayISO) {
    const bool task = item.kind == ItemKind::task;
    QList<ItemMenuEntry> out;
    if (task) {
        out << ItemMenuEntry{QStringLiteral("toggleDone"),
                             item.status == ItemStatus::done ? QStringLiteral("Mark Todo") : QStringLiteral("Done"),
                             QStringLiteral("checkmark")};
        out << ItemMenuEntry{QStringLiteral("toggleWaiting"),
                             item.status == ItemStatus::waiting ? QStringLiteral("Clear Waiting")
                                                                : QStringLiteral("Waiting"),
                             QStringLiteral("clock")};
    }
    out << ItemMenuEntry{QStringLiteral("open"), QStringLiteral("Open"), QStringLiteral("pencil")};
    out << ItemMenuEntry{QStringLiteral("toggleKind"), task ? QStringLiteral("To Note") : QStringLiteral("To Task"),
                         QStringLiteral("arrow.left.arrow.right")};
    // The dates are compared as text, so todayISO must be written in the same form as targetDate.
    // A task with no date, or with yesterday's, is offered the entry; one already set to today is
    // not.
    if (task && (!item.targetDate || *item.targetDate != todayISO))
        out << ItemMenuEntry{QStringLiteral("today"), QStringLiteral("Today"), QStringLiteral("calendar")};
    out << ItemMenuEntry{QStringLiteral("copy"), QStringLiteral("Copy"), QStringLiteral("doc.on.doc")};
    return out;
}

// The same two entries for every item, apart from menuEntries() and under a role of their own.
// Only delete sets the destructive flag; archive leaves it at the struct's default.
QList<ItemMenuEntry> ItemRowPresenter::menuDangerEntries() {
    return {ItemMenuEntry{QStringLiteral("archive"), QStringLiteral("Archive"), QStringLiteral("archivebox")},
            ItemMenuEntry{QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("trash"), true}};
}

} // namespace quillet::app
