import QtQuick
import QtQuick.Layouts
import Rudiru

// A title, flexible space and a pull-down menu label showing the current value.
RowLayout {
    id: row
    property string title
    property string value
    property real titleSize: 14
    property real valueSize: 13.5
    signal openRequested(Item button)

    spacing: 8

    Text {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: row.title
        color: DloTheme.inkPrimary
        font.pixelSize: row.titleSize
        font.weight: Font.Medium
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
    SettingsMenuButton {
        id: button
        objectName: "menuButton"
        Layout.alignment: Qt.AlignVCenter
        Layout.maximumWidth: row.width * 0.58
        Layout.preferredWidth: implicitWidth
        maximumWidth: row.width * 0.58
        fontSize: row.valueSize
        text: row.value
        onClicked: row.openRequested(button)
    }
}
