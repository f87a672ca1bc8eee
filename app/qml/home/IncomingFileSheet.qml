import QtQuick
import Quillet
import "../common"

// The incoming file, as a sheet of the home screen; the item it made opens in the editor.
HandOverSheet {
    id: incomingFileSheet
    objectName: "incomingFileSheet"

    required property HomeViewModel home

    detent: "medium"
    handOver: AppStore.incomingSharedFile
    content: IncomingSharedFileSheet {
        incoming: incomingFileSheet.shown
        onDismiss: incomingFileSheet.close()
        onDone: itemId => incomingFileSheet.home.incomingFileDoneWithId(itemId)
    }
    onClosedWith: id => home.incomingFileSheetClosed(id)
}
