import QtQuick
import Rudiru

// The viewfinder the camera and tabletop screens share: the live graded feed (or the graded
// sample photo without a camera), tap to focus, the exposure slider, the before/after split, and
// the pills, chips, guide, template preview, countdown and flash drawn over the picture. The
// owner gives it its rectangle.
Item {
    id: canvas
    required property AppStateStore store
    required property CameraService camera
    required property MotionLevelService motion
    property bool showFloatingGuidesChip: true
    // The self-timer number to draw, or null.
    property var countdownSeconds: null
    property bool showShutterFlash: false

    readonly property int language: store.language
    readonly property alias model: vm

    objectName: "liveViewfinderCanvas"

    LiveViewfinderModel {
        id: vm
        store: canvas.store
        camera: canvas.camera
        motion: canvas.motion
        active: canvas.visible
    }

    component Capsule: Rectangle {
        height: 30
        radius: height / 2
        color: DloTheme.cameraGlass
        border.width: 1
        border.color: DloTheme.cameraBorder
    }
    component Glyph: Text {
        property string symbol
        text: DloSymbols.glyph(symbol)
        font.family: DloSymbols.fontFamily
        color: "white"
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }
    component Label: Text {
        color: "white"
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        maximumLineCount: 1
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }

    // 1. The feed.
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: DloTheme.cameraSurface
    }
    DloClippedFillImage {
        objectName: "sampleFeed"
        anchors.fill: parent
        visible: vm.feedIsSample
        image: vm.sampleImage
        cornerRadius: 18
    }
    LivePreviewItem {
        objectName: "liveFeed"
        anchors.fill: parent
        visible: !vm.feedIsSample
        camera: visible ? canvas.camera : null
    }

    // 2. The tap surface.
    Item {
        objectName: "tapSurface"
        anchors.fill: parent
        TapHandler {
            onTapped: (point) => vm.tapToFocus(point.position.x, point.position.y, canvas.width, canvas.height)
        }
    }

    // 3. The focus row.
    Row {
        id: focusRow
        objectName: "focusRow"
        readonly property bool shown: vm.focusIndicatorShown
        readonly property point centre: {
            canvas.camera.focusIndicatorPoint;
            return vm.focusRowCentreFor(canvas.width, canvas.height);
        }
        spacing: 8
        x: centre.x - width / 2
        y: centre.y - height / 2
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.01
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
        Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }

        Rectangle {
            objectName: "focusRing"
            width: 62
            height: 62
            radius: 8
            color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.08)
            border.width: 1.8
            border.color: DloTheme.coralAccent
        }
        Rectangle {
            visible: vm.showEVControl
            anchors.verticalCenter: parent.verticalCenter
            width: readout.width + 12
            height: readout.height + 10
            radius: Math.min(width, height) / 2
            color: DloTheme.cameraGlass
            // Made while the row shows: a start loads no font at its sizes.
            Loader {
                id: readout
                anchors.centerIn: parent
                active: focusRow.visible
                sourceComponent: Column {
                    spacing: 4
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: DloSymbols.glyph("sun.max.fill")
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 11
                        color: DloTheme.coralAccent
                    }
                    Text {
                        objectName: "exposureReadout"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: vm.exposureText
                        font.pixelSize: 10
                        font.bold: true
                        color: "white"
                    }
                }
            }
        }
    }

    // 4. The split group; its sides never mirror, as the picture does not.
    Item {
        id: split
        objectName: "splitGroup"
        anchors.fill: parent
        visible: canvas.store.splitBeforeAfterEnabled
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        readonly property real lineX: canvas.width * canvas.store.liveSplitRatio

        Rectangle {
            x: split.lineX - 3
            width: 6
            height: parent.height
            color: Qt.rgba(0, 0, 0, 0.12)
        }
        Rectangle {
            objectName: "splitLine"
            x: split.lineX - 1
            width: 2
            height: parent.height
            color: "white"
        }
        Rectangle {
            x: split.lineX - 16
            y: parent.height / 2 - 16 + 2
            width: 32
            height: 32
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.16)
        }
        Rectangle {
            id: knob
            objectName: "splitKnob"
            x: split.lineX - 16
            y: parent.height / 2 - 16
            width: 32
            height: 32
            radius: 16
            color: "white"
            // Made while the split shows: a start loads no font at its size.
            Loader {
                anchors.centerIn: parent
                active: split.visible
                sourceComponent: Text {
                    text: DloSymbols.glyph("arrow.left.and.right")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 14
                    color: DloTheme.inkPrimary
                }
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                preventStealing: true
                function follow(mouse) {
                    const p = mapToItem(canvas, mouse.x, mouse.y);
                    vm.dragSplit(p.x, canvas.width);
                }
                onPressed: (mouse) => follow(mouse)
                onPositionChanged: (mouse) => follow(mouse)
            }
        }
        Capsule {
            x: 12
            y: 50
            height: before.implicitHeight + 8
            width: before.implicitWidth + 16
            border.width: 0
            Label { id: before; anchors.centerIn: parent; text: L10n.t("editor.before", canvas.language); font.pixelSize: 11 }
        }
        Capsule {
            x: parent.width - 12 - width
            y: 50
            height: after.implicitHeight + 8
            width: after.implicitWidth + 16
            border.width: 0
            color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.9)
            Label { id: after; anchors.centerIn: parent; text: L10n.t("editor.after", canvas.language); font.pixelSize: 11 }
        }
    }

    // 5. The framing guide.
    FramingGuideOverlayView {
        objectName: "framingGuide"
        anchors.fill: parent
        visible: guide !== Dlo.FramingGuideType.guideOff
        guide: canvas.store.selectedGuide
        isLevelAligned: canvas.camera.isSimulatorFallback || canvas.motion.isLevelAligned
        lineOpacity: 0.88
    }

    // 6. The template preview, read-only; made while shown, so a start does not lay out its texts.
    Loader {
        anchors.fill: parent
        active: vm.templatePreviewShown
        sourceComponent: TextArtCanvasOverlay {
            objectName: "templatePreview"
            enabled: false
            controller: vm.templatePreview
        }
    }

    // 7. The control layer.
    Item {
        id: controls
        anchors.fill: parent

        Row {
            id: topRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 8

            Capsule {
                id: crispPill
                objectName: "autoCrispPill"
                width: Math.max(60, Math.min(crispText.implicitWidth + 35, topRow.width - trailingPill.width - 12))
                border.color: vm.autoCrispOn
                    ? Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b, 0.45)
                    : DloTheme.cameraBorder
                Row {
                    id: crispRow
                    x: 11
                    width: parent.width - 22
                    height: parent.height
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7; height: 7; radius: 3.5
                        color: vm.autoCrispOn ? DloTheme.emeraldLock : Qt.rgba(1, 1, 1, 0.35)
                    }
                    Label {
                        id: crispText
                        width: crispPill.width - 35
                        text: vm.autoCrispPillText
                        font.pixelSize: 12
                    }
                }
                DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: vm.toggleAutoCrisp() }
            }
            Item {
                width: Math.max(4, topRow.width - crispPill.width - trailingPill.width - 16)
                height: 1
            }
            Capsule {
                id: trailingPill
                objectName: canvas.camera.isRecording ? "recordingBadge" : "levelPill"
                readonly property color tint: vm.levelFlag ? DloTheme.emeraldLock : Qt.rgba(1, 1, 1, 0.88)
                width: trailingRow.implicitWidth + 20
                border.width: canvas.camera.isRecording ? 0 : 1
                border.color: vm.levelFlag
                    ? Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b, 0.55)
                    : DloTheme.cameraBorder
                Row {
                    id: trailingRow
                    anchors.centerIn: parent
                    spacing: canvas.camera.isRecording ? 5 : 4
                    Rectangle {
                        visible: canvas.camera.isRecording
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7; height: 7; radius: 3.5
                        color: "#EF4444"
                    }
                    Glyph {
                        visible: !canvas.camera.isRecording
                        symbol: vm.levelFlag ? "checkmark.circle.fill" : "level"
                        font.pixelSize: 12
                        color: trailingPill.tint
                    }
                    Label {
                        objectName: "levelPillText"
                        text: canvas.camera.isRecording ? vm.recordingText : vm.levelPillText
                        font.pixelSize: 12
                        font.bold: true
                        color: canvas.camera.isRecording ? "white" : trailingPill.tint
                    }
                }
            }
        }

        Column {
            id: lower
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: canvas.showFloatingGuidesChip ? 12 : 0
            spacing: 8

            // The exposure row.
            Item {
                width: parent.width
                height: exposureCapsule.height + 6
                visible: vm.showEVControl && focusRow.shown
                Capsule {
                    id: exposureCapsule
                    objectName: "exposureRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: exposureRow.implicitWidth + 24
                    height: exposureRow.implicitHeight + 12
                    border.width: 0
                    Row {
                        id: exposureRow
                        anchors.centerIn: parent
                        spacing: 8
                        Glyph { symbol: "sun.min"; font.pixelSize: 13; opacity: 0.85 }
                        // Its own file, made while the row shows: a start loads no controls module.
                        Loader {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(160, canvas.width - 100)
                            height: 24
                            active: vm.showEVControl && focusRow.shown
                            Component.onCompleted: setSource("CameraExposureSlider.qml", { camera: canvas.camera, viewfinder: vm })
                        }
                        Glyph { symbol: "sun.max.fill"; font.pixelSize: 13; color: DloTheme.coralAccent }
                    }
                }
            }

            // The code chip row.
            Row {
                id: chipRow
                visible: canvas.showFloatingGuidesChip && canvas.store.cameraCodeStampEnabled
                width: parent.width
                readonly property real s: vm.chipSizeFor(canvas.width, canvas.height)
                Item {
                    height: 1
                    width: vm.chipSpaceBefore ? (vm.chipSpaceAfter ? (chipRow.width - codeChip.width) / 2
                                                                   : chipRow.width - codeChip.width) : 0
                }
                Rectangle {
                    id: codeChip
                    objectName: "codeChip"
                    width: Math.min(chipRow.width, chipContent.implicitWidth + 1.36 * chipRow.s)
                    height: chipContent.implicitHeight + 0.8 * chipRow.s
                    radius: 8
                    color: DloTheme.cameraGlass
                    border.width: 1
                    border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.65)
                    Row {
                        id: chipContent
                        anchors.centerIn: parent
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0.36 * chipRow.s, 5)
                            height: width
                            color: DloTheme.coralAccent
                        }
                        Label {
                            objectName: "codeChipText"
                            text: vm.codeChipText
                            font.pixelSize: Math.max(1, Math.round(chipRow.s))
                            font.bold: true
                        }
                        Glyph { symbol: "pencil"; font.pixelSize: 10; opacity: 0.72 }
                    }
                    DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: vm.openProductCodePanel() }
                }
            }

            // The bottom row.
            Row {
                id: bottomRow
                visible: canvas.showFloatingGuidesChip
                width: parent.width
                spacing: 8

                Capsule {
                    objectName: "cutoutChip"
                    height: cutoutRow.implicitHeight + 14
                    width: cutoutRow.implicitWidth + 22
                    Row {
                        id: cutoutRow
                        anchors.centerIn: parent
                        spacing: 5
                        Glyph { symbol: "square.stack.3d.up.fill"; font.pixelSize: 12; color: DloTheme.coralAccent }
                        Label { text: L10n.t("camera.quickCutout", canvas.language); font.pixelSize: 12 }
                    }
                    DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: vm.pickQuickCutout() }
                }
                Capsule {
                    id: macroBadge
                    objectName: "macroBadge"
                    visible: canvas.camera.isMacroActive
                    height: macroRow.implicitHeight + 12
                    width: macroRow.implicitWidth + 20
                    border.color: Qt.rgba(DloTheme.amberBadge.r, DloTheme.amberBadge.g, DloTheme.amberBadge.b, 0.45)
                    Row {
                        id: macroRow
                        anchors.centerIn: parent
                        spacing: 4
                        Glyph { symbol: "camera.macro"; font.pixelSize: 11; color: DloTheme.amberBadge }
                        Label { text: "2x"; font.pixelSize: 11; font.bold: true; color: DloTheme.amberBadge }
                    }
                }
                Item {
                    height: 1
                    width: Math.max(0, bottomRow.width - guidesChip.width - cutoutRow.implicitWidth - 22 - 16
                                       - (macroBadge.visible ? macroBadge.width + 8 : 0))
                }
                Capsule {
                    id: guidesChip
                    objectName: "guidesChip"
                    height: guidesRow.implicitHeight + 14
                    width: guidesRow.implicitWidth + 24
                    Row {
                        id: guidesRow
                        anchors.centerIn: parent
                        spacing: 5
                        Glyph { symbol: "viewfinder"; font.pixelSize: 12 }
                        Label { text: L10n.t("top.guides", canvas.language); font.pixelSize: 12 }
                    }
                    DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: vm.openFramingGuides() }
                }
            }
        }
    }

    // 8. The countdown badge.
    Item {
        objectName: "countdownBadge"
        readonly property bool shown: canvas.countdownSeconds !== null && canvas.countdownSeconds !== undefined
                                      && canvas.countdownSeconds >= 1
        anchors.centerIn: parent
        width: 92
        height: 92
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.01
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        Behavior on scale { NumberAnimation { duration: 160 } }
        Rectangle {
            anchors.fill: parent
            radius: 46
            color: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.62)
            border.width: 5
            border.color: DloTheme.coralAccent
        }
        // Made while the badge shows: a start loads no font at its size.
        Loader {
            id: countdownNumber
            readonly property bool shown: parent.shown
            anchors.centerIn: parent
            active: parent.visible
            sourceComponent: Text {
                text: countdownNumber.shown ? canvas.countdownSeconds + "s" : ""
                font.pixelSize: 36
                font.bold: true
                color: "white"
            }
        }
    }

    // 9. The shutter flash.
    Rectangle {
        objectName: "shutterFlash"
        anchors.fill: parent
        radius: 18
        color: "white"
        opacity: canvas.showShutterFlash ? 0.65 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    // The outline over everything.
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1
        border.color: DloTheme.cameraBorder
    }
}
