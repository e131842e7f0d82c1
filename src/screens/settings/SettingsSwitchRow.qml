import QtQuick
import QtQuick.Layouts
import Rudiru

// A label (with an optional line below it) and a switch bound to one store value; a tap reports
// the wanted value and the owner writes it.
RowLayout {
    id: row
    property string title
    property string subtitle
    property bool checked
    property int titleWeight: Font.Medium
    signal toggled(bool on)

    width: parent ? parent.width : implicitWidth
    spacing: 12

    Column {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.title
            color: DloTheme.inkPrimary
            font.pixelSize: 14
            font.weight: row.titleWeight
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            visible: row.subtitle.length > 0
            width: parent.width
            text: row.subtitle
            color: DloTheme.inkSecondary
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
    }

    Rectangle {
        id: track
        objectName: "switch"
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: 51
        implicitHeight: 31
        radius: 15.5
        color: row.checked ? DloTheme.emeraldLock : Qt.rgba(0.47, 0.47, 0.5, 0.22)
        Behavior on color { ColorAnimation { duration: 150 } }
        Rectangle {
            width: 27
            height: 27
            radius: 13.5
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: row.checked ? undefined : parent.left
            anchors.right: row.checked ? parent.right : undefined
            anchors.margins: 2
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.08)
        }
        DloTapArea { anchors.fill: parent; onClicked: row.toggled(!row.checked) }
    }
}
