import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Rudiru

// The hands-free tabletop screen: the viewfinder with the countdown ring, and the light control
// panel (title and exit, four tiles, the preset strip, two sliders, the start button) below it,
// or beside it on a wide window.
Rectangle {
    id: screen
    required property AppStateStore store
    required property CameraService camera
    required property MotionLevelService motion

    readonly property int language: store.language
    // Viewfinder beside the panel on a wide landscape window, above it otherwise; equal halves.
    readonly property bool sideBySide: vm.sideBySideFor(width, height)
    readonly property alias model: vm

    objectName: "tabletopView"
    color: DloTheme.cameraBg

    TabletopProductStudioModel {
        id: vm
        store: screen.store
        camera: screen.camera
        motion: screen.motion
        active: screen.visible
    }

    // Space or Enter is the start button.
    Shortcut {
        sequences: ["Space", "Return", "Enter"]
        enabled: screen.visible && screen.enabled && screen.store.tabletopFlexMode && !vm.isCountingDown
        onActivated: vm.startTabletopTimerShoot()
    }

    // 1. The viewfinder and its ring.
    Item {
        id: upper
        objectName: "tabletopViewfinderHalf"
        anchors.left: parent.left
        anchors.top: parent.top
        width: screen.sideBySide ? (parent.width - 2) / 2 : parent.width
        height: screen.sideBySide ? parent.height : (parent.height - 2) / 2

        LiveViewfinderCanvas {
            anchors.fill: parent
            anchors.margins: 12
            store: screen.store
            camera: screen.camera
            motion: screen.motion
            showFloatingGuidesChip: false
            showShutterFlash: vm.shutterFlash
        }

        Item {
            id: ring
            objectName: "countdownRing"
            width: 84
            height: 84
            anchors.centerIn: parent
            enabled: false

            property real progress: vm.ringProgress
            Behavior on progress { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: Qt.rgba(1, 0.42, 0.21, 0.28)
                    strokeWidth: 5
                    fillColor: "transparent"
                    PathAngleArc { centerX: 42; centerY: 42; radiusX: 39.5; radiusY: 39.5; startAngle: 0; sweepAngle: 360 }
                }
                ShapePath {
                    strokeColor: DloTheme.coralAccent
                    strokeWidth: 5
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: 42; centerY: 42; radiusX: 39.5; radiusY: 39.5
                        startAngle: -90
                        sweepAngle: 360 * ring.progress
                    }
                }
            }
            Rectangle {
                width: 72
                height: 72
                radius: 36
                anchors.centerIn: parent
                color: Qt.rgba(0.0627, 0.0706, 0.0824, 0.56)
            }
            Text {
                objectName: "countdownText"
                anchors.centerIn: parent
                text: vm.countdownText
                color: "white"
                font.pixelSize: 30
                font.bold: true
            }
        }
    }

    // 2. The line between the halves.
    Rectangle {
        id: divider
        anchors.left: screen.sideBySide ? upper.right : parent.left
        anchors.top: screen.sideBySide ? parent.top : upper.bottom
        width: screen.sideBySide ? 2 : parent.width
        height: screen.sideBySide ? parent.height : 2
        color: Qt.rgba(0, 0, 0, 0.38)
    }

    // 3. The control panel.
    Rectangle {
        objectName: "tabletopPanel"
        anchors.left: screen.sideBySide ? divider.right : parent.left
        anchors.right: parent.right
        anchors.top: screen.sideBySide ? parent.top : divider.bottom
        anchors.bottom: parent.bottom
        color: DloTheme.studioBg

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            anchors.topMargin: 14
            anchors.bottomMargin: 14
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    text: DloSymbols.glyph("rectangle.split.1x2.fill")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 16
                    color: DloTheme.coralAccent
                }
                Text {
                    objectName: "tabletopTitle"
                    Layout.fillWidth: true
                    text: L10n.t("tabletop.modeLabel", screen.language)
                    color: DloTheme.inkPrimary
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Rectangle {
                    objectName: "exitTabletopButton"
                    implicitWidth: exitRow.implicitWidth + 24
                    implicitHeight: exitRow.implicitHeight + 14
                    radius: height / 2
                    color: DloTheme.studioCard
                    border.width: 1
                    border.color: DloTheme.studioBorder
                    Row {
                        id: exitRow
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: DloSymbols.glyph("xmark")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 13
                            color: DloTheme.inkSecondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.t("tabletop.exit", screen.language)
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: DloTheme.inkSecondary
                        }
                    }
                    DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: vm.exitTabletop() }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: vm.tiles
                    delegate: Rectangle {
                        id: tile
                        required property string name
                        required property string icon
                        required property string title
                        required property bool active
                        objectName: "tile_" + name
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 50
                        radius: 12
                        color: tile.active ? DloTheme.coralTint : DloTheme.studioCard
                        border.width: 1
                        border.color: tile.active ? Qt.rgba(1, 0.42, 0.21, 0.45) : DloTheme.studioBorder
                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 8
                            spacing: 4
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: DloSymbols.glyph(tile.icon)
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 17
                                color: tile.active ? DloTheme.coralAccent : DloTheme.inkSecondary
                            }
                            Text {
                                objectName: "tileTitle"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: tile.title
                                color: DloTheme.inkPrimary
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 9
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                        }
                        DloTapArea { anchors.fill: parent; focusRadius: 15; onClicked: vm.tapTile(tile.name) }
                    }
                }
            }

            // A list view starts from the leading edge in either direction.
            ListView {
                objectName: "presetStrip"
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: vm.presetChips
                delegate: Rectangle {
                    id: chip
                    required property string presetId
                    required property string name
                    required property bool selected
                    objectName: "presetChip_" + presetId
                    width: chipText.implicitWidth + 24
                    height: 32
                    radius: height / 2
                    color: chip.selected ? DloTheme.coralAccent : DloTheme.studioCard
                    border.width: chip.selected ? 0 : 1
                    border.color: DloTheme.studioBorder
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.name
                        font.pixelSize: 12
                        font.weight: chip.selected ? Font.DemiBold : Font.Medium
                        color: chip.selected ? "white" : DloTheme.inkPrimary
                    }
                    DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: vm.selectPreset(chip.presetId) }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                DloPrecisionSliderRow {
                    objectName: "backdropBrightSlider"
                    Layout.fillWidth: true
                    title: L10n.t("slider.backdropBright", screen.language)
                    value: vm.backdropBright
                    from: 0
                    to: 100
                    unit: "%"
                    darkSurface: false
                    labelWidth: 118
                    onValueEdited: (value) => vm.setBackdropBright(value)
                }
                DloPrecisionSliderRow {
                    objectName: "crispDetailSlider"
                    Layout.fillWidth: true
                    title: L10n.t("slider.crispDetail", screen.language)
                    value: vm.crispDetail
                    from: 0
                    to: 100
                    unit: "%"
                    darkSurface: false
                    labelWidth: 118
                    onValueEdited: (value) => vm.setCrispDetail(value)
                }
            }

            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 2
            }

            Rectangle {
                objectName: "startShootButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                radius: 15
                color: DloTheme.coralAccent
                opacity: vm.isCountingDown ? 0.5 : 1
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: DloSymbols.glyph("timer")
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 18
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.t("tabletop.startShoot", screen.language)
                        font.pixelSize: 15
                        font.bold: true
                        color: "white"
                    }
                }
                DloTapArea {
                    anchors.fill: parent
                    focusRadius: 18
                    enabled: !vm.isCountingDown
                    onClicked: vm.startTabletopTimerShoot()
                }
            }
        }
    }
}
