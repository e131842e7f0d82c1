import QtQuick
import QtQuick.Layouts
import Rudiru

// Composes a new user template from switches: the live product-code badge, an old price, a new
// price and a details line, with sample texts of the current language and currency.
TextArtSheetFrame {
    id: sheet
    required property AppStateStore store
    readonly property TemplateComposerModel model: composer
    signal created(string templateId, string name)
    signal dismissRequested()

    objectName: "templateComposerSheet"
    title: L10n.t("tpl.createNew", store.language)
    cancelText: L10n.t("common.cancel", store.language)
    onCancelTapped: sheet.dismissRequested()

    TemplateComposerModel {
        id: composer
        store: sheet.store
        onCreated: (templateId, name) => sheet.created(templateId, name)
        onDismissRequested: sheet.dismissRequested()
    }
    // Each presentation starts afresh with the samples of the moment.
    Component.onCompleted: composer.reset()

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("tpl.nameLabel", sheet.store.language)
                    color: DloTheme.inkSecondary
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignLeft
                }
                TextArtField {
                    objectName: "composerName"
                    Layout.fillWidth: true
                    placeholderText: L10n.t("tpl.namePlaceholder", sheet.store.language)
                    text: composer.name
                    onTextChanged: composer.name = text
                }
            }

            TextArtSwitchCard {
                Layout.fillWidth: true
                title: L10n.t("tpl.includeLiveSKU", sheet.store.language)
                checked: composer.includeSKU
                onToggled: (on) => composer.includeSKU = on
                Text {
                    width: parent.width
                    text: composer.skuPreview
                    color: DloTheme.coralAccent
                    font.pixelSize: 13
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
            }
            TextArtSwitchCard {
                Layout.fillWidth: true
                title: L10n.t("textart.preset.oldPrice", sheet.store.language)
                checked: composer.includeOldPrice
                onToggled: (on) => composer.includeOldPrice = on
                TextArtField {
                    width: parent.width
                    implicitHeight: 36
                    leftPadding: 10
                    rightPadding: 10
                    cornerRadius: 9
                    fill: DloTheme.studioBg
                    outlined: false
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    struck: true
                    placeholderText: composer.oldPriceSample
                    text: composer.oldPriceText
                    onTextChanged: composer.oldPriceText = text
                }
            }
            TextArtSwitchCard {
                Layout.fillWidth: true
                title: L10n.t("textart.preset.priceTag", sheet.store.language)
                checked: composer.includeNewPrice
                onToggled: (on) => composer.includeNewPrice = on
                TextArtField {
                    width: parent.width
                    implicitHeight: 36
                    leftPadding: 10
                    rightPadding: 10
                    cornerRadius: 9
                    fill: DloTheme.studioBg
                    outlined: false
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    placeholderText: composer.newPriceSample
                    text: composer.newPriceText
                    onTextChanged: composer.newPriceText = text
                }
            }
            TextArtSwitchCard {
                Layout.fillWidth: true
                title: L10n.t("tpl.builtin.fashion", sheet.store.language)
                checked: composer.includeSpec
                onToggled: (on) => composer.includeSpec = on
                TextArtField {
                    width: parent.width
                    implicitHeight: 36
                    leftPadding: 10
                    rightPadding: 10
                    cornerRadius: 9
                    fill: DloTheme.studioBg
                    outlined: false
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    placeholderText: composer.specSample
                    text: composer.specText
                    onTextChanged: composer.specText = text
                }
            }

            TextArtPrimaryButton {
                objectName: "composerSaveButton"
                Layout.fillWidth: true
                text: L10n.t("tpl.saveAction", sheet.store.language)
                onTapped: composer.save()
            }
        }
    }
}
