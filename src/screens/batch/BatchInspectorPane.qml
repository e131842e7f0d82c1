import QtQuick
import QtQuick.Layouts
import Rudiru

// The wide layout's right pane: the focused item's preview, backdrop pills, the two backdrop
// sliders, the QR card and the export button.
Rectangle {
    id: pane
    required property BatchCatalogStudioModel model
    required property AppStateStore store
    readonly property int language: store.language
    color: DloTheme.studioBg

    Rectangle {
        anchors.left: parent.left
        width: 1; height: parent.height
        color: DloTheme.studioBorder
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Item {
            objectName: "batchPreview"
            Layout.fillWidth: true
            Layout.preferredHeight: 196
            readonly property bool hasImage: pane.model.hasPreviewImage

            DloClippedFillImage {
                objectName: "batchPreviewImage"
                anchors.fill: parent
                visible: parent.hasImage
                image: pane.model.previewImage
                cornerRadius: 16
            }
            Rectangle {
                anchors.fill: parent
                visible: !parent.hasImage
                radius: 16
                color: DloTheme.studioCard
                BatchSymbol {
                    anchors.centerIn: parent
                    symbol: "photo.stack"; size: 34; font.weight: Font.DemiBold
                    color: Qt.rgba(DloTheme.inkSecondary.r, DloTheme.inkSecondary.g, DloTheme.inkSecondary.b, 0.45)
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 10
                width: badgeRow.implicitWidth + 18
                height: badgeRow.implicitHeight + 10
                radius: height / 2
                color: DloTheme.emeraldLock
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 5
                    BatchSymbol { symbol: "checkmark.seal.fill"; size: 12; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: L10n.t("editor.trueColorBadge", pane.language)
                        font.pixelSize: 10; font.bold: true
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: "transparent"
                border.width: 1; border.color: DloTheme.studioBorder
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: [
                    { type: Dlo.BackdropSourceType.pureWhite, key: "backdrop.pureWhite" },
                    { type: Dlo.BackdropSourceType.studioPodium, key: "backdrop.studioPodium" },
                    { type: Dlo.BackdropSourceType.transparentPNG, key: "backdrop.png" }
                ]
                delegate: Rectangle {
                    required property var modelData
                    readonly property bool active: pane.model.activePill === modelData.type
                    objectName: "batchPill_" + modelData.key
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    radius: 10
                    color: active ? DloTheme.coralTint : DloTheme.studioCard
                    border.width: 1
                    border.color: active ? DloTheme.coralAccent : DloTheme.studioBorder
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 6; anchors.rightMargin: 6
                        text: L10n.t(parent.modelData.key, pane.language)
                        font.pixelSize: 11
                        font.weight: parent.active ? Font.Bold : Font.Medium
                        color: parent.active ? DloTheme.coralAccent : DloTheme.inkPrimary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    DloTapArea { anchors.fill: parent; onClicked: pane.model.selectBackdropPill(parent.modelData.type) }
                }
            }
        }

        DloPrecisionSliderRow {
            Layout.fillWidth: true
            title: L10n.t("slider.contactShadow", pane.language)
            value: pane.model.contactShadow
            from: 0; to: 100; unit: "%"
            labelWidth: 118
            onValueEdited: (value) => pane.model.setContactShadow(value)
        }
        DloPrecisionSliderRow {
            Layout.fillWidth: true
            title: L10n.t("slider.lightMatch", pane.language)
            value: pane.model.lightMatch
            from: 0; to: 100; unit: "%"
            labelWidth: 118
            onValueEdited: (value) => pane.model.setLightMatch(value)
        }

        BatchQRCard {
            Layout.fillWidth: true
            model: pane.model
            store: pane.store
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 2 }

        BatchExportButton {
            Layout.fillWidth: true
            store: pane.store
            model: pane.model
        }
    }
}
