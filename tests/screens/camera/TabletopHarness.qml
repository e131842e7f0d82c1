import QtQuick
import Rudiru

// Hosts the tabletop screen the way the root view does, mirrored for Arabic.
Item {
    id: root
    required property AppStateStore store
    required property CameraService camera
    required property MotionLevelService motion
    property bool rightToLeft: false

    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    TabletopProductStudioView {
        anchors.fill: parent
        visible: root.store.tabletopFlexMode
        store: root.store
        camera: root.camera
        motion: root.motion
    }
}
