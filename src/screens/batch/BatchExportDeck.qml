import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Rudiru

// Aspect ratio, backdrop and product-code chips, the shop-logo switch and (compact) the export button.
Rectangle {
    id: deck
    required property BatchCatalogStudioModel model
    required property AppStateStore store
    property bool showExportCTA: true
    property real safeBottom: 0
    readonly property int language: store.language
    implicitHeight: column.implicitHeight + 12 + Math.max(safeBottom, 12)
    color: DloTheme.studioCard

    Rectangle { width: parent.width; height: 1; color: DloTheme.studioBorder }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        spacing: 10

        // One row while everything fits at its full width; otherwise the logo switch takes a
        // second line, so no chip is squeezed into a cut text.
        GridLayout {
            id: controls
            Layout.fillWidth: true
            readonly property bool fits: aspectButton.Layout.preferredWidth + backdropChip.implicitWidth
                                         + codeChip.implicitWidth + logoGroup.implicitWidth + 3 * columnSpacing + 2 <= width
            columns: fits ? 5 : 4
            columnSpacing: 8
            rowSpacing: 8

            Rectangle {
                id: aspectButton
                objectName: "batchAspectMenu"
                Layout.preferredHeight: 36
                Layout.preferredWidth: aspectRow.implicitWidth + 22
                radius: 10
                color: DloTheme.studioBg
                border.width: 1; border.color: DloTheme.studioBorder
                Row {
                    id: aspectRow
                    anchors.centerIn: parent
                    spacing: 5
                    BatchSymbol { symbol: "aspectratio"; size: 14; color: DloTheme.inkPrimary; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: L10n.t(deck.model.aspectLabelKey, deck.language)
                        font.pixelSize: 12; font.weight: Font.DemiBold; color: DloTheme.inkPrimary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    BatchSymbol { symbol: "chevron.up.chevron.down"; size: 12; color: DloTheme.inkPrimary; anchors.verticalCenter: parent.verticalCenter }
                }
                DloTapArea { anchors.fill: parent; onClicked: aspectMenu.popup(aspectButton, 0, -aspectMenu.implicitHeight) }
                Menu {
                    id: aspectMenu
                    Repeater {
                        model: deck.model.aspectOptions
                        delegate: MenuItem {
                            required property string labelKey
                            required property int index
                            objectName: "batchAspect_" + index
                            text: L10n.t(labelKey, deck.language)
                            onTriggered: deck.model.setAspectIndex(index)
                        }
                    }
                }
            }

            BatchChip {
                id: backdropChip
                objectName: "batchBackdropChip"
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: 60
                on: deck.model.applyBackdrop
                symbol: on ? "checkmark.square.fill" : "square"
                label: L10n.t("batch.applyBackdrop", deck.language)
                onTapped: deck.model.setApplyBackdrop(!on)
            }

            BatchChip {
                id: codeChip
                objectName: "batchCodeChip"
                padding: 8
                on: deck.model.autoProductCode
                symbol: on ? "number.square.fill" : "number.square"
                label: L10n.t("sku.shortBadge", deck.language)
                onTapped: deck.model.setAutoProductCode(!on)
            }

            Item { Layout.fillWidth: true; Layout.minimumWidth: 2 }

            RowLayout {
                id: logoGroup
                objectName: "batchLogoGroup"
                Layout.columnSpan: controls.fits ? 1 : 4
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                spacing: 6
                Text {
                    Layout.maximumWidth: 76
                    text: L10n.t("batch.shopLogoOn", deck.language)
                    font.pixelSize: 11; font.weight: Font.DemiBold; color: DloTheme.inkPrimary
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Switch {
                    id: logoSwitch
                    objectName: "batchLogoSwitch"
                    checked: deck.model.shopLogo
                    scale: 0.86
                    onToggled: deck.model.setShopLogo(checked)
                    indicator: Rectangle {
                        implicitWidth: 46; implicitHeight: 28; radius: 14
                        x: logoSwitch.leftPadding
                        y: parent.height / 2 - height / 2
                        color: logoSwitch.checked ? DloTheme.emeraldLock : DloTheme.studioBorder
                        Rectangle {
                            x: logoSwitch.checked !== logoSwitch.mirrored ? parent.width - width - 2 : 2
                            y: 2; width: 24; height: 24; radius: 12
                            color: "white"
                        }
                    }
                }
            }
        }

        BatchExportButton {
            visible: deck.showExportCTA
            Layout.fillWidth: true
            store: deck.store
            model: deck.model
        }
    }
}
