import QtQuick
import Rudiru

// The cover presentation: a full-window light screen rising from the bottom, with its own toast
// overlay because it hides the root's.
Item {
    id: host
    required property RootViewModel router
    required property AppStateStore store

    property int contentKind: -1
    property string contentIdentity: ""
    readonly property bool presented: router.coverKind >= 0

    visible: panel.y < host.height

    Connections {
        target: host.router
        function onRouteChanged() {
            if (host.router.coverKind < 0)
                return;
            if (host.router.coverIdentity !== host.contentIdentity) {
                // Another case replaces the one shown.
                host.contentKind = -1;
                host.contentIdentity = host.router.coverIdentity;
            }
            host.contentKind = host.router.coverKind;
        }
    }

    Rectangle {
        id: panel
        objectName: "coverPanel"
        width: host.width
        height: host.height
        color: DloTheme.studioBg
        y: host.presented ? 0 : host.height
        // Only presenting and dismissing slide; the window's first layout does not.
        Behavior on y {
            enabled: host.presented || host.contentKind >= 0
            NumberAnimation { duration: 320; easing.type: Easing.OutCubic }
        }
        onYChanged: {
            if (!host.presented && y >= host.height) {
                host.contentKind = -1;
                host.contentIdentity = "";
            }
        }

        MouseArea { anchors.fill: parent; enabled: host.visible }

        Loader {
            anchors.fill: parent
            active: host.contentKind >= 0
            sourceComponent: TemporaryScreenPage {
                property var routeCase: host.router.routeCases.find((c) => c.kind === host.contentKind)
                language: host.store.language
                title: routeCase ? L10n.t(routeCase.titleKey, host.store.language) : ""
                screenName: routeCase ? routeCase.screen : ""
                detail: "cover"
                cases: host.router.routeCases
                closable: true
                onCaseRequested: (next) => host.router.handOver(next.kind)
                onCloseRequested: host.router.dismissCover()
                Component.onCompleted: host.router.coverContentShown()
                Component.onDestruction: host.router.coverContentRemoved()
            }
        }

        DloToastOverlay {
            objectName: "coverToast"
            anchors.fill: parent
            message: host.store.toastMessage
        }
    }
}
