import QtQuick
import Rudiru

// Hosts the viewfinder the way the camera screen will (fitted to a 3:4 frame on the camera
// background), or the framing guides sheet on its own.
Rectangle {
    id: root
    required property AppStateStore store
    required property CameraService camera
    required property MotionLevelService motion
    property bool showSheet: false
    property bool rightToLeft: false

    color: showSheet ? DloTheme.studioBg : DloTheme.cameraBg
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    LiveViewfinderCanvas {
        visible: !root.showSheet
        readonly property real fitWidth: Math.min(root.width - 24, (root.height - 24) * 3 / 4)
        width: fitWidth
        height: fitWidth * 4 / 3
        anchors.centerIn: parent
        store: root.store
        camera: root.camera
        motion: root.motion
    }

    Loader {
        active: root.showSheet
        width: Math.min(root.width, 700)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 20
        sourceComponent: FramingGuidesSheet {
            store: root.store
            camera: root.camera
        }
    }
}
