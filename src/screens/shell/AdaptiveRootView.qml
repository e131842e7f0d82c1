import QtQuick
import Rudiru

// The window's content: the camera or tabletop screen, the one sheet or cover named by the
// store, and the toast. Mirrors everything inside for Arabic.
Item {
    id: root
    required property AppStateStore store
    required property CameraService camera
    required property MotionLevelService motion
    // The picker and share sheets of the platform layer; absent where the window shows none.
    property QtObject picker: null
    property QtObject share: null

    LayoutMirroring.enabled: router.rightToLeft
    LayoutMirroring.childrenInherit: true

    RootViewModel {
        id: router
        objectName: "rootViewModel"
        store: root.store
        camera: root.camera
    }

    Item {
        id: screens
        anchors.fill: parent
        // Presses a cover or a sheet holds never reach the screens: a press another item accepts
        // still goes on to the pointer handlers underneath unless this item refuses it.
        clip: true
        containmentMask: DloPressMask {
            holdsAll: cover.visible || (sheet.visible && !sheet.backgroundLive)
            hole: sheet.visible ? sheet.panelRect : Qt.rect(0, 0, 0, 0)
        }

        LiveCameraView {
            anchors.fill: parent
            opacity: root.store.tabletopFlexMode ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            store: root.store
            camera: root.camera
            motion: root.motion
            isWideSplitDeck: router.isWideLayout(root.width)
        }

        TabletopProductStudioView {
            anchors.fill: parent
            opacity: root.store.tabletopFlexMode ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            store: root.store
            camera: root.camera
            motion: root.motion
        }
    }

    // The only shortcut: Escape closes the sheet or cover that is up.
    Shortcut {
        sequence: "Escape"
        onActivated: router.dismissActive()
    }

    DloBottomSheet {
        id: sheet
        objectName: "bottomSheet"
        anchors.fill: parent
        router: router
        store: root.store
        camera: root.camera
        language: root.store.language
        // A cover rising over a leaving sheet takes the presses alone.
        enabled: !cover.visible
    }

    // Above the sheets, so a toast raised under a tall sheet is still seen; covers bring their own.
    DloToastOverlay {
        objectName: "rootToast"
        anchors.fill: parent
        message: root.store.toastMessage
    }

    DloFullScreenCover {
        id: cover
        objectName: "fullScreenCover"
        anchors.fill: parent
        router: router
        store: root.store
    }

    // Above everything: any screen, sheets and covers included, may pick or share.
    PhotoPickerSheet {
        objectName: "photoPickerSheet"
        anchors.fill: parent
        picker: root.picker
        language: root.store.language
    }

    ShareSheet {
        objectName: "shareSheet"
        anchors.fill: parent
        share: root.share
        language: root.store.language
    }
}
