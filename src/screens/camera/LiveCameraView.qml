import QtQuick
import Rudiru

// The main camera screen: the viewfinder with the top quick bar and the lower controls in a
// portrait column, or, from 600 wide, the viewfinder beside a light side deck of controls. The
// drop-down panels lie over the whole portrait screen, or over the deck only.
Item {
    id: screen
    required property AppStateStore store
    required property CameraService camera
    required property MotionLevelService motion
    property bool isWideSplitDeck: false
    property var zoomSteps: [0.5, 1.0, 1.5, 2.0, 3.0]
    // Seconds left of the self-timer (or null) and the shutter flash.
    readonly property var activeCountdown: flow.activeCountdown >= 0 ? flow.activeCountdown : null
    readonly property bool shutterFlash: flow.shutterFlash

    readonly property int language: store.language
    readonly property alias model: vm
    // The width the wide layout's deck takes on the trailing edge; 0 in portrait.
    readonly property real sideDeckWidth: isWideSplitDeck ? vm.deckWidthFor(width) : 0

    objectName: "liveCameraView"

    CameraCaptureFlow {
        id: flow
        objectName: "cameraCaptureFlow"
        store: screen.store
        camera: screen.camera
        motion: screen.motion
    }
    DloDismissible {
        shown: vm.dropdown >= 0
        onDismissRequested: vm.closeDropdown()
    }

    // Space or Enter is a shutter tap, countdown included, while the shutter can be reached.
    Shortcut {
        sequences: ["Space", "Return", "Enter"]
        enabled: screen.visible && screen.enabled && !screen.store.tabletopFlexMode && vm.dropdown < 0
        onActivated: {
            DloHaptics.medium();
            flow.handleShutterTap();
        }
    }

    // Leaving the display (the tabletop screen took over) ends a running self-timer.
    onVisibleChanged: if (!visible) flow.cancelCountdown()

    LiveCameraViewModel {
        id: vm
        objectName: "liveCameraViewModel"
        store: screen.store
        camera: screen.camera
        zoomSteps: screen.zoomSteps
    }

    // The wheel over the viewfinder steps the zoom chips.
    component ZoomWheel: WheelHandler {
        objectName: "viewfinderZoomWheel"
        target: null
        onWheel: (event) => vm.wheelZoom(event.angleDelta.y)
    }

    // A panel fades in, growing from 0.96 at its top edge.
    component DropdownLayer: CameraDropdownOverlay {
        id: layer
        model: vm
        language: screen.language
        readonly property bool shown: vm.dropdown >= 0
        property int lastKind: -1
        kind: shown ? vm.dropdown : lastKind
        onKindChanged: if (shown) lastKind = vm.dropdown
        z: 50
        opacity: shown ? 1 : 0
        visible: opacity > 0.01
        scale: shown ? 1 : 0.96
        transformOrigin: Item.Top
        Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 220; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
    }

    Rectangle {
        anchors.fill: parent
        color: DloTheme.cameraBg
    }

    Loader {
        id: layout
        anchors.fill: parent
        sourceComponent: screen.isWideSplitDeck ? wideLayout : portraitLayout
    }

    Component {
        id: portraitLayout
        Item {
            objectName: "portraitCameraLayout"

            CameraTopQuickBar {
                id: topBar
                model: vm
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.topMargin: 4
                height: 44
                onControlTapped: (control) => vm.tapTopControl(control)
                onControlLongPressed: (control) => vm.longPressControl(control)
            }

            Item {
                id: region
                objectName: "viewfinderRegion"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: topBar.bottom
                anchors.bottom: lower.top
                anchors.margins: 10
                readonly property size fitted: {
                    screen.store.aspectRatio;
                    return vm.fittedSizeFor(width, height);
                }
                ZoomWheel {}
                LiveViewfinderCanvas {
                    width: region.fitted.width
                    height: region.fitted.height
                    anchors.centerIn: parent
                    store: screen.store
                    camera: screen.camera
                    motion: screen.motion
                    showFloatingGuidesChip: true
                    countdownSeconds: screen.activeCountdown
                    showShutterFlash: screen.shutterFlash
                }
            }

            Column {
                id: lower
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                spacing: 10

                CameraQuickTextArtPill {
                    id: pill
                    model: vm
                    language: screen.language
                    anchors.horizontalCenter: parent.horizontalCenter
                    readonly property bool shown: vm.quickPillShown
                    visible: shown || opacity > 0.01
                    opacity: shown ? 1 : 0
                    transform: Translate { y: pill.shown ? 0 : 24 }
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                    height: shown ? implicitHeight : 0
                    Behavior on height { NumberAnimation { duration: 200 } }
                }
                CameraFocalLengthBar {
                    model: vm
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                CameraModeSwitcher {
                    model: vm
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 22
                    anchors.rightMargin: 22
                }
                Item {
                    width: parent.width
                    height: bottomBar.height + 2
                    CameraBottomActionBar {
                        id: bottomBar
                        model: vm
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 26
                        anchors.rightMargin: 26
                        isRecording: screen.camera.isRecording
                        onShutterTapped: flow.handleShutterTap()
                    }
                }
            }

            DropdownLayer {
                anchors.fill: parent
                darkSurface: true
            }
        }
    }

    Component {
        id: wideLayout
        Row {
            objectName: "wideSplitDeckLayout"
            readonly property real deckWidth: vm.deckWidthFor(width)

            Item {
                objectName: "wideViewfinderArea"
                width: parent.width - parent.deckWidth
                height: parent.height
                ZoomWheel {}
                LiveViewfinderCanvas {
                    anchors.fill: parent
                    anchors.margins: 14
                    store: screen.store
                    camera: screen.camera
                    motion: screen.motion
                    showFloatingGuidesChip: true
                    countdownSeconds: screen.activeCountdown
                    showShutterFlash: screen.shutterFlash
                }
            }

            Rectangle {
                id: deck
                objectName: "sideDeck"
                width: parent.deckWidth
                height: parent.height
                color: DloTheme.studioBg
                clip: true

                Rectangle {
                    anchors.left: parent.left
                    width: 1
                    height: parent.height
                    color: DloTheme.studioBorder
                }

                Item {
                    anchors.fill: parent
                    anchors.margins: 14

                    Column {
                        id: deckTop
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        spacing: 12

                        Row {
                            id: inspector
                            objectName: "inspectorRow"
                            width: parent.width
                            spacing: 5
                            readonly property int count: Math.max(1, vm.deckButtons.count)
                            Repeater {
                                model: vm.deckButtons
                                delegate: CameraInspectorButton {
                                    required property int control
                                    required symbol
                                    required text
                                    required active
                                    objectName: "deckButton" + control
                                    width: (inspector.width - (inspector.count - 1) * inspector.spacing) / inspector.count
                                    onTapped: vm.tapDeckButton(control)
                                    onLongPressed: vm.longPressControl(control)
                                }
                            }
                        }
                        CameraModeSwitcher {
                            model: vm
                            width: parent.width
                            darkSurface: false
                        }
                        CameraFocalLengthBar {
                            model: vm
                            darkSurface: false
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                        ListView {
                            objectName: "presetStrip"
                            width: parent.width
                            height: 74
                            orientation: ListView.Horizontal
                            spacing: 8
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: vm.presetTiles
                            delegate: Item {
                                id: tile
                                required property int index
                                required property string presetId
                                required property string name
                                required property bool hasImage
                                required property bool selected
                                objectName: "presetTile" + index
                                width: 56
                                height: 74
                                Column {
                                    width: parent.width
                                    spacing: 4
                                    Item {
                                        width: 54
                                        height: 54
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        Rectangle {
                                            anchors.fill: parent
                                            radius: 10
                                            color: DloTheme.studioBorder
                                        }
                                        Loader {
                                            anchors.fill: parent
                                            active: tile.hasImage
                                            sourceComponent: DloClippedFillImage {
                                                image: vm.presetTileImage(tile.presetId)
                                                cornerRadius: 10
                                            }
                                        }
                                        Rectangle {
                                            anchors.fill: parent
                                            radius: 10
                                            color: "transparent"
                                            border.width: tile.selected ? 2 : 0
                                            border.color: DloTheme.coralAccent
                                        }
                                    }
                                    Text {
                                        width: 56
                                        horizontalAlignment: Text.AlignHCenter
                                        text: tile.name
                                        font.pixelSize: 10
                                        font.weight: tile.selected ? Font.DemiBold : Font.Medium
                                        color: tile.selected ? DloTheme.coralAccent : DloTheme.inkPrimary
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                DloTapArea {
                                    anchors.fill: parent
                                    onClicked: vm.selectPreset(tile.presetId)
                                }
                            }
                        }
                        // Its own file: the slider rows' modules load only when the deck is shown.
                        Loader {
                            id: deckSliders
                            width: parent.width
                            Component.onCompleted: setSource("CameraDeckSliders.qml", { model: vm, language: screen.language })
                        }
                        Binding {
                            when: deckSliders.item !== null
                            target: deckSliders.item
                            property: "language"
                            value: screen.language
                        }
                    }

                    Column {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        spacing: 12
                        CameraQuickTextArtPill {
                            model: vm
                            darkSurface: false
                            language: screen.language
                            visible: vm.quickPillShown
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, parent.width)
                        }
                        CameraBottomActionBar {
                            model: vm
                            darkSurface: false
                            width: parent.width
                            isRecording: screen.camera.isRecording
                            onShutterTapped: flow.handleShutterTap()
                        }
                    }
                }

                DropdownLayer {
                    anchors.fill: parent
                    darkSurface: false
                }
            }
        }
    }
}
