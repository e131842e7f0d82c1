import QtQuick
import Rudiru

// A panel choice: coral while selected.
Rectangle {
    id: chip
    property string text
    property bool selected: false
    signal tapped()

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 40
    radius: 20
    color: selected ? DloTheme.coralTint : DloTheme.studioCard
    border.color: selected ? DloTheme.coralAccent : DloTheme.studioBorder

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: chip.selected ? DloTheme.coralAccent : DloTheme.inkPrimary
    }
    TapHandler { onTapped: chip.tapped() }
}
