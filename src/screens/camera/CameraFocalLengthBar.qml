import QtQuick
import Rudiru

// The zoom chips, one per zoom step.
Row {
    id: bar
    required property LiveCameraViewModel model
    property bool darkSurface: true

    objectName: "focalLengthBar"
    spacing: 6

    Repeater {
        model: bar.model.zoomChips
        delegate: Rectangle {
            required property int index
            required property real value
            required property string label
            required property bool selected
            objectName: "zoomChip" + index
            width: 46
            height: 32
            radius: 16
            color: selected ? (bar.darkSurface ? "white" : DloTheme.coralAccent)
                            : (bar.darkSurface ? DloTheme.cameraSurface : DloTheme.studioCard)
            border.width: selected ? 0 : 1
            border.color: bar.darkSurface ? DloTheme.cameraBorder : DloTheme.studioBorder
            Text {
                anchors.centerIn: parent
                text: parent.label
                font.pixelSize: 12
                font.weight: parent.selected ? Font.Bold : Font.Medium
                color: parent.selected ? (bar.darkSurface ? DloTheme.cameraBg : "white")
                                       : (bar.darkSurface ? Qt.rgba(1, 1, 1, 0.82) : DloTheme.inkSecondary)
            }
            DloTapArea {
                anchors.fill: parent
                focusRadius: height / 2 + 3
                onClicked: bar.model.selectZoom(parent.value)
            }
        }
    }
}
