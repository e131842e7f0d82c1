import QtQuick
import QtQuick.Layouts
import Rudiru

// The QR recipe sheet: title bar with Done, the mode switch, and either the printable recipe
// card with its actions or the live camera scanner. Work happens in `model`.
TextArtSheetFrame {
    id: sheet
    required property AppStateStore store
    property CameraService camera
    readonly property QRRecipeModalModel model: qrModel
    signal dismissRequested()

    objectName: "qrRecipeSheet"
    title: L10n.t("qr.title", store.language)
    doneText: L10n.t("common.done", store.language)
    onDoneTapped: sheet.dismissRequested()

    QRRecipeModalModel {
        id: qrModel
        store: sheet.store
        onDismissRequested: sheet.dismissRequested()
    }

    component ActionButton: Rectangle {
        id: action
        property string symbol
        property string label
        property real labelSize: 15
        property bool filled: false
        property bool enabledAction: true
        property bool busy: false
        signal tapped()
        height: 48
        radius: 14
        color: filled ? DloTheme.coralAccent : DloTheme.studioCard
        border.width: filled ? 0 : 1
        border.color: DloTheme.studioBorder
        opacity: enabledAction ? 1 : 0.45
        RowLayout {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, action.width - 16)
            spacing: 8
            Text {
                text: action.busy ? DloSymbols.glyph("arrow.triangle.2.circlepath") : DloSymbols.glyph(action.symbol)
                font.family: DloSymbols.fontFamily
                font.pixelSize: action.labelSize + 3
                color: action.filled ? "white" : DloTheme.inkPrimary
            }
            Text {
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                text: action.label
                font.pixelSize: action.labelSize
                font.weight: action.filled ? Font.Bold : Font.DemiBold
                color: action.filled ? "white" : DloTheme.inkPrimary
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(action.labelSize * 0.8)
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        DloTapArea {
            anchors.fill: parent
            enabled: action.enabledAction
            onClicked: action.tapped()
        }
    }

    Flickable {
        id: scroller
        objectName: "qrSheetScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 28
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: 14
            width: Math.min(scroller.width - 40, 560)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            // Mode switch.
            Rectangle {
                width: parent.width
                height: 46
                radius: 14
                color: DloTheme.studioCard
                border.width: 1
                border.color: DloTheme.studioBorder
                Row {
                    x: 4
                    y: 4
                    spacing: 6
                    Repeater {
                        model: [{ symbol: "qrcode", key: "qr.cardTab" },
                                { symbol: "camera.viewfinder", key: "qr.liveScanTab" }]
                        delegate: Rectangle {
                            id: segment
                            required property int index
                            required property var modelData
                            readonly property bool selected: qrModel.mode === index
                            objectName: "qrMode_" + index
                            width: (column.width - 8 - 6) / 2
                            height: 38
                            radius: 10
                            color: selected ? DloTheme.coralAccent : "transparent"
                            RowLayout {
                                anchors.centerIn: parent
                                width: Math.min(implicitWidth, segment.width - 12)
                                spacing: 6
                                Text {
                                    text: DloSymbols.glyph(segment.modelData.symbol)
                                    font.family: DloSymbols.fontFamily
                                    font.pixelSize: 16
                                    color: segment.selected ? "white" : DloTheme.inkPrimary
                                }
                                Text {
                                    Layout.fillWidth: true
                                    Layout.maximumWidth: implicitWidth
                                    text: L10n.t(segment.modelData.key, sheet.store.language)
                                    font.pixelSize: 13
                                    font.weight: segment.selected ? Font.Bold : Font.Medium
                                    color: segment.selected ? "white" : DloTheme.inkPrimary
                                    maximumLineCount: 1
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 11
                                    elide: Text.ElideRight
                                }
                            }
                            DloTapArea { anchors.fill: parent; onClicked: qrModel.selectMode(segment.index) }
                        }
                    }
                }
            }

            Loader {
                width: parent.width
                sourceComponent: qrModel.mode === 0 ? cardSection : liveSection
            }
        }
    }

    Component {
        id: cardSection
        Column {
            spacing: 16

            Rectangle {
                objectName: "qrCardPreview"
                width: parent.width
                // The card keeps its own shape, at most half the window high.
                readonly property real cardWidth: Math.min(width - 20, (sheet.height * 0.55) * 900 / 1180)
                height: qrModel.hasCard ? cardWidth * 1180 / 900 + 20 : 320
                radius: 20
                color: DloTheme.studioCard
                border.width: 1
                border.color: DloTheme.studioBorder
                DloClippedFillImage {
                    objectName: "qrCardImage"
                    visible: qrModel.hasCard
                    anchors.centerIn: parent
                    width: parent.cardWidth
                    height: parent.cardWidth * 1180 / 900
                    cornerRadius: 16
                    image: qrModel.cardImage
                }
                BusyRing {
                    anchors.centerIn: parent
                    visible: !qrModel.hasCard
                }
            }

            Text {
                width: parent.width
                leftPadding: 12
                rightPadding: 12
                text: L10n.t("batch.qrSubtitle", sheet.store.language)
                color: DloTheme.inkSecondary
                font.pixelSize: 13
                font.weight: Font.Medium
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }

            Column {
                width: parent.width
                spacing: 10
                ActionButton {
                    objectName: "qrShareCard"
                    width: parent.width
                    height: 50
                    filled: true
                    symbol: "square.and.arrow.up"
                    label: L10n.t("qr.shareCard", sheet.store.language)
                    enabledAction: qrModel.hasCard
                    onTapped: qrModel.shareCard()
                }
                ActionButton {
                    objectName: "qrScanAlbum"
                    width: parent.width
                    symbol: "qrcode.viewfinder"
                    label: L10n.t("qr.scanFromAlbum", sheet.store.language)
                    onTapped: qrModel.scanFromAlbum()
                }
                Row {
                    width: parent.width
                    spacing: 10
                    ActionButton {
                        objectName: "qrCopyLink"
                        width: (parent.width - 10) / 2
                        height: 46
                        labelSize: 13
                        symbol: "doc.on.doc"
                        label: L10n.t("qr.copyCode", sheet.store.language)
                        onTapped: qrModel.copyLink()
                    }
                    ActionButton {
                        objectName: "qrSaveCard"
                        width: (parent.width - 10) / 2
                        height: 46
                        labelSize: 13
                        symbol: "square.and.arrow.down"
                        busy: qrModel.savingCard
                        label: L10n.t("qr.saveCard", sheet.store.language)
                        enabledAction: qrModel.hasCard && !qrModel.savingCard
                        onTapped: qrModel.saveCard()
                    }
                }
            }
        }
    }

    Component {
        id: liveSection
        Column {
            spacing: 14

            Rectangle {
                width: parent.width
                height: 320
                radius: 20
                color: "#101215"
                border.width: 1
                border.color: DloTheme.studioBorder
                LiveQRCameraScannerView {
                    objectName: "qrLiveScanner"
                    anchors.fill: parent
                    anchors.margins: 1
                    camera: sheet.camera
                    recipeSheet: qrModel
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 210
                    height: 210
                    radius: 16
                    color: "transparent"
                    border.width: 2.5
                    border.color: DloTheme.coralAccent
                }
            }

            Text {
                width: parent.width
                leftPadding: 12
                rightPadding: 12
                text: L10n.t("qr.cameraScanningHint", sheet.store.language)
                color: DloTheme.inkSecondary
                font.pixelSize: 13
                font.weight: Font.Medium
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }

            ActionButton {
                objectName: "qrLiveScanAlbum"
                width: parent.width
                symbol: "photo.on.rectangle.angled"
                label: L10n.t("qr.scanFromAlbum", sheet.store.language)
                labelSize: 14
                onTapped: qrModel.scanFromAlbum()
            }
        }
    }

    // Shown while the first card renders. Still: a running animation would keep the window busy.
    component BusyRing: Text {
        text: DloSymbols.glyph("arrow.triangle.2.circlepath")
        font.family: DloSymbols.fontFamily
        font.pixelSize: 32
        color: DloTheme.inkSecondary
    }
}
