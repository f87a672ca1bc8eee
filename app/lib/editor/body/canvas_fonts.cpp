#include "editor/body/canvas_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace quillet::app {

namespace {

double logicalDpi() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return std::round(screen->logicalDotsPerInchY());
    return 96.0;
}

} // namespace

QFont CanvasFonts::system(double size, QFont::Weight weight, bool italic) {
    // The system font with only what is set here marked as set: formats built from it name no
    // family, so the text keeps the document's (the same one) without comparing family lists.
    QFont font;
    font.setPointSizeF(size * 72.0 / logicalDpi());
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

QFont CanvasFonts::base() { return system(bodySize); }

QFont CanvasFonts::mono() {
    static const QString family = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("Menlo"))) return QStringLiteral("Menlo");
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(monoSize * 72.0 / logicalDpi());
    return font;
}

double CanvasFonts::logicalSize(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72.0;
}

} // namespace quillet::app
