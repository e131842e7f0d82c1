import QtQuick
import QtQuick.Window
import Rudiru

Window {
    id: window
    required property ZezidaVoz application
    required property AppStateStore store
    required property CameraService camera
    required property MotionLevelService motion
    property QtObject picker: null
    property QtObject share: null

    // Sized, placed and shown by the application.
    minimumWidth: 320
    minimumHeight: 480
    title: "Rudiru"
    color: application.windowDark ? DloTheme.cameraBg : DloTheme.studioBg

    Shortcut {
        sequences: window.application.quitSequences
        onActivated: window.application.quit()
    }

    AdaptiveRootView {
        objectName: "adaptiveRootView"
        anchors.fill: parent
        store: window.store
        camera: window.camera
        motion: window.motion
        picker: window.picker
        share: window.share
    }
}
