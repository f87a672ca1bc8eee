import QtQuick
import QtQuick.Controls
import Quillet

// A sheet bound to one of the store's hand-overs: it shows the hand-over when no sheet of its
// kind is up, closes when the store clears or replaces it (the newer one then shows), and says
// which hand-over it showed once it has closed.
PresentationPopup {
    id: sheet

    // The store's hand-over, or null.
    property var handOver: null
    // The hand-over on screen, kept while the sheet leaves.
    property var shown: null

    signal closedWith(string id)

    // A click beside it does not close it: the click that raises the window would take the
    // hand-over away unseen.
    closePolicy: Popup.CloseOnEscape

    function present() {
        if (handOver && !visible) {
            shown = handOver
            open()
        }
    }

    onHandOverChanged: {
        if (!visible) present()
        else if (!handOver || !shown || handOver.id !== shown.id) close()
    }
    onClosed: {
        const id = shown ? shown.id : ""
        shown = null
        closedWith(id)
        Qt.callLater(sheet.present)
    }
}
