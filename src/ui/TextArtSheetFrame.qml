import QtQuick
import Rudiru

// The frame the text-art sheets share: a small centred title bar with at most one button (a
// leading cancel that only dismisses, or a trailing done), over the studio background. Content
// goes below the bar; it pads itself.
Rectangle {
    id: frame
    property string title
    property string cancelText
    property string doneText
    property bool doneBold: true
    signal cancelTapped()
    signal doneTapped()
    default property alias content: body.data

    color: DloTheme.studioBg

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 44

        Text {
            anchors.centerIn: parent
            width: Math.max(0, parent.width - 2 * Math.max(cancel.width, done.width) - 40)
            text: frame.title
            color: DloTheme.inkPrimary
            font.pixelSize: 17
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Text {
            id: cancel
            objectName: "sheetCancelButton"
            visible: frame.cancelText.length > 0
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: frame.cancelText
            color: DloTheme.inkSecondary
            font.pixelSize: 16
            DloTapArea { anchors.fill: parent; onClicked: frame.cancelTapped() }
        }
        Text {
            id: done
            objectName: "sheetDoneButton"
            visible: frame.doneText.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: frame.doneText
            color: DloTheme.coralAccent
            font.pixelSize: 15
            font.weight: frame.doneBold ? Font.Bold : Font.DemiBold
            DloTapArea { anchors.fill: parent; onClicked: frame.doneTapped() }
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
    }
}
