import QtQuick
import Rudiru

// A small icon button in a template card's footer.
Text {
    id: action
    property string symbol
    signal tapped()

    text: DloSymbols.glyph(symbol)
    font.family: DloSymbols.fontFamily
    font.pixelSize: 17
    color: DloTheme.inkSecondary
    DloTapArea {
        anchors.fill: parent
        anchors.margins: -6
        focusRadius: height / 2
        onClicked: action.tapped()
    }
}
