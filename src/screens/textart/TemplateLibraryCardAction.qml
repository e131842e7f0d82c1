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
    TapHandler {
        margin: 6
        onTapped: action.tapped()
    }
}
