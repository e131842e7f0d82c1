import QtQuick
import Rudiru

// The sheet presentation: a panel rising from the bottom with a drag bar, corner radius 24 and
// rest heights (detents). Dragging below the lowest detent dismisses it; the dismissal is reported
// once the panel has slid away, as a platform sheet reports it.
Item {
    id: host
    required property RootViewModel router
    property int language

    // Kept while the panel slides out, so it leaves with its content.
    property int contentKind: -1
    property string contentIdentity: ""
    property int detentIndex: 0
    property bool dismissing: false
    property real dragStartHeight: 0

    readonly property var detentHeights: router.sheetDetents.map(
        (fraction) => DloSheetGeometry.detentHeight(fraction, host.height))
    readonly property bool presented: router.sheetKind >= 0 && !dismissing
    readonly property real restHeight: presented && detentHeights.length > 0
        ? detentHeights[Math.min(detentIndex, detentHeights.length - 1)] : 0
    readonly property real shownHeight: drag.active
        ? Math.max(0, Math.min(host.height - DloSheetGeometry.largeTopGap,
                               dragStartHeight - drag.translation.y))
        : animatedHeight
    property real animatedHeight: restHeight
    Behavior on animatedHeight {
        enabled: !drag.active
        NumberAnimation { id: slide; duration: 300; easing.type: Easing.OutCubic }
    }
    // Below this height the screen underneath stays live and undimmed.
    readonly property real liveUpTo: router.sheetLiveBackgroundUpTo > 0
        ? DloSheetGeometry.detentHeight(router.sheetLiveBackgroundUpTo, host.height) + 0.5 : 0
    readonly property bool backgroundLive: shownHeight <= liveUpTo

    visible: shownHeight > 0.5

    Connections {
        target: host.router
        function onRouteChanged() {
            if (host.router.sheetKind < 0)
                return;
            if (host.router.sheetIdentity !== host.contentIdentity)
                host.detentIndex = 0;
            host.contentIdentity = host.router.sheetIdentity;
            host.contentKind = host.router.sheetKind;
            host.dismissing = false;
        }
    }

    Timer {
        id: reportDismissal
        interval: 300
        onTriggered: {
            host.dismissing = false;
            host.router.dismissSheet();
        }
    }

    Rectangle {
        id: scrim
        anchors.fill: parent
        color: "black"
        opacity: host.backgroundLive ? 0 : 0.28 * Math.min(1, host.shownHeight / Math.max(1, host.height / 2))
        visible: host.visible && !host.backgroundLive
        // Holds touches off the screen underneath while the sheet stands tall.
        MouseArea { anchors.fill: parent; enabled: scrim.visible }
    }

    // Soaks up touches that reach the panel's background; the panel's drag can still take over.
    MouseArea {
        x: 0
        y: panel.y
        width: host.width
        height: host.shownHeight
        enabled: host.visible
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        width: host.width
        // Taller than shown so only the top corners are rounded.
        height: host.shownHeight + radius
        y: host.height - host.shownHeight
        radius: 24
        color: host.router.sheetKind >= 0 ? host.router.sheetBackground : color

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
            active: host.contentKind >= 0
            sourceComponent: host.contentKind === Dlo.DloActiveSheetKind.settings ? settingsContent : temporaryContent
        }

        Component {
            id: settingsContent
            CameraSettingsView {
                store: host.router.store
                router: host.router
            }
        }

        Component {
            id: temporaryContent
            TemporaryScreenPage {
                property var routeCase: host.router.routeCases.find((c) => c.kind === host.contentKind)
                language: host.language
                title: routeCase ? L10n.t(routeCase.titleKey, host.language) : ""
                screenName: routeCase ? routeCase.screen : ""
                detail: "sheet"
                cases: host.router.routeCases
                closable: true
                onCaseRequested: (next) => host.router.handOver(next.kind)
                onCloseRequested: host.router.dismissSheet()
            }
        }

        DragHandler {
            id: drag
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            onActiveChanged: {
                if (active) {
                    host.dragStartHeight = host.shownHeight;
                    return;
                }
                const released = Math.max(0, host.dragStartHeight - translation.y);
                const index = DloSheetGeometry.settle(released, centroid.velocity.y, host.detentHeights);
                host.animatedHeight = released;
                if (index < 0) {
                    host.dismissing = true;
                    reportDismissal.restart();
                } else {
                    host.detentIndex = index;
                }
                host.animatedHeight = Qt.binding(() => host.restHeight);
            }
        }
    }
}
