import QtQuick
import QtQuick.Controls
import Quillet
import "../common"

// The item editor, as a cover of the home screen. It takes the keyboard once it is up and saves
// what was typed as it closes.
PresentationPopup {
    id: canvasCover
    objectName: "canvasCover"

    required property HomeViewModel home
    property var shownItem: null

    kind: "cover"
    // Escape goes through the editor, which stays open over text it could not store.
    closePolicy: Popup.NoAutoClose
    content: BlankCanvasView {
        item: canvasCover.shownItem
        home: canvasCover.home
        animated: canvasCover.animated
        onDismiss: canvasCover.close()
    }
    onClosed: {
        if (canvasCover.contentItemLoaded) canvasCover.contentItemLoaded.flush()
        home.closeCanvas()
    }
}
