import QtQuick
import Rudiru

// A capsule of the text-art action bar: a symbol and a one-line title.
Rectangle {
    id: button
    property string symbol
    property real symbolSize: 11
    property color symbolColor: ink
    property string title
    property int weight: Font.DemiBold
    property color ink: DloTheme.inkPrimary
    property color outline: DloTheme.studioBorder
    property real padding: 9
    signal tapped()

    implicitWidth: content.implicitWidth + 2 * padding
    implicitHeight: 32
    radius: 16
    color: DloTheme.studioCard
    border.width: 1
    border.color: outline

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: DloSymbols.glyph(button.symbol)
            font.family: DloSymbols.fontFamily
            font.pixelSize: button.symbolSize + 2
            color: button.symbolColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            font.pixelSize: 12
            font.weight: button.weight
            color: button.ink
            maximumLineCount: 1
        }
    }
    DloTapArea { anchors.fill: parent; onClicked: button.tapped() }
}
