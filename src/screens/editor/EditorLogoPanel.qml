import QtQuick
import QtQuick.Layouts
import Rudiru

// The logo tab's panel: ratio chips, the shop logo, its mode and upload, the product-code stamp
// and the watermark opacity.
Column {
    id: panel
    required property EditorLogoPanelModel model
    required property PhotoEditorController controller
    readonly property int language: model.store ? model.store.language : 0

    objectName: "logoPanel"
    spacing: 10

    ListView {
        objectName: "ratioChips"
        width: parent.width
        height: 34
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.model.ratios
        delegate: EditorCapsuleChip {
            id: ratio
            required property int index
            required property string title
            objectName: "ratioChip_" + index
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: ratio.title
            fontSize: 12.5
            selected: panel.model.selectedRatio === index
            onTapped: panel.model.tapRatio(index)
        }
    }

    // Shop logo
    Rectangle {
        width: parent.width
        implicitHeight: logoRow.implicitHeight + 20
        radius: 12
        color: DloTheme.studioCard
        border.width: 1
        border.color: DloTheme.studioBorder
        RowLayout {
            id: logoRow
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 8
            Text {
                text: DloSymbols.glyph("tag.fill")
                font.family: DloSymbols.fontFamily
                font.pixelSize: 16
                color: DloTheme.emeraldLock
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("batch.shopLogoOn", panel.language)
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: DloTheme.inkPrimary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            EditorTintSwitch {
                objectName: "shopLogoSwitch"
                tint: DloTheme.emeraldLock
                checked: panel.model.watermarkEnabled
                onToggled: (on) => panel.model.setWatermarkEnabled(on)
            }
        }
    }

    // Logo mode
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: [{ key: "settings.logoModeText", png: false }, { key: "settings.logoModePNG", png: true }]
            delegate: Rectangle {
                id: pill
                required property var modelData
                readonly property bool selected: panel.model.useCustomLogo === modelData.png
                objectName: modelData.png ? "logoModePNG" : "logoModeText"
                implicitWidth: Math.min(pillLabel.implicitWidth + 24, panel.width)
                implicitHeight: 34
                radius: 9
                color: selected ? DloTheme.coralAccent : DloTheme.studioCard
                border.width: 1
                border.color: selected ? "transparent" : DloTheme.studioBorder
                Text {
                    id: pillLabel
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, pill.width - 24)
                    text: L10n.t(pill.modelData.key, panel.language)
                    font.pixelSize: 12
                    font.weight: pill.selected ? Font.Bold : Font.Medium
                    color: pill.selected ? "white" : DloTheme.inkPrimary
                    elide: Text.ElideRight
                }
                DloTapArea { anchors.fill: parent; onClicked: panel.model.tapLogoMode(pill.modelData.png) }
            }
        }
        Rectangle {
            objectName: "uploadLogo"
            visible: panel.model.useCustomLogo
            implicitWidth: Math.min(uploadIcon.implicitWidth + 5 + uploadLabel.implicitWidth + 20, panel.width)
            implicitHeight: 34
            radius: 9
            color: DloTheme.coralTint
            border.width: 1
            border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.45)
            Row {
                anchors.centerIn: parent
                spacing: 5
                Text {
                    id: uploadIcon
                    anchors.verticalCenter: parent.verticalCenter
                    text: DloSymbols.glyph("photo.badge.plus")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 15
                    color: DloTheme.coralAccent
                }
                Text {
                    id: uploadLabel
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, panel.width - 20 - uploadIcon.width - 5)
                    text: L10n.t("settings.uploadPNG", panel.language)
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: DloTheme.coralAccent
                    elide: Text.ElideRight
                }
            }
            DloTapArea { anchors.fill: parent; onClicked: panel.controller.pickLogo() }
        }
    }

    // Product code
    Rectangle {
        width: parent.width
        implicitHeight: codeColumn.implicitHeight + 20
        radius: 12
        color: DloTheme.studioCard
        border.width: 1
        border.color: DloTheme.studioBorder
        Column {
            id: codeColumn
            x: 14
            y: 10
            width: parent.width - 28
            spacing: 8
            RowLayout {
                width: parent.width
                spacing: 8
                Text {
                    text: DloSymbols.glyph("number.square.fill")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 16
                    color: DloTheme.coralAccent
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("sku.editorToggle", panel.language)
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: DloTheme.inkPrimary
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
                EditorTintSwitch {
                    objectName: "stampCodeSwitch"
                    checked: panel.controller.stampProductCodeOnSave
                    onToggled: (on) => panel.controller.stampProductCodeOnSave = on
                }
            }
            SettingsTextField {
                objectName: "codeField"
                visible: panel.controller.stampProductCodeOnSave
                width: parent.width
                implicitHeight: 36
                radius: 9
                text: panel.controller.editorCustomCodeText
                placeholder: panel.model.codePlaceholder
                onEdited: (text) => panel.controller.editorCustomCodeText = text
            }
        }
    }

    DloPrecisionSliderRow {
        objectName: "opacitySlider"
        width: parent.width
        title: L10n.t("slider.opacity", panel.language)
        from: 10
        to: 85
        unit: "%"
        labelWidth: 118
        value: panel.model.opacity
        onValueEdited: (v) => panel.model.setOpacity(v)
    }
}
