/*
 * Holds the app's colours and offers them to QML. ThemePalette is the plain set of values,
 * themePalette gives the one shared instance, and Theme is a stateless front whose getters read
 * from it. The properties are CONSTANT and have no change signal, so the palette must not change
 * while the app runs. A new colour needs a field, a value at the same position in themePalette, a
 * property and a getter.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The app's one dark palette, each colour made from its hex text once per process.
struct ThemePalette {
    // Pure black, the darkest value of the set; the fills after it lie only a few steps above it.
    QColor qlBgCanvas;
    QColor qlSurface;
    QColor qlInputPill;
    // Slightly darker than qlSurface: #131418 against #161618.
    QColor qlCard;
    // Lighter than the fills above, so that a line shows against them.
    QColor qlBorder;
    QColor qlBorderCircle;
    // This pair belongs together: a near-black fill and the lighter line for its edge.
    QColor qlCarryoverBg;
    QColor qlCarryoverBorder;
    // The six ink colours run from brightest to darkest, from #FFFFFF here down to #52545C for
    // qlInkCompleted. Keep that order when changing one of them.
    QColor qlInkStrong;
    QColor qlInkPrimary;
    QColor qlInkSecondary;
    QColor qlInkMuted;
    QColor qlInkDim;
    QColor qlInkCompleted;
    QColor qlAccent;
    // A lighter blue than qlAccent: #5E9BFF against #4285F4.
    QColor qlAccentHover;
    QColor qlAccentIndigo;
    QColor qlAvatarBlue;
    QColor qlWaitingFg;
    QColor qlSuccess;
    QColor qlDanger;
    // From here on the values come from QuilletDoffPalette instead of hex texts written in
    // theme.cpp, so change them there.
    QColor qlDoffLink;
    QColor qlDoffSand;
    QColor qlDoffRose;
    QColor qlDoffSage;
    QColor qlDoffSlate;
    QColor qlDoffMauve;
    QColor qlDoffGrey;
};

// C++ code can read the colours through this without a Theme object. The reference stays valid
// until the static is destroyed at exit.
const ThemePalette& themePalette();

// The palette and the colour and badge rules as a QML singleton: `Theme.qlAccent`,
// `Theme.colorFromHex(goal.colorHex)`, `Theme.avatarInitial(name)`.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor qlBgCanvas READ qlBgCanvas CONSTANT)
    Q_PROPERTY(QColor qlSurface READ qlSurface CONSTANT)
    Q_PROPERTY(QColor qlInputPill READ qlInputPill CONSTANT)
    Q_PROPERTY(QColor qlCard READ qlCard CONSTANT)
    Q_PROPERTY(QColor qlBorder READ qlBorder CONSTANT)
    Q_PROPERTY(QColor qlBorderCircle READ qlBorderCircle CONSTANT)
    Q_PROPERTY(QColor qlCarryoverBg READ qlCarryoverBg CONSTANT)
    Q_PROPERTY(QColor qlCarryoverBorder READ qlCarryoverBorder CONSTANT)
    Q_PROPERTY(QColor qlInkStrong READ qlInkStrong CONSTANT)
    Q_PROPERTY(QColor qlInkPrimary READ qlInkPrimary CONSTANT)
    Q_PROPERTY(QColor qlInkSecondary READ qlInkSecondary CONSTANT)
    Q_PROPERTY(QColor qlInkMuted READ qlInkMuted CONSTANT)
    Q_PROPERTY(QColor qlInkDim READ qlInkDim CONSTANT)
    Q_PROPERTY(QColor qlInkCompleted READ qlInkCompleted CONSTANT)
    Q_PROPERTY(QColor qlAccent READ qlAccent CONSTANT)
    Q_PROPERTY(QColor qlAccentHover READ qlAccentHover CONSTANT)
    Q_PROPERTY(QColor qlAccentIndigo READ qlAccentIndigo CONSTANT)
    Q_PROPERTY(QColor qlAvatarBlue READ qlAvatarBlue CONSTANT)
    Q_PROPERTY(QColor qlWaitingFg READ qlWaitingFg CONSTANT)
    Q_PROPERTY(QColor qlSuccess READ qlSuccess CONSTANT)
    Q_PROPERTY(QColor qlDanger READ qlDanger CONSTANT)
    Q_PROPERTY(QColor qlDoffLink READ qlDoffLink CONSTANT)
    Q_PROPERTY(QColor qlDoffSand READ qlDoffSand CONSTANT)
    Q_PROPERTY(QColor qlDoffRose READ qlDoffRose CONSTANT)
    Q_PROPERTY(QColor qlDoffSage READ qlDoffSage CONSTANT)
    Q_PROPERTY(QColor qlDoffSlate READ qlDoffSlate CONSTANT)
    Q_PROPERTY(QColor qlDoffMauve READ qlDoffMauve CONSTANT)
    Q_PROPERTY(QColor qlDoffGrey READ qlDoffGrey CONSTANT)

public:
    // The parent needs its default value, because the QML engine creates the singleton itself and
    // calls this without arguments.
    explicit Theme(QObject* parent = nullptr);

    // Each getter returns a copy of the shared value, so a caller that alters its colour leaves
    // the palette as it was.
    QColor qlBgCanvas() const { return themePalette().qlBgCanvas; }
    QColor qlSurface() const { return themePalette().qlSurface; }
    QColor qlInputPill() const { return themePalette().qlInputPill; }
    QColor qlCard() const { return themePalette().qlCard; }
    QColor qlBorder() const { return themePalette().qlBorder; }
    QColor qlBorderCircle() const { return themePalette().qlBorderCircle; }
    QColor qlCarryoverBg() const { return themePalette().qlCarryoverBg; }
    QColor qlCarryoverBorder() const { return themePalette().qlCarryoverBorder; }
    QColor qlInkStrong() const { return themePalette().qlInkStrong; }
    QColor qlInkPrimary() const { return themePalette().qlInkPrimary; }
    QColor qlInkSecondary() const { return themePalette().qlInkSecondary; }
    QColor qlInkMuted() const { return themePalette().qlInkMuted; }
    QColor qlInkDim() const { return themePalette().qlInkDim; }
    QColor qlInkCompleted() const { return themePalette().qlInkCompleted; }
    QColor qlAccent() const { return themePalette().qlAccent; }
    QColor qlAccentHover() const { return themePalette().qlAccentHover; }
    QColor qlAccentIndigo() const { return themePalette().qlAccentIndigo; }
    QColor qlAvatarBlue() const { return themePalette().qlAvatarBlue; }
    QColor qlWaitingFg() const { return themePalette().qlWaitingFg; }
    QColor qlSuccess() const { return themePalette().qlSuccess; }
    QColor qlDanger() const { return themePalette().qlDanger; }
    QColor qlDoffLink() const { return themePalette().qlDoffLink; }
    QColor qlDoffSand() const { return themePalette().qlDoffSand; }
    QColor qlDoffRose() const { return themePalette().qlDoffRose; }
    QColor qlDoffSage() const { return themePalette().qlDoffSage; }
    QColor qlDoffSlate() const { return themePalette().qlDoffSlate; }
    QColor qlDoffMauve() const { return themePalette().qlDoffMauve; }
    QColor qlDoffGrey() const { return themePalette().qlDoffGrey; }

    // Stored and one-off colour texts; see colorFromHex.
    Q_INVOKABLE QColor colorFromHex(const QString& text) const;
    Q_INVOKABLE QString avatarInitial(const QString& letter) const;
    // The size is in pixels; avatarFont turns the same number into points, so text set with either
    // one matches.
    Q_INVOKABLE double avatarFontSize(double badgeSize) const;
    // The badge's semibold system font at avatarFontSize, sized in pixels so fractional sizes hold.
    Q_INVOKABLE QFont avatarFont(double badgeSize) const;
};

} // namespace quillet::app
