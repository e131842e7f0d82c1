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

    // The picker or the share sheet holds the whole window.
    readonly property bool platformSheetUp: pickerSheet.active || shareSheet.active

    Item {
        id: screens
        anchors.fill: parent
        // Presses a cover or a sheet holds never reach the screens: a press another item accepts
        // still goes on to the pointer handlers underneath unless this item refuses it.
        clip: true
        readonly property bool held: cover.visible || (sheet.visible && !sheet.backgroundLive)
        containmentMask: DloPressMask {
            holdsAll: screens.held
            hole: sheet.visible ? sheet.panelRect : Qt.rect(0, 0, 0, 0)
        }
        // Nor do the keys: Tab and the screens' shortcuts stay with what is on top.
        enabled: !held && !root.platformSheetUp

        LiveCameraView {
            id: cameraScreen
            anchors.fill: parent
            opacity: root.store.tabletopFlexMode ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            store: root.store
            camera: root.camera
            motion: root.motion
            isWideSplitDeck: router.isWideLayout(root.width)
        }

        // Made when the tabletop screen fades in and gone once it has faded out, so a start on
        // the camera screen does not build it. Named by file, so a start does not load its types
        // either (nor the shapes module they use).
        Loader {
            objectName: "tabletopLoader"
            anchors.fill: parent
            opacity: root.store.tabletopFlexMode ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            active: visible
            Component.onCompleted: setSource("../camera/TabletopProductStudioView.qml",
                                             { store: root.store, camera: root.camera, motion: root.motion })
        }
    }

    // Escape closes the layer opened last: a drop-down panel, a sheet inside a screen, the sheet
    // or the cover.
    Shortcut {
        sequence: "Escape"
        onActivated: DloDismissStack.dismissTop(root)
    }

    DloBottomSheet {
        id: sheet
        objectName: "bottomSheet"
        anchors.fill: parent
        router: router
        store: root.store
        camera: root.camera
        language: root.store.language
        deckWidth: root.store.tabletopFlexMode ? 0 : cameraScreen.sideDeckWidth
        // A cover rising over a leaving sheet takes the presses alone.
        enabled: !cover.visible && !root.platformSheetUp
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
        enabled: !root.platformSheetUp
        router: router
        store: root.store
    }

    // Above everything: any screen, sheets and covers included, may pick or share. Each sheet is
    // made while its platform object is active, so a start does not build them; they are named by
    // file, so a start does not load their types or the file dialog's module either.
    Loader {
        id: pickerSheet
        objectName: "photoPickerSheet"
        readonly property QtObject picker: root.picker
        anchors.fill: parent
        z: 100
        active: picker !== null && picker.active
        visible: active
        Component.onCompleted: setSource("PhotoPickerSheet.qml", { picker: pickerSheet.picker, language: root.store.language })
    }
    Binding {
        when: pickerSheet.item !== null
        target: pickerSheet.item
        property: "language"
        value: root.store.language
    }

    Loader {
        id: shareSheet
        objectName: "shareSheet"
        readonly property QtObject share: root.share
        anchors.fill: parent
        z: 101
        active: share !== null && share.active
        visible: active
        Component.onCompleted: setSource("ShareSheet.qml", { share: shareSheet.share, language: root.store.language })
    }
    Binding {
        when: shareSheet.item !== null
        target: shareSheet.item
        property: "language"
        value: root.store.language
    }
}
