import QtQuick
import Quillet
import "../common"

// The contacts import, as a sheet of the home screen; its height is chosen as it opens and holds
// while it shows.
HandOverSheet {
    id: contactsImportSheet
    objectName: "contactsImportSheet"

    required property HomeViewModel home

    handOver: AppStore.incomingContactsImport
    onAboutToShow: detent = home.importSheetLargeOnly ? "large" : "medium"
    // The shown hand-over's candidates, as rows for a ListView.
    readonly property ContactCandidateListModel candidateModel: ContactCandidateListModel {
        contactsImport: contactsImportSheet.shown
    }
    content: ContactsFileImportSheet {
        title: contactsImportSheet.shown ? contactsImportSheet.shown.sourceTitle : ""
        candidates: contactsImportSheet.candidateModel
        preselectSingle: true
        // Cancel, or every chosen contact stored: done with. The store's answer closes the sheet.
        onDismiss: {
            if (contactsImportSheet.shown) contactsImportSheet.home.contactsImportAnswered(contactsImportSheet.shown.id)
            contactsImportSheet.close()
        }
    }
    onClosedWith: id => home.contactsImportSheetClosed(id)
}
