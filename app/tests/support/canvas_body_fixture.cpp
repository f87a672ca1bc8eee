/*
 * Loads a small QML window around the canvas view and keeps pointers to the view, its body and its
 * coordinator. Text set on the window reaches the view through a binding, and edits come back
 * through the signal handler into the same property.
 */
#include "support/canvas_body_fixture.h"

#include "editor/body/rich_canvas_text_view.h"

#include <QCoreApplication>

namespace quillet::app::testing {

QByteArray CanvasBodyFixture::windowQml() {
    return R"(
import QtQuick
import QtQuick.Window
import Quillet
import "qrc:/Quillet/qml/editor/body"

Window {
    id: window
    width: 430
    height: 640
    color: Theme.qlBgCanvas
    property string body: ""
    property var action: undefined
    property int performed: 0
    RichCanvasTextView {
        objectName: "canvasView"
        anchors.fill: parent
        markdownText: window.body
        placeholder: "Write anything, type / for commands…"
        pendingAction: window.action
        onMarkdownEdited: markdown => window.body = markdown
        onPendingActionPerformed: {
            window.action = undefined
            window.performed += 1
        }
    }
}
)";
}

// The store must exist before the harness that takes it, and the harness before the window. A
// failed ASSERT returns early, leaving the later pointers null.
void CanvasBodyFixture::SetUp() {
    store = fixture.makeStore();
    harness = std::make_unique<QmlHarness>(store.get());
    window = harness->load(qmlFile.url());
    ASSERT_TRUE(window);
    view = item("canvasView");
    body = item("canvasBody");
    ASSERT_TRUE(view && body);
    coordinator = view->property("coordinator").value<RichCanvasTextView*>();
    ASSERT_TRUE(coordinator);
}

// Several passes, because handling one event can post another; layout comes last to see their
// results.
void CanvasBodyFixture::settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    layOutWindow(window);
}

void CanvasBodyFixture::setBody(const QString& markdown) {
    window->setProperty("body", markdown);
    settle();
}

} // namespace quillet::app::testing
