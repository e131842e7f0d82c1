import QtQuick
import Rudiru

// One archive filter pill: coral while active.
Rectangle {
    id: pill
    property string title
    property string symbol
    property bool active: false
    signal tapped()
    readonly property color ink: active ? "white" : DloTheme.inkPrimary
    implicitWidth: icon.implicitWidth + 5 + label.implicitWidth + 22
    implicitHeight: 30
    radius: height / 2
    color: active ? DloTheme.coralAccent : DloTheme.studioCard
    border.width: 1
    border.color: active ? "transparent" : DloTheme.studioBorder
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        BatchSymbol { id: icon; symbol: pill.symbol; size: 11; color: pill.ink; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
        Text {
            id: label
            width: Math.max(0, Math.min(implicitWidth, pill.width - 22 - 5 - icon.implicitWidth))
            text: pill.title
            font.pixelSize: 12
            font.weight: pill.active ? Font.Bold : Font.DemiBold
            color: pill.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    DloTapArea { anchors.fill: parent; onClicked: pill.tapped() }
}
