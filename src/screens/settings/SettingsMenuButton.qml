import QtQuick
import Rudiru

// The label of a pull-down menu: the current value and the up-down chevron, in coral.
Item {
    id: button
    property string text
    property real fontSize: 13.5
    property real maximumWidth: 220
    signal clicked()

    implicitWidth: Math.min(labelMetrics.advanceWidth + 2 + chevron.implicitWidth + 5, maximumWidth)

    TextMetrics {
        id: labelMetrics
        font: label.font
        text: button.text
    }
    implicitHeight: Math.max(32, label.implicitHeight)
    height: implicitHeight

    Row {
        anchors.fill: parent
        spacing: 5
        Text {
            id: label
            width: button.width - chevron.implicitWidth - 5
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: DloTheme.coralAccent
            font.pixelSize: button.fontSize
            font.weight: Font.DemiBold
            // A long value takes a second line rather than being cut.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
        }
        Text {
            id: chevron
            anchors.verticalCenter: parent.verticalCenter
            text: DloSymbols.glyph("chevron.up.chevron.down")
            font.family: DloSymbols.fontFamily
            font.pixelSize: 15
            color: DloTheme.coralAccent
        }
    }
    DloTapArea { anchors.fill: parent; onClicked: button.clicked() }
}
