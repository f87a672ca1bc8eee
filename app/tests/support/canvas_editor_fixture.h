#pragma once

#include "support/home_window_fixture.h"

#include <QString>

class QQuickItem;

namespace quillet::app {
class BlankCanvasViewModel;
}

namespace quillet::app::testing {

// The app's main window over a StoreFixture store, with one item opened in the editor from the
// home screen. Screenshots are written as "<prefix><name>.png".
class CanvasEditorFixture : public HomeWindowFixture {
protected:
    explicit CanvasEditorFixture(QString screenshotPrefix) : screenshotPrefix_(std::move(screenshotPrefix)) {}

    // Loads the main window over the store as it now is and opens `item`.
    void openItem(const Item& item);
    // openItem, and the editor's cover is up.
    void open(const Item& item);
    Item stored(const Item& item);
    // The editor's content inside its cover, and its view model.
    QQuickItem* canvas();
    BlankCanvasViewModel* vm();
    // Runs what the last action posted and lays the window out as its next frame would.
    void settle() override;
    // Clicks the first item called `name`, shown or not.
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton);
    void hover(const QString& name);
    void screenshot(const QString& name);

private:
    QString screenshotPrefix_;
};

} // namespace quillet::app::testing
