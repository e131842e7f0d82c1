import QtQuick
import Rudiru

// Hosts the editor the way the cover does, mirrored for right-to-left languages.
Item {
    id: root
    required property AppStateStore store
    required property int initialTab
    property bool rightToLeft: false
    property int closeCount: 0

    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    PhotoEditor {
        anchors.fill: parent
        store: root.store
        initialTab: root.initialTab
        onCloseRequested: root.closeCount += 1
    }
    DloToastOverlay {
        anchors.fill: parent
        message: root.store.toastMessage
    }
}
