import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Rudiru

// One switch card of the composer: a title with a coral switch and, while it is on, its content.
Rectangle {
    id: card
    property string title
    property bool checked
    signal toggled(bool on)
    default property alias content: extra.data

    implicitHeight: column.implicitHeight + 24
    radius: 13
    color: DloTheme.studioCard
    border.color: DloTheme.studioBorder
    border.width: 1

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: card.title
                color: DloTheme.inkPrimary
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Switch {
                id: toggle
                checked: card.checked
                onToggled: card.toggled(checked)
                indicator: Rectangle {
                    implicitWidth: 46
                    implicitHeight: 28
                    x: toggle.leftPadding
                    y: (toggle.height - height) / 2
                    radius: height / 2
                    color: toggle.checked ? DloTheme.coralAccent : Qt.rgba(0.47, 0.47, 0.5, 0.16)
                    Rectangle {
                        width: 24
                        height: 24
                        radius: 12
                        y: 2
                        x: toggle.checked ? parent.width - width - 2 : 2
                        color: "white"
                        border.color: Qt.rgba(0, 0, 0, 0.08)
                    }
                }
            }
        }
        Item {
            id: extra
            visible: card.checked
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
    }
}
