import QtQuick
import Rudiru

// A small capsule on the photo: an optional symbol and a one-line text. Given a maximum width,
// a long text shrinks a little, then is cut.
Rectangle {
    id: caption
    property string text
    property string symbol
    property color ink: "white"
    property color fill: DloTheme.cameraBg
    property color outline: "transparent"
    property real maximumWidth: -1

    readonly property real glyphSpace: symbol.length > 0 ? glyph.implicitWidth + row.spacing : 0
    readonly property bool textCut: label.truncated

    implicitWidth: glyphSpace + label.implicitWidth + 20
    implicitHeight: 28
    width: maximumWidth >= 0 ? Math.min(implicitWidth, maximumWidth) : implicitWidth
    height: implicitHeight
    radius: height / 2
    color: fill
    border.color: outline

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Text {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            visible: caption.symbol.length > 0
            text: DloSymbols.glyph(caption.symbol)
            font.family: DloSymbols.fontFamily
            font.pixelSize: 14
            color: caption.ink
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, caption.width - 20 - caption.glyphSpace))
            text: caption.text
            font.pixelSize: 12
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            elide: Text.ElideRight
            maximumLineCount: 1
            color: caption.ink
        }
    }
}
