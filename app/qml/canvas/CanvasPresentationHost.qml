import QtQuick
import Quillet
import "../home"

// One sheet or cover of the item editor, shown while `shown` holds. Its content comes from the
// feature that owns it; without content nothing opens and the request is dropped at once. Closing
// it (Escape, a press outside, the content's own dismiss) reports `dismissed`, which resets the flag.
PresentationPopup {
    id: host

    property bool shown: false
    signal dismissed()

    kind: "sheet"
    detent: "large"
    backgroundColor: "#131418"

    function follow() {
        if (shown && !content) Qt.callLater(host.dismissed)
        else if (shown && !visible) open()
        else if (!shown && visible) close()
    }
    onShownChanged: follow()
    onClosed: if (shown) dismissed()
}
