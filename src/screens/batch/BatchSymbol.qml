import QtQuick
import Rudiru

// One icon of the batch studio, named by its symbol name.
Text {
    property string symbol
    property real size: 14
    text: DloSymbols.glyph(symbol)
    font.family: DloSymbols.fontFamily
    font.pixelSize: size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
