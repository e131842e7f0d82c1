import QtQuick
import QtQuick.Layouts
import Rudiru

// The settings sheet: a bar with the title and Done, then one scrolling column of six cards and
// the version footer. Every control writes the store through the view model at once.
Rectangle {
    id: page
    required property AppStateStore store
    required property RootViewModel router
    readonly property int language: store.language

    color: DloTheme.studioBg

    CameraSettingsViewModel {
        id: vm
        objectName: "settingsViewModel"
        store: page.store
    }

    function t(key) { return L10n.t(key, page.language); }

    // The sheet keeps its content while it slides away; a new presentation starts afresh.
    Connections {
        target: page.router
        function onRouteChanged() {
            if (page.router.sheetKind === Dlo.DloActiveSheetKind.settings)
                vm.presentationStarted();
            else
                menu.close();
        }
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 44

        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * (doneButton.width + 24)
            horizontalAlignment: Text.AlignHCenter
            text: page.t("settings.title")
            color: DloTheme.inkPrimary
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            id: doneButton
            objectName: "settingsDone"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: page.t("common.done")
            color: DloTheme.coralAccent
            font.pixelSize: 15
            font.weight: Font.DemiBold
            DloTapArea { anchors.fill: parent; onClicked: page.router.dismissSheet() }
        }
    }

    Flickable {
        id: scroller
        objectName: "settingsScroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 28
        boundsBehavior: Flickable.StopAtBounds
        onMovementStarted: menu.close()

        Column {
            id: column
            // A wide window keeps the cards at a readable width, centred.
            width: Math.min(scroller.width - 32, 720)
            x: (scroller.width - width) / 2
            y: 14
            spacing: 16

            // 1. Capture quality.
            SettingsCard {
                objectName: "captureQualityCard"
                width: parent.width
                title: page.t("settings.captureQuality")
                symbol: "camera.aperture"

                Row {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: [12, 24, 48]
                        delegate: SettingsChoiceButton {
                            required property int modelData
                            objectName: "resolution_" + modelData
                            width: (parent.width - 12) / 3
                            text: modelData + "MP"
                            selected: vm.captureResolution === modelData
                            onClicked: vm.chooseResolution(modelData)
                        }
                    }
                }
                SettingsDivider {}
                SettingsSwitchRow {
                    objectName: "saveOriginalSwitch"
                    title: page.t("settings.saveOriginal")
                    checked: page.store.saveCleanOriginalCopy
                    onToggled: (on) => vm.setSaveCleanOriginalCopy(on)
                }
            }

            // 2. Shop kit.
            SettingsCard {
                objectName: "shopKitCard"
                width: parent.width
                title: page.t("settings.shopKit")
                symbol: "tag.fill"

                // The whole photo, so the corner stamps are always in sight.
                Item {
                    width: parent.width
                    height: 148
                    visible: vm.hasPreview
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: DloTheme.studioBg
                    }
                    DloClippedFillImage {
                        id: previewPicture
                        objectName: "watermarkPreview"
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: parent.height
                        width: Math.min(parent.width, parent.height * vm.previewAspect)
                        cornerRadius: 12
                        image: vm.previewImage
                    }
                    Rectangle {
                        anchors.fill: previewPicture
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: DloTheme.studioBorder
                    }
                }
                SettingsSwitchRow {
                    objectName: "watermarkSwitch"
                    title: page.t("batch.shopLogoOn")
                    titleWeight: Font.DemiBold
                    checked: vm.watermarkEnabled
                    onToggled: (on) => vm.setWatermarkEnabled(on)
                }
                Row {
                    width: parent.width
                    spacing: 6
                    SettingsChoiceButton {
                        objectName: "logoModeText"
                        width: (parent.width - 6) / 2
                        implicitHeight: 34
                        radius: 9
                        fontSize: 12.5
                        text: page.t("settings.logoModeText")
                        selected: !vm.useCustomLogo
                        onClicked: vm.chooseLogoMode(false)
                    }
                    SettingsChoiceButton {
                        objectName: "logoModePNG"
                        width: (parent.width - 6) / 2
                        implicitHeight: 34
                        radius: 9
                        fontSize: 12.5
                        text: page.t("settings.logoModePNG")
                        selected: vm.useCustomLogo
                        onClicked: vm.chooseLogoMode(true)
                    }
                }
                SettingsTextField {
                    objectName: "shopNameField"
                    visible: !vm.useCustomLogo
                    width: parent.width
                    text: vm.shopName
                    placeholder: page.t("settings.shopNamePlaceholder")
                    onEdited: (text) => vm.setShopName(text)
                }
                // The badge goes below the button when both do not fit on one line.
                Flow {
                    visible: vm.useCustomLogo
                    width: parent.width
                    spacing: 10
                    Rectangle {
                        objectName: "uploadLogoButton"
                        height: 38
                        width: Math.min(uploadIcon.implicitWidth + 6 + uploadLabel.implicitWidth + 24, parent.width)
                        radius: 10
                        color: DloTheme.coralTint
                        border.width: 1
                        border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.45)
                        Text {
                            id: uploadIcon
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: DloSymbols.glyph("photo.badge.plus")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 17
                            color: DloTheme.coralAccent
                        }
                        Text {
                            id: uploadLabel
                            anchors.left: uploadIcon.right
                            anchors.leftMargin: 6
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.t("settings.uploadPNG")
                            color: DloTheme.coralAccent
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        DloTapArea { anchors.fill: parent; onClicked: vm.pickLogo() }
                    }
                    Item {
                        objectName: "logoReadyBadge"
                        visible: vm.hasLogo
                        width: Math.min(34 + readyLabel.implicitWidth, parent.width)
                        height: 38
                        DloClippedFillImage {
                            id: logoThumb
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            cornerRadius: 6
                            image: vm.logoImage
                        }
                        Text {
                            id: readyLabel
                            anchors.left: logoThumb.right
                            anchors.leftMargin: 6
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.t("settings.pngLoaded")
                            color: DloTheme.emeraldLock
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                }
                SettingsMenuRow {
                    objectName: "watermarkPositionRow"
                    width: parent.width
                    title: page.t("settings.position")
                    value: vm.watermarkPositionText
                    onOpenRequested: (button) => menu.openBelow(button, vm.watermarkPositionMenu,
                        (index, value) => vm.setWatermarkPosition(value))
                }
                DloPrecisionSliderRow {
                    objectName: "opacitySlider"
                    width: parent.width
                    title: page.t("slider.opacity")
                    value: vm.watermarkOpacity
                    from: 10
                    to: 85
                    unit: "%"
                    labelWidth: 118
                    onValueEdited: (value) => vm.setWatermarkOpacity(value)
                }
            }

            // 3. Product code.
            SettingsCard {
                objectName: "productCodeCard"
                width: parent.width
                title: page.t("sku.settingsTitle")
                symbol: "number.square.fill"

                SettingsSwitchRow {
                    objectName: "codeDefaultSwitch"
                    title: page.t("sku.defaultToggle")
                    subtitle: page.t("sku.defaultSubtitle")
                    titleWeight: Font.DemiBold
                    checked: vm.codeAutoEnabled
                    onToggled: (on) => vm.setCodeAutoEnabled(on)
                }
                Rectangle {
                    width: parent.width
                    height: Math.max(pill.height, nextLabel.implicitHeight) + 18
                    radius: 11
                    color: DloTheme.studioBg
                    border.width: 1
                    border.color: DloTheme.studioBorder
                    Text {
                        id: nextLabel
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: pill.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.t("sku.nextPreview")
                        color: DloTheme.inkSecondary
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    SettingsCodePill {
                        id: pill
                        objectName: "nextCodePill"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        maximumWidth: parent.width * 0.62
                        text: vm.nextCodeText
                        badgeStyle: vm.badgeStyle
                    }
                }
                Column {
                    width: parent.width
                    spacing: 5
                    Text {
                        width: parent.width
                        text: page.t("sku.templateLabel")
                        color: DloTheme.inkSecondary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignLeft
                    }
                    SettingsTextField {
                        objectName: "codeTemplateField"
                        width: parent.width
                        text: vm.codeTemplate
                        placeholder: vm.codeTemplatePlaceholder
                        maximumLength: vm.codeTemplateMaxLength
                        onEdited: (text) => vm.editCodeTemplate(text)
                    }
                    Text {
                        objectName: "codeTemplateLimit"
                        visible: vm.codeTemplateLimitText.length > 0
                        width: parent.width
                        text: vm.codeTemplateLimitText
                        color: DloTheme.coralAccent
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                    Text {
                        width: parent.width
                        text: page.t("sku.templateHint")
                        color: DloTheme.inkSecondary
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                RowLayout {
                    width: parent.width
                    spacing: 8
                    Text {
                        Layout.fillWidth: true
                        text: page.t("sku.nextNumber")
                        color: DloTheme.inkPrimary
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    Rectangle {
                        objectName: "numberMinus"
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        radius: 8
                        color: DloTheme.studioBg
                        border.width: 1
                        border.color: DloTheme.studioBorder
                        Text {
                            anchors.centerIn: parent
                            text: DloSymbols.glyph("minus")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 18
                            color: DloTheme.inkPrimary
                        }
                        DloTapArea { anchors.fill: parent; onClicked: vm.decrementNextNumber() }
                    }
                    Text {
                        objectName: "nextNumberValue"
                        Layout.minimumWidth: 44
                        Layout.maximumWidth: 170
                        text: vm.nextNumberText
                        color: DloTheme.inkPrimary
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideLeft
                    }
                    Rectangle {
                        objectName: "numberPlus"
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        radius: 8
                        color: DloTheme.coralAccent
                        Text {
                            anchors.centerIn: parent
                            text: DloSymbols.glyph("plus")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 18
                            color: "white"
                        }
                        DloTapArea { anchors.fill: parent; onClicked: vm.incrementNextNumber() }
                    }
                    Rectangle {
                        objectName: "numberReset"
                        Layout.preferredWidth: Math.min(resetLabel.implicitWidth + 18, 110)
                        Layout.preferredHeight: 32
                        radius: 8
                        color: DloTheme.coralTint
                        Text {
                            id: resetLabel
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 18)
                            text: page.t("sku.resetOne")
                            color: DloTheme.coralAccent
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        DloTapArea { anchors.fill: parent; onClicked: vm.resetNextNumber() }
                    }
                }
                Row {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: ["sku.styleDark", "sku.styleWhite", "sku.styleCoral"]
                        delegate: SettingsChoiceButton {
                            required property string modelData
                            required property int index
                            objectName: "badgeStyle_" + index
                            width: (parent.width - 12) / 3
                            implicitHeight: 34
                            radius: 9
                            fontSize: 12
                            text: page.t(modelData)
                            selected: vm.badgeStyle === index
                            onClicked: vm.chooseBadgeStyle(index)
                        }
                    }
                }
                SettingsMenuRow {
                    objectName: "codePositionRow"
                    width: parent.width
                    title: page.t("settings.position")
                    value: vm.codePositionText
                    onOpenRequested: (button) => menu.openBelow(button, vm.codePositionMenu,
                        (index, value) => vm.setCodePosition(value))
                }
            }

            // 4. Text templates.
            SettingsCard {
                objectName: "textTemplateCard"
                width: parent.width
                title: page.t("tpl.settingsTitle")
                symbol: "rectangle.3.group.fill"

                SettingsSwitchRow {
                    objectName: "templateDefaultSwitch"
                    title: page.t("tpl.autoToggle")
                    subtitle: page.t("tpl.autoSubtitle")
                    titleWeight: Font.DemiBold
                    checked: vm.defaultTemplateEnabled
                    onToggled: (on) => vm.setDefaultTemplateEnabled(on)
                }
                SettingsMenuRow {
                    objectName: "templateRow"
                    width: parent.width
                    title: page.t("tpl.activeTemplate")
                    titleSize: 13.5
                    value: vm.currentTemplateName
                    valueSize: 13
                    onOpenRequested: (button) => menu.openBelow(button, vm.templateMenu,
                        (index, value) => vm.chooseTemplate(value))
                }
                Rectangle {
                    objectName: "manageTemplatesButton"
                    width: parent.width
                    height: 38
                    radius: 10
                    color: DloTheme.coralTint
                    border.width: 1
                    border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.45)
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        width: Math.min(implicitWidth, parent.width - 24)
                        Text {
                            id: manageIcon
                            anchors.verticalCenter: parent.verticalCenter
                            text: DloSymbols.glyph("slider.horizontal.3")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 17
                            color: DloTheme.coralAccent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, column.width - 80)
                            text: page.t("tpl.manageBtn")
                            color: DloTheme.coralAccent
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                    }
                    DloTapArea { anchors.fill: parent; onClicked: vm.manageTemplates() }
                }
            }

            // 5. Smart shooting.
            SettingsCard {
                objectName: "smartShootingCard"
                width: parent.width
                title: page.t("settings.smartShooting")
                symbol: "sparkles"

                SettingsSwitchRow {
                    objectName: "trueColorLockSwitch"
                    title: page.t("settings.trueColorLock")
                    checked: page.store.trueColorLockInProductMode
                    onToggled: (on) => vm.setTrueColorLock(on)
                }
                SettingsDivider {}
                SettingsSwitchRow {
                    objectName: "antiFlipSwitch"
                    title: page.t("settings.antiFlipLock")
                    checked: page.store.antiFlipTopView90Lock
                    onToggled: (on) => vm.setAntiFlipLock(on)
                }
                SettingsDivider {}
                SettingsSwitchRow {
                    objectName: "keepMusicSwitch"
                    title: page.t("settings.keepMusic")
                    checked: page.store.keepBackgroundMusicPlaying
                    onToggled: (on) => vm.setKeepMusicPlaying(on)
                }
            }

            // 6. Preferences.
            SettingsCard {
                objectName: "preferencesCard"
                width: parent.width
                title: page.t("settings.preferences")
                symbol: "globe"

                SettingsMenuRow {
                    objectName: "languageRow"
                    width: parent.width
                    title: page.t("settings.language")
                    value: vm.languageLabel
                    onOpenRequested: (button) => menu.openBelow(button, vm.languageMenu,
                        (index, value) => index === 0 ? vm.chooseFollowDevice() : vm.chooseLanguage(value))
                }
                SettingsDivider {}
                SettingsMenuRow {
                    objectName: "currencyRow"
                    width: parent.width
                    title: page.t("settings.currency")
                    value: vm.currencyLabel
                    onOpenRequested: (button) => menu.openBelow(button, vm.currencyMenu,
                        (index, value) => vm.chooseCurrency(value))
                }
                SettingsDivider {}
                RowLayout {
                    objectName: "legalRow"
                    width: parent.width
                    spacing: 14
                    Text {
                        Layout.fillWidth: true
                        text: page.t("settings.privacyTerms")
                        color: DloTheme.inkSecondary
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    Text {
                        objectName: "privacyLink"
                        visible: vm.privacyUrl.toString().length > 0
                        text: page.t("settings.privacyLink")
                        color: DloTheme.coralAccent
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        DloTapArea { anchors.fill: parent; onClicked: vm.openPrivacy() }
                    }
                    Text {
                        objectName: "termsLink"
                        visible: vm.termsUrl.toString().length > 0
                        text: page.t("settings.termsLink")
                        color: DloTheme.coralAccent
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        DloTapArea { anchors.fill: parent; onClicked: vm.openTerms() }
                    }
                }
            }

            // The version footer.
            Item {
                width: parent.width
                height: footer.implicitHeight + 24 + 4 + 16
                Text {
                    id: footer
                    objectName: "settings_version_build_footer"
                    y: 4 + 12
                    x: 18
                    width: parent.width - 36
                    text: vm.versionFooter
                    color: DloTheme.inkSecondary
                    opacity: 0.78
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }

    SettingsMenu {
        id: menu
        objectName: "settingsMenu"
        anchors.fill: parent
    }
}
