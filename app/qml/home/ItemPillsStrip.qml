import QtQuick
import QtQuick.Controls
import Quillet

// The row's horizontally scrolling strip of up to three pills (person, place, file or link).
Flickable {
    id: strip

    // [{icon, label, isCloud, isDirty, tap, target}]; target: the link, attachment id or person id.
    property var pills: []

    signal personTapped()
    signal personMenuRequested(Item anchor)
    // A right click or a long press on a pill without a menu of its own: the row's menu.
    signal rowMenuRequested()
    signal attachmentTapped(string attachmentId)
    signal linkTapped(string url)

    implicitHeight: pillsRow.implicitHeight + 2
    contentWidth: pillsRow.implicitWidth
    contentHeight: implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: pillsRow
        y: 2
        spacing: 6
        Repeater {
            model: strip.pills
            delegate: ResourcePillView {
                id: pillView
                required property var modelData
                objectName: "pill_" + modelData.tap
                iconName: modelData.icon
                label: modelData.label
                isCloud: modelData.isCloud
                isDirty: modelData.isDirty
                onClicked: {
                    if (modelData.tap === "person") strip.personTapped()
                    else if (modelData.tap === "attachment") strip.attachmentTapped(modelData.target)
                    else strip.linkTapped(modelData.target)
                }
                // Only the person pill has a menu of its own; elsewhere the row's menu opens.
                onContextRequested: {
                    if (modelData.tap === "person") strip.personMenuRequested(pillView)
                    else strip.rowMenuRequested()
                }
            }
        }
    }
}
