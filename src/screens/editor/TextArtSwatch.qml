import QtQuick
import Rudiru

// A colour choice: the colour (circle or rounded square) with a thin ring, 2 points of space, and
// an accent outer ring while chosen.
Item {
    id: swatch
    property color fill
    property real diameter: 26
    property bool square: false
    property bool ringed: true
    property bool on: false
    signal tapped()

    implicitWidth: diameter + 8
    implicitHeight: diameter + 8

    Rectangle {
        anchors.fill: parent
        radius: swatch.square ? 8 : width / 2
        color: "transparent"
        border.width: 2
        border.color: swatch.on ? DloTheme.coralAccent : "transparent"
    }
    Rectangle {
        anchors.centerIn: parent
        width: swatch.diameter
        height: swatch.diameter
        radius: swatch.square ? 6 : width / 2
        color: swatch.fill
        border.width: swatch.ringed ? 1 : 0
        border.color: DloTheme.studioBorder
    }
    DloTapArea { anchors.fill: parent; onClicked: swatch.tapped() }
}
