import QtQuick
import Rudiru

// A small capsule on the photo: an optional symbol and a one-line text.
Rectangle {
    id: caption
    property string text
    property string symbol
    property color ink: "white"
    property color fill: DloTheme.cameraBg
    property color outline: "transparent"

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 28
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: fill
    border.color: outline

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: caption.symbol.length > 0
            text: DloSymbols.glyph(caption.symbol)
            font.family: DloSymbols.fontFamily
            font.pixelSize: 14
            color: caption.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: caption.text
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: caption.ink
        }
    }
}
