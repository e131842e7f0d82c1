import QtQuick
import Rudiru

// The keyboard focus ring: a line in the accent just outside the control it is laid over.
Rectangle {
    objectName: "focusRing"
    property bool shown: false
    anchors.fill: parent
    anchors.margins: -3
    radius: 10
    color: "transparent"
    border.width: 2
    border.color: DloTheme.coralAccent
    visible: shown
    z: 100
}
