import QtQuick
import Rudiru

// The next code as the badge will look: a dot and the code on the badge style's colours.
Rectangle {
    id: pill
    property string text
    property int badgeStyle // darkGlass, cleanWhite, coralTag
    property real maximumWidth: 240

    readonly property color ink: badgeStyle === 1 ? DloTheme.inkPrimary : "white"
    width: Math.min(row.implicitWidth + 20, maximumWidth)
    height: row.implicitHeight + 10
    radius: 7
    color: badgeStyle === 0 ? DloTheme.fromHex("#181D26") : badgeStyle === 1 ? "white" : DloTheme.coralAccent
    border.width: 1
    border.color: badgeStyle === 0 ? Qt.rgba(1, 1, 1, 0.22) : badgeStyle === 1 ? DloTheme.studioBorder : DloTheme.coralAccent

    Row {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, pill.maximumWidth - 20)
        spacing: 5
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: pill.badgeStyle === 2 ? "white" : DloTheme.coralAccent
        }
        Text {
            id: label
            objectName: "pillText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, pill.maximumWidth - 31)
            text: pill.text
            color: pill.ink
            font.pixelSize: 12
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
    }
}
