import QtQuick
import Rudiru

// The sheets' full-width primary action: coral, 46 high, radius 13, white bold text.
Rectangle {
    id: button
    property string text
    property string symbol
    property bool active: true
    property color activeColor: DloTheme.coralAccent
    property real fontSize: 15
    signal tapped()

    implicitHeight: 46
    radius: 13
    color: active ? activeColor
                  : Qt.rgba(DloTheme.inkSecondary.r, DloTheme.inkSecondary.g, DloTheme.inkSecondary.b, 0.35)

    Row {
        anchors.centerIn: parent
        spacing: 6
        Text {
            visible: button.symbol.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: DloSymbols.glyph(button.symbol)
            font.family: DloSymbols.fontFamily
            font.pixelSize: 16
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: "white"
            font.pixelSize: button.fontSize
            font.bold: true
        }
    }
    DloTapArea {
        anchors.fill: parent
        enabled: button.active
        onClicked: button.tapped()
    }
}
