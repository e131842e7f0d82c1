import QtQuick
import Rudiru

// A capsule choice of the filter and ratio rows: coral fill or coral tint while selected.
Rectangle {
    id: chip
    property string text
    property bool selected
    // Selected look: white on coral (strong) or coral on its tint.
    property bool strong: true
    property real fontSize: 12
    property real padX: 12
    property real padY: 8
    property int selectedWeight: Font.Bold
    signal tapped()

    implicitWidth: label.implicitWidth + 2 * padX
    implicitHeight: label.implicitHeight + 2 * padY
    radius: height / 2
    color: selected ? (strong ? DloTheme.coralAccent : DloTheme.coralTint) : DloTheme.studioCard
    border.width: 1
    border.color: selected ? (strong ? "transparent" : DloTheme.coralAccent) : DloTheme.studioBorder

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        font.pixelSize: chip.fontSize
        font.weight: chip.selected ? chip.selectedWeight : Font.Medium
        color: chip.selected ? (chip.strong ? "white" : DloTheme.coralAccent)
                             : (chip.strong ? DloTheme.inkPrimary : DloTheme.inkSecondary)
    }
    DloTapArea { anchors.fill: parent; onClicked: chip.tapped() }
}
