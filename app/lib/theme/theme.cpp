/*
 * Builds the shared palette and carries out the calls that QML makes on Theme. The palette is made
 * once from hex texts, and most Theme methods only forward to free functions, so C++ and QML get
 * the same results.
 */
#include "theme/theme.h"

#include <QGuiApplication>
#include <QScreen>

#include "quillet/doff_palette.h"
#include "theme/avatar_initial.h"
#include "theme/color_from_hex.h"

namespace quillet::app {

// The values are matched to the fields of ThemePalette by position alone: the ninth, #FFFFFF,
// becomes qlInkStrong. All fields are QColor, so two swapped lines still compile and show up only
// as wrong colours.
const ThemePalette& themePalette() {
    // Built on first use; the static's initialisation is thread-safe and read-only after.
    static const ThemePalette colours{
        colorFromHex(u"#000000"),
        colorFromHex(u"#161618"),
        colorFromHex(u"#17181C"),
        colorFromHex(u"#131418"),
        colorFromHex(u"#26272E"),
        colorFromHex(u"#2A2A2F"),
        colorFromHex(u"#14151A"),
        colorFromHex(u"#262832"),
        colorFromHex(u"#FFFFFF"),
        colorFromHex(u"#ECEEF2"),
        colorFromHex(u"#C8CCD4"),
        colorFromHex(u"#8E9098"),
        colorFromHex(u"#6E7078"),
        colorFromHex(u"#52545C"),
        colorFromHex(u"#4285F4"),
        colorFromHex(u"#5E9BFF"),
        colorFromHex(u"#243478"),
        colorFromHex(u"#6F80D9"),
        colorFromHex(u"#FBBF24"),
        colorFromHex(u"#34A853"),
        colorFromHex(u"#F87171"),
        colorFromHex(QString::fromLatin1(QuilletDoffPalette::link)),
        colorFromHex(QString::fromLatin1(QuilletDoffPalette::sand)),
        colorFromHex(QString::fromLatin1(QuilletDoffPalette::rose)),
        colorFromHex(QString::fromLatin1(QuilletDoffPalette::sage)),
        colorFromHex(QString::fromLatin1(QuilletDoffPalette::slate)),
        colorFromHex(QString::fromLatin1(QuilletDoffPalette::mauve)),
        colorFromHex(QString::fromLatin1(QuilletDoffPalette::grey)),
    };
    return colours;
}

Theme::Theme(QObject* parent) : QObject(parent) {}

// The full qualification matters: a bare colorFromHex would find this member and call itself
// without end.
QColor Theme::colorFromHex(const QString& text) const { return quillet::app::colorFromHex(text); }

QString Theme::avatarInitial(const QString& letter) const { return quillet::app::avatarInitial(letter); }

double Theme::avatarFontSize(double badgeSize) const { return quillet::app::avatarFontSize(badgeSize); }

QFont Theme::avatarFont(double badgeSize) const {
    QFont font;
    font.setWeight(QFont::DemiBold);
    // QFont takes whole pixels only; points at the screen's logical density keep 15.6 exact.
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) dpi = qRound(screen->logicalDotsPerInchY());
    // Converts pixels to points: at 96 dpi, 15.6 pixels become 11.7 points. Without a primary
    // screen the 96 above stands.
    font.setPointSizeF(quillet::app::avatarFontSize(badgeSize) * 72.0 / dpi);
    return font;
}

} // namespace quillet::app
