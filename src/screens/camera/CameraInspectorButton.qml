import QtQuick
import Rudiru

// A button of the wide layout's side deck: a symbol or a short text on a light rounded card.
Rectangle {
    id: button
    property string symbol
    property string text
    property bool active: false
    signal tapped()
    signal longPressed()

    implicitHeight: 38
    radius: 10
    color: active ? DloTheme.coralTint : DloTheme.studioCard
    border.width: 1
    border.color: active ? Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.4)
                         : DloTheme.studioBorder

    Text {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 4)
        horizontalAlignment: Text.AlignHCenter
        text: button.text.length > 0 ? button.text : DloSymbols.glyph(button.symbol)
        font.family: button.text.length > 0 ? Qt.application.font.family : DloSymbols.fontFamily
        font.pixelSize: button.text.length > 0 ? 12 : 17
        font.weight: button.text.length > 0 ? Font.Bold : Font.Normal
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        color: button.active ? DloTheme.coralAccent : DloTheme.inkPrimary
    }

    CameraPressArea {
        anchors.fill: parent
        onTapped: button.tapped()
        onLongPressed: button.longPressed()
    }
}
