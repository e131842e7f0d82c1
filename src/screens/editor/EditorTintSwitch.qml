import QtQuick
import Rudiru

// A switch without a label in the given tint; a tap reports the wanted value.
Rectangle {
    id: track
    property bool checked
    property color tint: DloTheme.coralAccent
    signal toggled(bool on)

    implicitWidth: 51
    implicitHeight: 31
    radius: 15.5
    color: checked ? tint : Qt.rgba(0.47, 0.47, 0.5, 0.22)
    Rectangle {
        width: 27
        height: 27
        radius: 13.5
        anchors.verticalCenter: parent.verticalCenter
        x: track.checked !== track.LayoutMirroring.enabled ? parent.width - width - 2 : 2
        color: "white"
        border.width: 0.5
        border.color: Qt.rgba(0, 0, 0, 0.08)
    }
    DloTapArea { anchors.fill: parent; onClicked: track.toggled(!track.checked) }
}
