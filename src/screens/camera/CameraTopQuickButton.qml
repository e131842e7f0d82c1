import QtQuick
import Rudiru

// One control of the top quick bar: a symbol with an optional badge, or (with `text`) the
// aspect-ratio capsule with its hold hint.
Item {
    id: button
    property string symbol
    property string text
    property string badge
    property string label
    property bool active: false
    property bool holds: false
    property real symbolWidth: 40
    signal tapped()
    signal longPressed()

    readonly property bool isText: text.length > 0

    implicitWidth: isText ? Math.max(44, capsule.width) : symbolWidth
    implicitHeight: 44
    width: implicitWidth
    height: implicitHeight

    Accessible.name: label
    Accessible.role: Accessible.Button

    Text {
        visible: !button.isText
        anchors.centerIn: parent
        text: DloSymbols.glyph(button.symbol)
        font.family: DloSymbols.fontFamily
        font.pixelSize: 19
        color: button.active ? DloTheme.coralAccent : Qt.rgba(1, 1, 1, 0.92)
    }
    Rectangle {
        objectName: "topBadge"
        visible: !button.isText && button.badge.length > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 4
        width: badgeText.implicitWidth + 8
        height: badgeText.implicitHeight + 2
        radius: height / 2
        color: DloTheme.coralAccent
        // Made while the badge shows: a start loads no font at its size.
        Loader {
            id: badgeText
            anchors.centerIn: parent
            active: parent.visible
            sourceComponent: Text {
                text: button.badge
                color: "white"
                font.pixelSize: 9
                font.weight: Font.Bold
            }
        }
    }

    Rectangle {
        id: capsule
        visible: button.isText
        anchors.centerIn: parent
        width: textRow.implicitWidth + 16
        height: textRow.implicitHeight + 10
        radius: height / 2
        color: button.active ? DloTheme.coralTint : DloTheme.cameraSurface
        border.width: 1
        border.color: button.active ? Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.75)
                                    : DloTheme.cameraBorder
        Row {
            id: textRow
            anchors.centerIn: parent
            spacing: 3
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: button.active ? DloTheme.coralAccent : "white"
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: DloSymbols.glyph("chevron.down")
                font.family: DloSymbols.fontFamily
                font.pixelSize: 11
                color: button.active ? DloTheme.coralAccent : Qt.rgba(1, 1, 1, 0.65)
            }
        }
    }

    CameraPressArea {
        anchors.fill: parent
        onTapped: button.tapped()
        onLongPressed: button.longPressed()
    }
}
