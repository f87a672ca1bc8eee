#include "theme/fallback_dialog_look.h"

#include "theme/theme.h"

#include <QQuickItem>

namespace quillet::app {

void FallbackDialogLook::dress(QQuickItem* root) const {
    if (!root) return;
    if (root->inherits("QQuickFolderBreadcrumbBar")) {
        const ThemePalette& colours = themePalette();
        if (auto* fill = root->property("background").value<QQuickItem*>()) fill->setProperty("color", colours.qlInputPill);
        // The bar's separators and border are drawn in its palette's button colour.
        if (auto* palette = root->property("palette").value<QObject*>())
            palette->setProperty("button", colours.qlInkDim);
        return;
    }
    for (QQuickItem* child : root->childItems()) dress(child);
}

} // namespace quillet::app
