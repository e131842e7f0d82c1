import QtQuick
import Rudiru

// The cover presentation: a full-window light screen rising from the bottom, with its own toast
// overlay because it hides the root's. The presenter keeps the content while it slides away.
Item {
    id: host
    required property RootViewModel router
    required property AppStateStore store

    DloModalPresenter {
        id: presenter
        router: host.router
        cover: true
        offScreen: panel.y >= host.height - 0.5
    }
    DloDismissible {
        shown: presenter.presented
        onDismissRequested: host.router.dismissCover()
    }

    visible: panel.y < host.height

    Rectangle {
        id: panel
        objectName: "coverPanel"
        width: host.width
        height: host.height
        color: DloTheme.studioBg
        y: presenter.presented ? 0 : host.height
        // Only presenting and dismissing slide; the window's first layout does not.
        Behavior on y {
            enabled: presenter.contentKind >= 0
            NumberAnimation { duration: 320; easing.type: Easing.OutCubic }
        }

        MouseArea { anchors.fill: parent; enabled: host.visible }

        // A new case (the editor with another tab included) gets a fresh screen.
        Repeater {
            model: presenter.contentKind >= 0 ? [presenter.contentIdentity] : []
            delegate: Loader {
                readonly property int kind: presenter.contentKind
                width: panel.width
                height: panel.height
                sourceComponent: kind === Dlo.DloActiveSheetKind.batchStudio ? batchStudio : photoEditor
                Component.onCompleted: host.router.coverContentShown()
                Component.onDestruction: host.router.coverContentRemoved()
            }
        }

        Component {
            id: batchStudio
            BatchCatalogStudioView {
                objectName: "batchStudio"
                store: host.store
                router: host.router
            }
        }

        Component {
            id: photoEditor
            PhotoEditor {
                store: host.store
                initialTab: host.router.coverEditorTab
                onCloseRequested: host.router.dismissCover()
            }
        }

        DloToastOverlay {
            objectName: "coverToast"
            anchors.fill: parent
            message: host.store.toastMessage
        }
    }
}
