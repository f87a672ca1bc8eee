#include "theme/fallback_dialog_look.h"

#include "theme/theme.h"

#include <QQuickItem>

namespace quillet::app {

namespace {

void fitButtonsToText(QQuickItem* at) {
    for (QQuickItem* child : at->childItems()) {
        if (!child->inherits("QQuickAbstractButton")) {
            fitButtonsToText(child);
        } else if (auto* fill = child->property("background").value<QQuickItem*>()) {
            fill->setProperty("implicitWidth", 0);
        }
    }
}

} // namespace

void FallbackDialogLook::dress(QQuickItem* root) const {
    if (!root) return;
    if (root->inherits("QQuickFolderBreadcrumbBar")) {
        const ThemePalette& colours = themePalette();
        if (auto* fill = root->property("background").value<QQuickItem*>())
            fill->setProperty("color", colours.qlInputPill);
        // The bar's separators and border are drawn in its palette's button colour.
        if (auto* palette = root->property("palette").value<QObject*>())
            palette->setProperty("button", colours.qlInkDim);
        return;
    }
    // Its Open and Cancel are 100 px wide at least, which in a phone-wide window leaves the type
    // filter beside them, and the rows' size and date (laid out to the filter's width), too narrow:
    // the filter is cut and the dates run over the sizes. Sized to their text they leave room.
    if (root->inherits("QQuickDialogButtonBox")) {
        fitButtonsToText(root);
        return;
    }
    for (QQuickItem* child : root->childItems())
        dress(child);
}

} // namespace quillet::app
