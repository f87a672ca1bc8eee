#pragma once

#include "support/home_window_fixture.h"

#include <QString>

namespace quillet::app::testing {

// The app's main window over a StoreFixture store, with one item opened in the editor from the
// home screen. Screenshots are written as "<prefix><name>.png".
class CanvasEditorFixture : public HomeWindowFixture {
protected:
    explicit CanvasEditorFixture(QString screenshotPrefix) : screenshotPrefix_(std::move(screenshotPrefix)) {}

    // Loads the main window over the store as it now is and opens `item`.
    void openItem(const Item& item);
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
