import QtQuick
import QtQuick.Layouts
import Rudiru

// The editor's text-art panel: action bar, layer chips, the five sub-tabs and their rows. Every
// control names the layer it edits by id; the model decides what shows and what a tap does.
Column {
    id: panel
    required property TextArtPanelModel model
    required property int language
    readonly property var sel: model.selected
    readonly property string layerId: sel.id !== undefined ? sel.id : ""

    objectName: "textArtPanel"
    spacing: 9

    function t(key) { return L10n.t(key, panel.language) }
    // A value of the selected layer, or the fallback while none is selected.
    function v(key, fallback) { return sel[key] !== undefined ? sel[key] : fallback }

    // The rotation slider above the quick angles.
    component RotationControls: Column {
        width: panel.width
        spacing: 6
        DloPrecisionSliderRow {
            objectName: "textArtRotation"
            width: parent.width
            title: panel.t("textart.rotation")
            value: panel.v("rotation", 0)
            from: -180
            to: 180
            unit: "°"
            labelWidth: 118
            onValueEdited: (value) => panel.model.moveRotation(panel.layerId, value)
        }
        RowLayout {
            width: parent.width
            spacing: 6
            Repeater {
                model: panel.model.quickAngles
                delegate: Rectangle {
                    id: angleChip
                    required property int angle
                    required property string label
                    required property bool on
                    objectName: "quickAngle_" + angle
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 26
                    radius: 7
                    color: angleChip.on ? DloTheme.emeraldLock : DloTheme.studioCard
                    border.width: angleChip.on ? 0 : 1
                    border.color: DloTheme.studioBorder
                    Text {
                        anchors.centerIn: parent
                        text: angleChip.label
                        font.pixelSize: 11
                        font.weight: angleChip.on ? Font.Bold : Font.DemiBold
                        color: angleChip.on ? "white" : DloTheme.inkPrimary
                    }
                    DloTapArea { anchors.fill: parent; onClicked: panel.model.tapQuickAngle(panel.layerId, angleChip.angle) }
                }
            }
        }
    }

    component Slider: DloPrecisionSliderRow {
        property int field
        property string key
        width: panel.width
        title: panel.t(key)
        labelWidth: 118
        onValueEdited: (value) => panel.model.moveSlider(panel.layerId, field, value)
    }

    component PickerWell: Rectangle {
        property real side: 28
        signal tapped()
        width: side
        height: side
        radius: side / 2
        border.width: 1
        border.color: DloTheme.studioBorder
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 8
            height: width
            radius: width / 2
            color: parent.color
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.8)
        }
        DloTapArea { anchors.fill: parent; onClicked: parent.tapped() }
    }

    component RowLabel: Text {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: DloTheme.inkSecondary
    }

    function openPicker(plate) { model.openPicker(panel.layerId, plate) }

    // 1 action bar
    TextArtStrip {
        objectName: "textArtActionBar"
        width: panel.width
        spacing: 6
        TextArtBarButton {
            objectName: "textArtAddText"
            symbol: "plus"
            title: panel.t("textart.addLayer")
            weight: Font.Bold
            color: DloTheme.coralAccent
            outline: "transparent"
            ink: "white"
            padding: 10
            onTapped: panel.model.addText()
        }
        TextArtBarButton {
            objectName: "textArtEdit"
            visible: panel.model.showsEdit
            symbol: "pencil"
            title: panel.t("textart.editText")
            onTapped: panel.model.editSelected()
        }
        TextArtBarButton {
            objectName: "textArtAddLogo"
            symbol: "tag.fill"
            symbolSize: 10.5
            symbolColor: DloTheme.emeraldLock
            title: "+" + panel.t("decor.addLogo")
            onTapped: panel.model.addLogo()
        }
        TextArtBarButton {
            objectName: "textArtAddCode"
            symbol: "number.square.fill"
            symbolSize: 10.5
            symbolColor: DloTheme.coralAccent
            title: "+" + panel.t("decor.addSKU")
            onTapped: panel.model.addProductCode()
        }
        TextArtBarButton {
            objectName: "textArtMultiSelect"
            visible: panel.model.layerCount >= 2
            symbol: panel.model.multiSelect ? "checkmark.circle.fill" : "checklist"
            title: panel.t(panel.model.multiSelect ? "group.multiDone" : "group.multiSelect")
            color: panel.model.multiSelect ? DloTheme.emeraldLock : DloTheme.studioCard
            outline: panel.model.multiSelect ? "transparent" : DloTheme.studioBorder
            ink: panel.model.multiSelect ? "white" : DloTheme.inkPrimary
            onTapped: panel.model.toggleMultiSelect()
        }
        TextArtBarButton {
            objectName: "textArtGroup"
            visible: panel.model.showsGroup
            symbol: "rectangle.3.group.fill"
            title: panel.model.groupTitle
            weight: Font.Bold
            color: DloTheme.emeraldLock
            outline: "transparent"
            ink: "white"
            padding: 10
            onTapped: panel.model.group()
        }
        TextArtBarButton {
            objectName: "textArtUngroup"
            visible: panel.model.showsUngroup
            symbol: "rectangle.on.rectangle.slash"
            title: panel.t("group.ungroupBtn")
            weight: Font.Bold
            color: DloTheme.emeraldTint
            outline: Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b, 0.55)
            ink: DloTheme.emeraldLock
            padding: 10
            onTapped: panel.model.ungroup()
        }
        TextArtBarButton {
            objectName: "textArtSaveCombo"
            visible: panel.model.layerCount > 0
            symbol: "square.and.arrow.down"
            title: panel.t("tpl.saveAsTemplate")
            color: DloTheme.coralTint
            outline: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.45)
            ink: DloTheme.coralAccent
            padding: 10
            onTapped: panel.model.saveCombo()
        }
    }

    // 2 layer chips
    TextArtStrip {
        objectName: "textArtChips"
        visible: panel.model.layerCount >= 2
        width: panel.width
        spacing: 6
        Rectangle {
            objectName: "textArtSelectAll"
            implicitWidth: allLabel.implicitWidth + 18
            implicitHeight: 24
            radius: 12
            color: panel.model.allSelected ? DloTheme.coralAccent : DloTheme.coralTint
            Text {
                id: allLabel
                anchors.centerIn: parent
                text: panel.t("group.selectAll")
                font.pixelSize: 11
                font.bold: true
                color: panel.model.allSelected ? "white" : DloTheme.coralAccent
            }
            DloTapArea { anchors.fill: parent; onClicked: panel.model.tapSelectAll() }
        }
        Repeater {
            model: panel.model.chips
            delegate: Rectangle {
                id: chip
                required property int index
                required property string layerId
                required property string title
                required property bool grouped
                required property bool selected
                objectName: "textArtChip_" + index
                readonly property bool on: selected
                implicitWidth: Math.min(112, chipRow.implicitWidth + 16)
                implicitHeight: 24
                radius: 12
                color: on ? (panel.model.multiSelect ? DloTheme.emeraldLock : DloTheme.coralAccent) : DloTheme.studioCard
                border.width: 1
                border.color: on ? "transparent" : DloTheme.studioBorder
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 112 - 16)
                    spacing: 4
                    Text {
                        id: groupMark
                        visible: chip.grouped
                        anchors.verticalCenter: parent.verticalCenter
                        text: DloSymbols.glyph("rectangle.3.group.fill")
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 11
                        color: chip.on ? "white" : DloTheme.emeraldLock
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 112 - 16 - (groupMark.visible ? groupMark.width + 4 : 0))
                        text: chip.title
                        font.pixelSize: 11
                        font.weight: chip.on ? Font.Bold : Font.Medium
                        color: chip.on ? "white" : DloTheme.inkPrimary
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: panel.model.tapChip(chip.layerId) }
            }
        }
    }

    // 3 sub-tab bar
    RowLayout {
        width: panel.width
        spacing: 5
        Repeater {
            model: ["textart.subPresets", "tpl.subCombos", "textart.subFonts", "textart.subColor", "textart.subEffects"]
            delegate: Rectangle {
                required property string modelData
                required property int index
                readonly property bool on: panel.model.subTab === index
                objectName: "textArtSubTab_" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 30
                radius: 9
                color: on ? DloTheme.coralTint : DloTheme.studioCard
                border.width: 1
                border.color: on ? Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.6)
                                 : DloTheme.studioBorder
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: panel.t(modelData)
                    font.pixelSize: 12
                    font.weight: parent.on ? Font.Bold : Font.Medium
                    // One line down to 80 %; a title that still does not fit takes two smaller lines.
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 8
                    wrapMode: oneLine.implicitWidth * 0.8 > width ? Text.WordWrap : Text.NoWrap
                    maximumLineCount: 2
                    lineHeight: 0.9
                    elide: Text.ElideRight
                    color: parent.on ? DloTheme.coralAccent : DloTheme.inkSecondary
                }
                Text {
                    id: oneLine
                    visible: false
                    text: panel.t(parent.modelData)
                    font.pixelSize: 12
                    font.bold: true
                }
                DloTapArea { anchors.fill: parent; onClicked: panel.model.tapSubTab(index) }
            }
        }
    }

    // 4 sub-tab content
    Rectangle {
        objectName: "textArtEmptyHint"
        visible: panel.model.subTab >= 2 && !panel.model.hasSelection
        width: panel.width
        height: hint.implicitHeight + 44
        radius: 12
        color: DloTheme.studioCard
        border.color: DloTheme.studioBorder
        Text {
            id: hint
            anchors.centerIn: parent
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: panel.t("textart.emptyHint")
            font.pixelSize: 13
            font.weight: Font.Medium
            color: DloTheme.inkSecondary
        }
    }

    // Styles
    TextArtStrip {
        objectName: "textArtPresets"
        visible: panel.model.subTab === 0
        width: panel.width
        spacing: 8
        Repeater {
            model: panel.model.presets
            delegate: TextArtPresetButton {
                required property var model
                objectName: "textArtPreset_" + model.presetId
                preset: model
                onTapped: panel.model.tapPreset(model.presetId)
            }
        }
    }
    RotationControls { visible: panel.model.subTab === 0 && panel.model.hasSelection }

    // Combos
    TextArtStrip {
        objectName: "textArtCombos"
        visible: panel.model.subTab === 1
        width: panel.width
        spacing: 8
        Rectangle {
            objectName: "textArtManageCombos"
            width: 96
            height: 74
            radius: 12
            color: DloTheme.coralTint
            border.width: 1.2
            border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.5)
            Column {
                anchors.centerIn: parent
                width: parent.width - 8
                spacing: 5
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: DloSymbols.glyph("plus.rectangle.on.rectangle")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 20
                    color: DloTheme.coralAccent
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    height: 30
                    text: panel.t("tpl.manageBtn")
                    font.pixelSize: 11
                    font.bold: true
                    color: DloTheme.coralAccent
                    // Two lines at most: a longer title shrinks to fit the two.
                    wrapMode: Text.Wrap
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 8
                    verticalAlignment: Text.AlignVCenter
                }
            }
            DloTapArea { anchors.fill: parent; onClicked: panel.model.manageCombos() }
        }
        Repeater {
            model: panel.model.combos
            delegate: TextArtComboCard {
                required property var model
                required property int index
                objectName: "textArtCombo_" + index
                combo: model
                onTapped: panel.model.tapCombo(model.templateId)
            }
        }
    }
    Text {
        objectName: "textArtGroupHint"
        visible: panel.model.subTab === 1 && panel.model.hasActiveGroup
        width: panel.width
        text: panel.t("group.editHint")
        font.pixelSize: 11
        font.weight: Font.Medium
        color: DloTheme.inkSecondary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }

    // Fonts and format
    Column {
        visible: panel.model.subTab === 2 && panel.model.hasSelection
        width: panel.width
        spacing: 9
        TextArtStrip {
            objectName: "textArtFonts"
            width: panel.width
            spacing: 8
            Repeater {
                model: panel.model.fonts
                delegate: Rectangle {
                    id: fontChip
                    required property int fontChoice
                    required property string label
                    required property font labelFont
                    required property bool on
                    objectName: "textArtFont_" + fontChoice
                    implicitWidth: fontLabel.implicitWidth + 24
                    implicitHeight: 34
                    radius: 10
                    color: fontChip.on ? DloTheme.coralAccent : DloTheme.studioCard
                    border.width: 1
                    border.color: fontChip.on ? "transparent" : DloTheme.studioBorder
                    Text {
                        id: fontLabel
                        anchors.centerIn: parent
                        text: fontChip.label
                        font.family: fontChip.labelFont.family
                        font.pixelSize: 13
                        color: fontChip.on ? "white" : DloTheme.inkPrimary
                    }
                    DloTapArea { anchors.fill: parent; onClicked: panel.model.tapFont(panel.layerId, fontChip.fontChoice) }
                }
            }
        }
        TextArtStrip {
            objectName: "textArtFormat"
            width: panel.width
            spacing: 6
            TextArtToggleButton {
                objectName: "textArtBold"
                symbol: "bold"
                on: panel.v("isBold", false)
                onTapped: panel.model.toggleFormat(panel.layerId, TextArtPanelModel.Bold)
            }
            TextArtToggleButton {
                objectName: "textArtItalic"
                symbol: "italic"
                on: panel.v("isItalic", false)
                onTapped: panel.model.toggleFormat(panel.layerId, TextArtPanelModel.Italic)
            }
            TextArtToggleButton {
                objectName: "textArtUnderline"
                symbol: "underline"
                on: panel.v("isUnderline", false)
                onTapped: panel.model.toggleFormat(panel.layerId, TextArtPanelModel.Underline)
            }
            TextArtToggleButton {
                objectName: "textArtStrike"
                symbol: "strikethrough"
                on: panel.v("isStrikethrough", false)
                onTapped: panel.model.toggleFormat(panel.layerId, TextArtPanelModel.Strikethrough)
            }
            TextArtToggleButton {
                objectName: "textArtUppercase"
                label: "AA"
                on: panel.v("isUppercase", false)
                onTapped: panel.model.toggleFormat(panel.layerId, TextArtPanelModel.Uppercase)
            }
            Item {
                width: 5
                height: 32
                Rectangle { anchors.centerIn: parent; width: 1; height: 22; color: DloTheme.studioBorder }
            }
            Repeater {
                model: ["text.alignleft", "text.aligncenter", "text.alignright"]
                delegate: TextArtToggleButton {
                    required property string modelData
                    required property int index
                    objectName: "textArtAlign_" + index
                    symbol: modelData
                    symbolSize: 12.5
                    on: panel.v("alignment", -1) === index
                    onTapped: panel.model.setAlignment(panel.layerId, index)
                }
            }
        }
        Row {
            objectName: "textArtStrikeRow"
            visible: panel.v("isStrikethrough", false)
            spacing: 8
            height: 30
            RowLabel { text: panel.t("textart.strikeColor") }
            Repeater {
                model: panel.model.strikeChips
                delegate: Item {
                    id: strikeChip
                    required property int index
                    required property string entry
                    required property bool match
                    required property bool on
                    objectName: "textArtStrikeChip_" + index
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: strikeChip.match ? matchChip.width : strikeSwatch.implicitWidth
                    implicitHeight: 30
                    Rectangle {
                        id: matchChip
                        visible: strikeChip.match
                        anchors.verticalCenter: parent.verticalCenter
                        width: aa.implicitWidth + 16
                        height: 24
                        radius: 12
                        color: strikeChip.on ? DloTheme.coralAccent : DloTheme.studioCard
                        border.width: strikeChip.on ? 0 : 1
                        border.color: DloTheme.studioBorder
                        Text {
                            id: aa
                            anchors.centerIn: parent
                            text: "Aa"
                            font.pixelSize: 11
                            font.bold: true
                            color: strikeChip.on ? "white" : DloTheme.inkPrimary
                        }
                    }
                    TextArtSwatch {
                        id: strikeSwatch
                        visible: !strikeChip.match
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 22
                        fill: strikeChip.match ? "transparent" : strikeChip.entry
                        on: strikeChip.on
                        enabled: false
                    }
                    DloTapArea { anchors.fill: parent; onClicked: panel.model.tapStrikeChip(panel.layerId, strikeChip.entry) }
                }
            }
        }
        RotationControls {}
        Slider {
            objectName: "textArtSizeSlider"
            key: "textart.fontSize"
            field: TextArtPanelModel.FontSize
            from: 32; to: 180
            value: panel.v("fontSize", 0)
        }
        Slider {
            objectName: "textArtKerningSlider"
            key: "textart.kerning"
            field: TextArtPanelModel.Kerning
            from: -1; to: 10
            value: panel.v("kerning", 0)
        }
    }

    // Colour and plate
    Column {
        visible: panel.model.subTab === 3 && panel.model.hasSelection
        width: panel.width
        spacing: 9
        TextArtStrip {
            objectName: "textArtTextColors"
            width: panel.width
            spacing: 8
            PickerWell {
                objectName: "textArtTextPicker"
                anchors.verticalCenter: parent.verticalCenter
                color: panel.model.textPickerColor
                onTapped: panel.openPicker(false)
            }
            Repeater {
                model: panel.model.textSwatches
                delegate: TextArtSwatch {
                    required property int index
                    required property var model
                    objectName: "textArtTextSwatch_" + index
                    fill: model.hex
                    ringed: model.ringed
                    on: model.on
                    onTapped: panel.model.tapTextSwatch(panel.layerId, model.hex)
                }
            }
        }
        TextArtStrip {
            objectName: "textArtPlateStyles"
            width: panel.width
            spacing: 6
            Repeater {
                model: panel.model.plateStyles
                delegate: Rectangle {
                    id: plateChip
                    required property int style
                    required property string label
                    required property bool on
                    objectName: "textArtPlate_" + style
                    implicitWidth: plateLabel.implicitWidth + 22
                    implicitHeight: 32
                    radius: 16
                    color: plateChip.on ? DloTheme.coralAccent : DloTheme.studioCard
                    border.width: plateChip.on ? 0 : 1
                    border.color: DloTheme.studioBorder
                    Text {
                        id: plateLabel
                        anchors.centerIn: parent
                        text: plateChip.label
                        font.pixelSize: 12
                        font.weight: plateChip.on ? Font.Bold : Font.Medium
                        color: plateChip.on ? "white" : DloTheme.inkPrimary
                    }
                    DloTapArea { anchors.fill: parent; onClicked: panel.model.tapPlateStyle(panel.layerId, plateChip.style) }
                }
            }
        }
        TextArtStrip {
            objectName: "textArtPlateColors"
            visible: panel.v("hasPlate", false)
            width: panel.width
            spacing: 8
            PickerWell {
                objectName: "textArtPlatePicker"
                side: 26
                anchors.verticalCenter: parent.verticalCenter
                color: panel.model.platePickerColor
                onTapped: panel.openPicker(true)
            }
            Repeater {
                model: panel.model.plateSwatches
                delegate: TextArtSwatch {
                    required property int index
                    required property var model
                    objectName: "textArtPlateSwatch_" + index
                    square: true
                    diameter: 24
                    fill: model.hex
                    on: model.on
                    onTapped: panel.model.tapPlateSwatch(panel.layerId, model.hex)
                }
            }
        }
    }

    // Stroke and glow
    Column {
        visible: panel.model.subTab === 4 && panel.model.hasSelection
        width: panel.width
        spacing: 9
        TextArtStrip {
            objectName: "textArtStrokeColors"
            width: panel.width
            spacing: 8
            RowLabel { text: panel.t("textart.strokeColor") }
            Repeater {
                model: panel.model.strokeSwatches
                delegate: TextArtSwatch {
                    required property int index
                    required property var model
                    objectName: "textArtStrokeSwatch_" + index
                    diameter: 24
                    fill: model.hex
                    on: model.on
                    onTapped: panel.model.tapStrokeSwatch(panel.layerId, model.hex)
                }
            }
        }
        Slider {
            objectName: "textArtOutlineSlider"
            key: "textart.strokeWidth"
            field: TextArtPanelModel.StrokeWidth
            from: 0; to: 10
            unit: "pt"
            value: panel.v("strokeWidth", 0)
        }
        Slider {
            objectName: "textArtShadowSlider"
            key: "textart.shadow"
            field: TextArtPanelModel.Shadow
            from: 0; to: 20
            unit: "pt"
            value: panel.v("shadow", 0)
        }
        Slider {
            objectName: "textArtOpacitySlider"
            key: "slider.opacity"
            field: TextArtPanelModel.Opacity
            from: 15; to: 100
            unit: "%"
            value: panel.v("opacity", 0)
        }
    }
}
