import QtQuick
import Rudiru

// The sheet presentation: a panel rising from the bottom with a drag bar, corner radius 24 and
// rest heights (detents); on a wide window it keeps a readable width, centred beside the
// camera's side deck when there is one. Its content
// scrolls. Dragging the bar below the lowest detent dismisses it. The presenter decides what is
// shown and keeps it while the panel slides away.
Item {
    id: host
    required property RootViewModel router
    required property AppStateStore store
    property CameraService camera: null
    property int language
    // The camera's side deck on the trailing edge, which the sheet leaves free.
    property real deckWidth: 0

    readonly property bool dismissing: presenter.dismissing
    property real dragStartHeight: 0
    // Set in the drag handler's own order: a binding to drag.active may update after it runs.
    property bool dragging: false
    // For the instant the sheet is put where the finger let go, so the slide starts there.
    property bool placing: false

    // The file of the screen each sheet case shows, and what the screen is given. A screen's file
    // is loaded when its case first opens, so a start does not load every screen's types.
    function screenFor(kind) {
        switch (kind) {
        case Dlo.DloActiveSheetKind.templateManager: return "../textart/TemplateLibrarySheet.qml"
        case Dlo.DloActiveSheetKind.settings: return "../settings/CameraSettingsView.qml"
        case Dlo.DloActiveSheetKind.filtersDeck: return "../deck/FiltersCrispQRDeckSheet.qml"
        case Dlo.DloActiveSheetKind.qrScannerShare: return "../deck/QRRecipeModalView.qml"
        case Dlo.DloActiveSheetKind.framingGuides: return host.camera ? "../camera/FramingGuidesSheet.qml" : ""
        default: return ""
        }
    }
    function screenProperties(kind) {
        switch (kind) {
        case Dlo.DloActiveSheetKind.settings: return { store: host.store, router: host.router }
        case Dlo.DloActiveSheetKind.qrScannerShare:
            return { store: host.store, camera: host.router ? host.router.camera : null }
        case Dlo.DloActiveSheetKind.framingGuides: return { store: host.store, camera: host.camera }
        default: return { store: host.store }
        }
    }

    DloModalPresenter {
        id: presenter
        router: host.router
        offScreen: host.shownHeight <= 0.5
    }
    DloDismissible {
        shown: presenter.presented
        onDismissRequested: host.router.dismissSheet()
    }

    readonly property var detentHeights: presenter.detents.map(
        (fraction) => DloSheetGeometry.detentHeight(fraction, host.height))
    readonly property real restHeight: presenter.presented && detentHeights.length > 0
        ? detentHeights[Math.min(presenter.detentIndex, detentHeights.length - 1)] : 0
    readonly property real shownHeight: host.dragging
        ? Math.max(0, Math.min(host.height - DloSheetGeometry.largeTopGap,
                               dragStartHeight - drag.translation.y))
        : animatedHeight
    property real animatedHeight: restHeight
    Behavior on animatedHeight {
        enabled: !host.dragging && !host.placing
        NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
    }
    // Up to this height the screen around the sheet stays live and undimmed.
    readonly property real liveUpTo: presenter.liveBackgroundUpTo > 0
        ? DloSheetGeometry.detentHeight(presenter.liveBackgroundUpTo, host.height) + 0.5 : 0
    readonly property bool backgroundLive: shownHeight <= liveUpTo

    visible: shownHeight > 0.5

    // Where the sheet stands, for the screens underneath to refuse presses there.
    readonly property rect panelRect: Qt.rect(panel.x, panel.y, panel.width, host.shownHeight)

    Rectangle {
        id: scrim
        anchors.fill: parent
        color: "black"
        opacity: host.backgroundLive ? 0 : 0.28 * Math.min(1, host.shownHeight / Math.max(1, host.height / 2))
        visible: host.visible && !host.backgroundLive
        // Holds touches off the screen underneath while the sheet stands tall.
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        width: DloSheetGeometry.sheetWidthBeside(host.width, host.deckWidth)
        x: DloSheetGeometry.sheetLeft(host.width, host.deckWidth, host.router.rightToLeft)
        // Taller than shown so only the top corners are rounded.
        height: host.shownHeight + radius
        y: host.height - host.shownHeight
        radius: 24
        color: presenter.background

        // Every press inside the sheet stops here when its content does not take it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }

        Flickable {
            id: scroll
            objectName: "sheetScroll"
            anchors.fill: parent
            // Scrolled content passes under no part of the drag bar.
            anchors.topMargin: grabber.height
            anchors.bottomMargin: panel.radius
            clip: true
            contentWidth: width
            contentHeight: page.height
            boundsBehavior: Flickable.StopAtBounds

            Item {
                id: page
                width: scroll.width
                height: Math.max(scroll.height, childrenRect.height)

                // A new case gets a fresh screen.
                Repeater {
                    model: presenter.contentKind >= 0 ? [presenter.contentIdentity] : []
                    delegate: Loader {
                        id: screenLoader
                        readonly property int kind: presenter.contentKind
                        width: page.width
                        readonly property string screen: host.screenFor(kind)
                        // Most built screens scroll inside themselves; the rest scroll with the sheet.
                        readonly property bool ownScroll: screen !== ""
                            && kind !== Dlo.DloActiveSheetKind.framingGuides
                        height: ownScroll ? scroll.height : Math.max(scroll.height, item ? item.implicitHeight : 0)
                        Component.onCompleted: if (screen !== "") setSource(screen, host.screenProperties(kind))

                        Connections {
                            target: screenLoader.item
                            ignoreUnknownSignals: true
                            function onDismissRequested() { host.router.dismissSheet() }
                            function onQrSheetRequested() { host.router.handOver(Dlo.DloActiveSheetKind.qrScannerShare) }
                        }
                    }
                }
            }
        }

        Item {
            id: grabber
            objectName: "sheetGrabber"
            width: parent.width
            height: 20

            Rectangle {
                anchors.top: parent.top
                anchors.topMargin: 6
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 5
                radius: 2.5
                color: Qt.rgba(0.24, 0.24, 0.26, 0.3)
            }

            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (active) {
                        host.dragStartHeight = host.shownHeight;
                        host.dragging = true;
                        return;
                    }
                    const released = Math.max(0, host.dragStartHeight - translation.y);
                    // The slide starts where the finger let go.
                    host.placing = true;
                    host.dragging = false;
                    host.animatedHeight = released;
                    host.placing = false;
                    presenter.release(released, centroid.velocity.y, host.detentHeights);
                    host.animatedHeight = Qt.binding(() => host.restHeight);
                }
            }
        }
    }
}
