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
        model: bar.model.zoomChips.length
        delegate: Rectangle {
            required property int index
            readonly property var chip: bar.model.zoomChips[index] || ({})
            readonly property bool selected: chip.selected === true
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
                text: chip.label || ""
                font.pixelSize: 12
                font.weight: parent.selected ? Font.Bold : Font.Medium
                color: parent.selected ? (bar.darkSurface ? DloTheme.cameraBg : "white")
                                       : (bar.darkSurface ? Qt.rgba(1, 1, 1, 0.82) : DloTheme.inkSecondary)
            }
            DloTapArea {
                anchors.fill: parent
                focusRadius: height / 2 + 3
                onClicked: bar.model.selectZoom(parent.chip.value)
            }
        }
    }
}
