import QtQuick
import Rudiru

// A format or alignment button: accent filled while on.
Rectangle {
    id: toggle
    property string symbol
    property string label
    property real symbolSize: 13
    property bool on: false
    signal tapped()

    implicitWidth: label.length > 0 ? 36 : 34
    implicitHeight: 32
    radius: 8
    color: on ? DloTheme.coralAccent : DloTheme.studioCard
    border.width: on ? 0 : 1
    border.color: DloTheme.studioBorder

    Text {
        anchors.centerIn: parent
        text: toggle.label.length > 0 ? toggle.label : DloSymbols.glyph(toggle.symbol)
        font.family: toggle.label.length > 0 ? Qt.application.font.family : DloSymbols.fontFamily
        font.pixelSize: toggle.label.length > 0 ? 12 : toggle.symbolSize + 4
        font.bold: true
        color: toggle.on ? "white" : DloTheme.inkPrimary
    }
    DloTapArea { anchors.fill: parent; onClicked: toggle.tapped() }
}
