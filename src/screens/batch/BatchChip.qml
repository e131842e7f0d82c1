import QtQuick
import Rudiru

// A deck chip: a symbol and a short text, coral while on.
Rectangle {
    id: chip
    property bool on: false
    property string symbol
    property string label
    property real padding: 9
    signal tapped()
    readonly property color ink: on ? DloTheme.coralAccent : DloTheme.inkSecondary
    implicitWidth: icon.implicitWidth + 4 + labelText.implicitWidth + 2 * padding
    implicitHeight: 36
    radius: 10
    color: on ? DloTheme.coralTint : DloTheme.studioBg
    border.width: 1
    border.color: on ? Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.45)
                     : DloTheme.studioBorder
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        BatchSymbol { id: icon; symbol: chip.symbol; size: 14; color: chip.ink; anchors.verticalCenter: parent.verticalCenter }
        Text {
            id: labelText
            width: Math.max(0, Math.min(implicitWidth, chip.width - 2 * chip.padding - icon.width - 4))
            text: chip.label
            font.pixelSize: 11; font.weight: Font.DemiBold
            color: chip.ink
            verticalAlignment: Text.AlignVCenter
            // The deck wraps its row before a chip gets this narrow; elided only as a last resort.
            elide: Text.ElideRight
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    DloTapArea { anchors.fill: parent; onClicked: chip.tapped() }
}
