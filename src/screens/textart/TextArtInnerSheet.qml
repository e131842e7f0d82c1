import QtQuick
import Rudiru

// A sheet raised from inside another sheet (the library's composer, rename and delete sheets):
// a dimmed backdrop that dismisses on tap, and a panel rising from the bottom. A fixed height of
// 0 means the large size. The content is built each time the sheet comes up.
Item {
    id: inner
    property bool shown: false
    property real fixedHeight: 0
    property Component content
    signal dismissed()

    readonly property real panelHeight: fixedHeight > 0 ? Math.min(fixedHeight, height) : Math.max(0, height - 10)
    // 0 up, 1 down; only this slides, so a change of the host's size never animates.
    property real lowered: shown ? 0 : 1
    Behavior on lowered { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
    visible: lowered < 1

    DloDismissible {
        shown: inner.shown
        onDismissRequested: inner.dismissed()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.28 * (1 - inner.lowered)
        TapHandler { onTapped: inner.dismissed() }
    }

    Rectangle {
        id: panel
        width: parent.width
        height: inner.panelHeight + radius
        y: inner.height - inner.panelHeight * (1 - inner.lowered)
        radius: 24
        color: DloTheme.studioBg
        // Takes every touch that lands on the panel.
        TapHandler {}

        Rectangle {
            anchors.top: parent.top
            anchors.topMargin: 6
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 5
            radius: 2.5
            color: Qt.rgba(0.24, 0.24, 0.26, 0.3)
        }
        Loader {
            anchors.fill: parent
            anchors.topMargin: 14
            anchors.bottomMargin: panel.radius
            active: inner.shown
            sourceComponent: inner.content
        }
    }
}
