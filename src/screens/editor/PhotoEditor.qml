import QtQuick
import QtQuick.Layouts
import Rudiru

// The full-screen photo editor: header, the photo card, the tab's panel and the tab bar. The
// controller holds the state and the renders; this file lays out and forwards touches.
Rectangle {
    id: screen
    required property AppStateStore store
    required property int initialTab
    signal closeRequested()

    readonly property int language: store.language
    readonly property var tabs: [
        { tab: Dlo.EditorBottomTab.autoCrisp, icon: "sparkles" },
        { tab: Dlo.EditorBottomTab.clean, icon: "wand.and.rays" },
        { tab: Dlo.EditorBottomTab.backdrop, icon: "square.stack.3d.up" },
        { tab: Dlo.EditorBottomTab.filters, icon: "camera.filters" },
        { tab: Dlo.EditorBottomTab.textArt, icon: "textformat" },
        { tab: Dlo.EditorBottomTab.logo, icon: "tag" }
    ]
    readonly property bool splitTab: editor.activeTab === Dlo.EditorBottomTab.autoCrisp
        || editor.activeTab === Dlo.EditorBottomTab.clean

    objectName: "photoEditor"
    color: DloTheme.studioBg

    PhotoEditorController {
        id: editor
        objectName: "photoEditorController"
        store: screen.store
        initialTab: screen.initialTab
    }

    TextArtCanvasController { id: textArt; objectName: "textArtCanvasController" }
    TextArtPanelModel {
        id: textPanel
        store: screen.store
        canvas: textArt
        skuDisplayText: editor.skuDisplayText
    }

    // The panels' models live as long as the editor: the selected hue band and the thumbnails outlive a tab.
    EditorCleanPanelModel { id: cleanPanel; store: screen.store; editor: editor }
    EditorBackdropPanelModel { id: backdropPanel; store: screen.store; editor: editor; thumbnails: backdropThumbnails }
    EditorFiltersPanelModel { id: filtersPanel; store: screen.store; editor: editor }
    EditorLogoPanelModel { id: logoPanel; store: screen.store; editor: editor }
    BackdropThumbnailPreloader { id: backdropThumbnails; objectName: "backdropThumbnails" }

    Component.onCompleted: {
        editor.appear()
        editor.bindTextArt(textArt)
        backdropThumbnails.preload()
    }

    // Ctrl+S is the save button; Delete the delete button of the selected text-art layer.
    Shortcut {
        sequence: StandardKey.Save
        enabled: content.enabled && !editor.saving
        onActivated: editor.saveEditedPhoto()
    }
    Shortcut {
        sequence: StandardKey.Delete
        enabled: content.enabled && textArt.interactive
        onActivated: textArt.deleteSelection()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: 0
        // A text-art sheet over the editor holds the keys and Tab.
        enabled: !sheets.visible

        // Header
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 8
            Layout.bottomMargin: 6
            spacing: 10

            Item {
                objectName: "editorClose"
                implicitWidth: 44
                implicitHeight: 44
                Rectangle {
                    anchors.centerIn: parent
                    width: 38; height: 38; radius: 19
                    color: DloTheme.studioCard
                    border.color: DloTheme.studioBorder
                }
                Text {
                    anchors.centerIn: parent
                    text: DloSymbols.glyph(screen.language === Dlo.DloLanguage.ar ? "chevron.right" : "chevron.left")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 20
                    color: DloTheme.inkPrimary
                }
                DloTapArea {
                    anchors.fill: parent
                    focusRadius: 22
                    onClicked: { DloHaptics.light(); screen.closeRequested() }
                }
            }

            Text {
                objectName: "editorTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: editor.headerTitle
                font.pixelSize: 17
                font.bold: true
                color: DloTheme.inkPrimary
                // Long titles (Russian, Vietnamese) shrink beside the buttons before they elide.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                elide: Text.ElideRight
            }

            Rectangle {
                objectName: "editorPickPhoto"
                implicitHeight: 38
                implicitWidth: pickRow.implicitWidth + 22
                radius: 19
                color: DloTheme.studioCard
                border.color: DloTheme.studioBorder
                opacity: editor.loadingPickedPhoto ? 0.6 : 1
                Row {
                    id: pickRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: DloSymbols.glyph("photo.badge.plus")
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 15
                        color: editor.loadingPickedPhoto ? DloTheme.coralAccent : DloTheme.inkPrimary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.t("editor.pickPhoto", screen.language)
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: DloTheme.inkPrimary
                    }
                }
                DloTapArea {
                    anchors.fill: parent
                    focusRadius: height / 2 + 3
                    enabled: !editor.loadingPickedPhoto
                    onClicked: editor.pickSourcePhoto()
                }
            }

            Rectangle {
                objectName: "editorSave"
                implicitHeight: 38
                implicitWidth: saveLabel.implicitWidth + 30
                radius: 19
                color: DloTheme.coralAccent
                opacity: editor.saving ? 0.7 : 1
                Text {
                    id: saveLabel
                    anchors.centerIn: parent
                    text: L10n.t("editor.save", screen.language)
                    font.pixelSize: 14
                    font.bold: true
                    color: "white"
                }
                DloTapArea {
                    anchors.fill: parent
                    focusRadius: height / 2 + 3
                    enabled: !editor.saving
                    onClicked: editor.saveEditedPhoto()
                }
            }
        }

        // Canvas
        Item {
            id: canvasArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 6
            Layout.bottomMargin: 6

            readonly property size card: editor.fittedCard(width, height)

            Item {
                id: card
                objectName: "editorCard"
                width: canvasArea.card.width
                height: canvasArea.card.height
                anchors.centerIn: parent
                // Photo overlays sit where they sit on the photo, whatever the language.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                readonly property bool transparentShown: editor.transparentResult && !editor.holdingOriginal

                Binding { target: editor; property: "canvasSize"; value: Qt.size(card.width, card.height) }

                // 1 background
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: DloTheme.studioCard
                    visible: !card.transparentShown
                }
                Canvas {
                    objectName: "checkerboard"
                    anchors.fill: parent
                    visible: card.transparentShown
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.beginPath()
                        ctx.roundedRect(0, 0, width, height, 18, 18)
                        ctx.clip()
                        for (let i = 0; i < Math.ceil(height / 14); ++i)
                            for (let j = 0; j < Math.ceil(width / 14); ++j) {
                                ctx.fillStyle = (i + j) % 2 === 0 ? "#FFFFFF" : "#E5E7EB"
                                ctx.fillRect(j * 14, i * 14, 14, 14)
                            }
                    }
                }

                // 2 the photo
                DloClippedFillImage {
                    objectName: "editorPhoto"
                    anchors.fill: parent
                    cornerRadius: 18
                    visible: !editor.showsLiveCutout || editor.holdingOriginal
                    image: editor.holdingOriginal ? editor.beforeImage : editor.photoImage
                }
                EditorLiveCutoutView {
                    objectName: "liveCutoutLayer"
                    anchors.fill: parent
                    visible: editor.showsLiveCutout && !editor.holdingOriginal
                    controller: editor
                }
                Item {
                    objectName: "beforeStrip"
                    visible: screen.splitTab && !editor.holdingOriginal
                    width: Math.max(editor.splitRatio * card.width, 1)
                    height: card.height
                    clip: true
                    DloClippedFillImage {
                        width: card.width
                        height: card.height
                        cornerRadius: 18
                        image: editor.beforeImage
                    }
                }

                // 3 corner stamps
                DloClippedFillImage {
                    anchors.fill: parent
                    visible: !editor.holdingOriginal && !card.transparentShown
                    image: editor.cornerStamps
                }

                // 4 text art
                TextArtCanvasOverlay {
                    anchors.fill: parent
                    controller: textArt
                    visible: !editor.holdingOriginal && textPanel.layerCount > 0
                }

                // 5 split and spot clean
                Item {
                    id: splitOverlay
                    objectName: "splitOverlay"
                    anchors.fill: parent
                    clip: true
                    visible: screen.splitTab && !editor.holdingOriginal

                    Rectangle {
                        x: editor.splitRatio * card.width - 1
                        width: 2
                        height: card.height
                        color: "white"
                    }
                    Rectangle {
                        objectName: "splitHandle"
                        width: 34; height: 34; radius: 17
                        x: editor.splitRatio * card.width - 17
                        y: card.height / 2 - 17
                        color: "white"
                        border.color: Qt.rgba(0, 0, 0, 0.12)
                        Text {
                            anchors.centerIn: parent
                            text: DloSymbols.glyph("arrow.left.and.right")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 20
                            color: DloTheme.inkPrimary
                        }
                    }
                    MouseArea {
                        objectName: "splitDrag"
                        x: editor.splitRatio * card.width - 22
                        width: 44
                        height: card.height
                        enabled: !editor.spotCleanMode
                        onPressed: (mouse) => editor.dragSplit(mapToItem(card, mouse.x, 0).x)
                        onPositionChanged: (mouse) => editor.dragSplit(mapToItem(card, mouse.x, 0).x)
                    }
                    MouseArea {
                        objectName: "spotCleanLayer"
                        anchors.fill: parent
                        visible: editor.spotCleanMode
                        onClicked: (mouse) => editor.tapSpotClean(mouse.x, mouse.y)
                    }
                    Repeater {
                        model: editor.spotCleanMarks
                        delegate: Rectangle {
                            required property real fractionX
                            required property real fractionY
                            width: 24; height: 24; radius: 12
                            x: fractionX * card.width - 12
                            y: fractionY * card.height - 12
                            color: "transparent"
                            border.color: DloTheme.emeraldLock
                            border.width: 2
                        }
                    }
                    EditorCaption {
                        x: 12; y: 12
                        text: L10n.t("editor.before", screen.language)
                        fill: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.76)
                    }
                    EditorCaption {
                        x: card.width - width - 12; y: 12
                        text: L10n.t("editor.after", screen.language)
                        fill: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.92)
                    }
                    EditorCaption {
                        x: 12; y: card.height - height - 12
                        symbol: "checkmark.seal.fill"
                        text: L10n.t("editor.trueColorBadge", screen.language)
                        fill: DloTheme.emeraldLock
                    }
                }

                // 5 cut-out gestures
                Item {
                    id: cutoutOverlay
                    objectName: "cutoutOverlay"
                    anchors.fill: parent
                    clip: true
                    visible: editor.activeTab === Dlo.EditorBottomTab.backdrop && !editor.holdingOriginal

                    DloDashedFrame {
                        visible: editor.snapToCenter
                        line: true
                        x: card.width / 2 - 1; y: 18
                        width: 2; height: Math.max(0, card.height - 36)
                        strokeColor: Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b,
                                             editor.snappedCenterX ? 0.92 : 0.35)
                        strokeWidth: 1.2
                        dashPattern: [5, 4]
                    }
                    DloDashedFrame {
                        visible: editor.snapToCenter
                        line: true
                        x: 18; y: card.height / 2 - 1
                        width: Math.max(0, card.width - 36); height: 2
                        strokeColor: Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b,
                                             editor.snappedCenterY ? 0.92 : 0.35)
                        strokeWidth: 1.2
                        dashPattern: [5, 4]
                    }
                    MouseArea {
                        id: gestureSurface
                        objectName: "cutoutGestureSurface"
                        anchors.fill: parent
                        property point start
                        property bool dragging: false
                        onPressed: (mouse) => { start = Qt.point(mouse.x, mouse.y); dragging = false }
                        onPositionChanged: (mouse) => {
                            const dx = mouse.x - start.x, dy = mouse.y - start.y
                            if (!dragging && Math.sqrt(dx * dx + dy * dy) >= 10)
                                dragging = true
                            if (dragging)
                                editor.dragCutout(dx, dy)
                        }
                        onReleased: (mouse) => {
                            if (dragging)
                                editor.endDragCutout()
                            else
                                editor.tapCutout(mouse.x, mouse.y)
                            dragging = false
                        }
                    }
                    PinchHandler {
                        target: null
                        onActiveScaleChanged: if (active) editor.pinchCutout(activeScale)
                        onActiveChanged: if (!active) editor.endPinchCutout()
                    }
                    // The wheel is the desktop's pinch.
                    WheelHandler {
                        objectName: "cutoutWheel"
                        target: null
                        onWheel: (event) => editor.wheelCutout(event.angleDelta.y)
                    }
                    // Side by side at the bottom while both fit the card, else one above the other.
                    readonly property bool buttonsSideBySide:
                        snapToggle.implicitWidth + resetPosition.implicitWidth + 8 + 20 <= card.width
                    EditorCaption {
                        id: snapToggle
                        objectName: "snapToggle"
                        x: 10; y: card.height - height - 10
                        maximumWidth: card.width - 20
                        symbol: "scope"
                        text: L10n.t("backdrop.snapCenter", screen.language)
                        ink: editor.snapToCenter ? DloTheme.emeraldLock : DloTheme.inkSecondary
                        fill: Qt.rgba(1, 1, 1, 0.94)
                        outline: editor.snapToCenter ? Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g,
                                                               DloTheme.emeraldLock.b, 0.5) : DloTheme.studioBorder
                        DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: editor.toggleSnap() }
                    }
                    EditorCaption {
                        id: resetPosition
                        objectName: "resetPosition"
                        x: cutoutOverlay.buttonsSideBySide ? card.width - width - 10 : 10
                        y: cutoutOverlay.buttonsSideBySide ? card.height - height - 10 : snapToggle.y - height - 8
                        maximumWidth: card.width - 20
                        symbol: "arrow.counterclockwise"
                        text: L10n.t("backdrop.resetPos", screen.language)
                        ink: DloTheme.inkPrimary
                        fill: Qt.rgba(1, 1, 1, 0.94)
                        outline: DloTheme.studioBorder
                        DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: editor.resetCutoutPosition() }
                    }
                }

                // 6 top row
                EditorCaption {
                    objectName: "tapObjectHint"
                    x: 10; y: 10
                    visible: editor.activeTab === Dlo.EditorBottomTab.backdrop && editor.detectedObjectCount >= 2
                    symbol: "hand.tap.fill"
                    text: L10n.t("editor.tapObjectHint", screen.language)
                    fill: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.76)
                }
                EditorCaption {
                    objectName: "holdOriginal"
                    x: card.width - width - 10; y: 10
                    visible: !screen.splitTab
                    symbol: "eye.fill"
                    text: L10n.t("editor.holdOriginal", screen.language)
                    ink: editor.holdingOriginal ? "white" : DloTheme.inkPrimary
                    fill: editor.holdingOriginal ? DloTheme.coralAccent : Qt.rgba(1, 1, 1, 0.94)
                    outline: editor.holdingOriginal ? "transparent" : DloTheme.studioBorder
                    MouseArea {
                        anchors.fill: parent
                        onPressed: editor.holdingOriginal = true
                        onReleased: editor.holdingOriginal = false
                        onCanceled: editor.holdingOriginal = false
                    }
                }

                // 7 progress badge
                EditorCaption {
                    objectName: "separatingBadge"
                    anchors.centerIn: parent
                    visible: editor.extractingMask
                    text: L10n.t("editor.aiSeparating", screen.language)
                    fill: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.86)
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: "transparent"
                    border.color: DloTheme.studioBorder
                }
            }
        }

        // Panel
        Flickable {
            id: panel
            objectName: "editorPanel"
            Layout.fillWidth: true
            // The tab's whole height while it is open: what the panel shows may grow or shrink
            // (a sub-tab, a selected layer) without the photo card moving under the pointer.
            Layout.preferredHeight: editor.panelHeightLimit
            contentHeight: panelColumn.implicitHeight + 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: panelColumn
                x: 16
                y: 8
                width: panel.width - 32
                spacing: 10

                EditorCleanPanel {
                    width: parent.width
                    visible: screen.splitTab
                    model: cleanPanel
                }
                EditorBackdropPanel {
                    width: parent.width
                    visible: editor.activeTab === Dlo.EditorBottomTab.backdrop
                    model: backdropPanel
                    controller: editor
                }
                EditorFiltersPanel {
                    width: parent.width
                    visible: editor.activeTab === Dlo.EditorBottomTab.filters
                    model: filtersPanel
                }

                TextArtPanel {
                    width: parent.width
                    visible: editor.activeTab === Dlo.EditorBottomTab.textArt
                    model: textPanel
                    language: screen.language
                }

                EditorLogoPanel {
                    width: parent.width
                    visible: editor.activeTab === Dlo.EditorBottomTab.logo
                    model: logoPanel
                    controller: editor
                }
            }
        }

        // Tab bar
        Rectangle {
            objectName: "editorTabBar"
            Layout.fillWidth: true
            implicitHeight: 56 + 8
            color: DloTheme.studioCard
            Rectangle { width: parent.width; height: 1; color: DloTheme.studioBorder }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.bottomMargin: 8
                spacing: 0
                Repeater {
                    model: screen.tabs
                    delegate: Item {
                        id: tabButton
                        required property var modelData
                        readonly property bool active: editor.activeTab === modelData.tab
                        objectName: "editorTab_" + modelData.tab
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        Column {
                            anchors.centerIn: parent
                            width: parent.width
                            spacing: 4
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: DloSymbols.glyph(tabButton.modelData.icon)
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 22
                                color: tabButton.active ? DloTheme.coralAccent : DloTheme.inkSecondary
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: editor.tabTitle(tabButton.modelData.tab)
                                font.pixelSize: 11
                                font.weight: tabButton.active ? Font.DemiBold : Font.Medium
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 8
                                elide: Text.ElideRight
                                color: tabButton.active ? DloTheme.coralAccent : DloTheme.inkSecondary
                            }
                        }
                        DloTapArea { anchors.fill: parent; onClicked: editor.tapTab(tabButton.modelData.tab) }
                    }
                }
            }
        }
    }

    TextArtEditorSheets {
        id: sheets
        anchors.fill: parent
        model: textPanel
        store: screen.store
        canvas: textArt
    }
}
