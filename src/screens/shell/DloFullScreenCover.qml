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
            // The screen's file is loaded when its case first opens, so a start does not load
            // the batch studio's and the editor's types.
            delegate: Loader {
                id: screenLoader
                readonly property int kind: presenter.contentKind
                width: panel.width
                height: panel.height
                Component.onCompleted: {
                    if (kind === Dlo.DloActiveSheetKind.batchStudio)
                        setSource("../batch/BatchCatalogStudioView.qml",
                                  { objectName: "batchStudio", store: host.store, router: host.router })
                    else
                        setSource("../editor/PhotoEditor.qml",
                                  { store: host.store, initialTab: host.router.coverEditorTab })
                    host.router.coverContentShown()
                }
                Component.onDestruction: host.router.coverContentRemoved()

                Connections {
                    target: screenLoader.item
                    ignoreUnknownSignals: true
                    function onCloseRequested() { host.router.dismissCover() }
                }
            }
        }

        DloToastOverlay {
            objectName: "coverToast"
            anchors.fill: parent
            message: host.store.toastMessage
        }
    }
}
