import QtQuick
import Rudiru

// Product, food & café and video, in one capsule.
Rectangle {
    id: pill
    required property LiveCameraViewModel model
    property bool darkSurface: true

    objectName: "modeSwitcher"
    implicitHeight: 38
    radius: height / 2
    color: darkSurface ? DloTheme.cameraSurface : DloTheme.studioCard
    border.width: 1
    border.color: darkSurface ? DloTheme.cameraBorder : DloTheme.studioBorder

    Row {
        id: segments
        anchors.fill: parent
        anchors.margins: 3
        spacing: 4
        readonly property int count: Math.max(1, pill.model.modes.count)
        Repeater {
            model: pill.model.modes
            delegate: Rectangle {
                required property int index
                required property int mode
                required property string title
                required property bool selected
                objectName: "modeSegment" + index
                width: (segments.width - (segments.count - 1) * segments.spacing) / segments.count
                height: 32
                radius: height / 2
                color: selected ? DloTheme.coralAccent : "transparent"
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: parent.title
                    font.pixelSize: 13
                    font.weight: parent.selected ? Font.DemiBold : Font.Medium
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.floor(13 * 0.82)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: parent.selected ? "white" : (pill.darkSurface ? Qt.rgba(1, 1, 1, 0.75) : DloTheme.inkSecondary)
                }
                DloTapArea {
                    anchors.fill: parent
                    focusRadius: height / 2 + 3
                    onClicked: pill.model.selectMode(parent.mode)
                }
            }
        }
    }
}
