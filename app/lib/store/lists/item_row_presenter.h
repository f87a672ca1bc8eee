#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>
#include <string>
#include <quillet/clock.h>
#include <quillet/records.h>

namespace quillet::app {

// What a row needs beyond its item: the goal whose list is open and the clock (today and the zone
// are read from it each time, since both move).
struct ItemRowContext {
    std::optional<std::string> activeGoalId;
    Clock clock;
};

// One capsule of a row's pills strip and what a tap on it does.
struct ResourcePill {
    enum class Tap { person, link, attachment };

    QString icon{};
    QString label{};
    bool isCloud = false;
    bool isDirty = false;
    Tap tap = Tap::link;
    QString url{};          // link and place pills
    QString attachmentId{}; // file pill
    QString personId{};     // person pill

    QVariantMap toVariantMap() const;
};

// One entry of the item menu.
struct ItemMenuEntry {
    QString key{}; // toggleDone, toggleWaiting, open, toggleKind, today, copy, archive, delete
    QString title{};
    QString symbol{};
    bool destructive = false;

    QVariantMap toVariantMap() const;
};

// Every rule of a task or note row and of the item menu, as pure functions of an item and its
// context; ItemListModel serves them as roles, computed when a row asks.
class ItemRowPresenter {
public:
    ItemRowPresenter() = delete;

    enum Role {
        // Counted from this base; the record fields' roles sit below it.
        firstRole = 0x0200,
        isTaskRole = firstRole,
        titleColorRole,
        titleStruckRole,
        metaTextRole,
        metaColorRole,
        hasDotRole,
        dotColorRole,
        checkboxStateRole,
        checkboxRingColorRole,
        noteIconColorRole,
        createdTimeRole,
        subtitleTextRole,
        hasPillStripRole,
        pillsRole,
        menuHeaderRole,
        menuEntriesRole,
        menuDangerEntriesRole,
        endRole
    };

    struct MetaInfo {
        QString text;
        std::optional<QString> dotHex;
        friend bool operator==(const MetaInfo&, const MetaInfo&) = default;
    };

    static QHash<int, QByteArray> roleNames();
    // `meta`, when given, is the item's metaInfo for the context's goal, kept by the caller.
    static QVariant data(const Item& item, const ItemRowContext& context, int role,
                         const MetaInfo* meta = nullptr);
    // The roles read from metaInfo: the facts line, its colour and the goal dot.
    static bool readsMetaInfo(int role);
    // The task's facts line; the open goal is left out of it.
    static MetaInfo metaInfo(const Item& item, const std::optional<std::string>& activeGoalId);
    static QColor metaColor(const Item& item, const MetaInfo& meta);
    // "done", "waiting" or "open".
    static QString checkboxState(const Item& item);
    static QColor checkboxBorderColor(const Item& item);
    // The note's second line.
    static QString subtitleText(const Item& item);
    static QString createdTimeText(const Item& item, const icu::TimeZone& zone);
    static QColor noteIconColor(const Item& item);
    static bool hasPillStrip(const Item& item);
    // Person, place, then file or link; at most three.
    static QList<ResourcePill> pills(const Item& item);
    // The link pill's label of a parsed link: its host (or the text without one), "www." removed.
    static QString linkLabel(const QUrl& url, const QString& text);
    // "Task · Waiting".
    static QString menuHeader(const Item& item);
    // The first section's entries, against the local day `todayISO`.
    static QList<ItemMenuEntry> menuEntries(const Item& item, const std::string& todayISO);
    // The second section: Archive, then Delete.
    static QList<ItemMenuEntry> menuDangerEntries();
};

} // namespace quillet::app
