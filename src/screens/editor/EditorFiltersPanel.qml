import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Rudiru

// The filters tab's panel: categories, the category's presets, strength and one hue band.
Column {
    id: panel
    required property EditorFiltersPanelModel model

    objectName: "filtersPanel"
    spacing: 10

    ListView {
        objectName: "filterCategories"
        width: parent.width
        height: 30
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.model.categories
        delegate: EditorCapsuleChip {
            id: category
            required property int index
            required property string title
            objectName: "filterCategory_" + index
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: category.title
            selected: panel.model.selectedCategory === index
            strong: false
            padX: 11
            padY: 6
            selectedWeight: Font.DemiBold
            onTapped: panel.model.tapCategory(index)
        }
    }

    ListView {
        objectName: "filterPresets"
        width: parent.width
        height: 34
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.model.presets
        delegate: EditorCapsuleChip {
            id: preset
            required property string presetId
            required property string name
            objectName: "filterPreset_" + presetId
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: preset.name
            selected: panel.model.selectedPreset === preset.presetId
            onTapped: panel.model.tapPreset(preset.presetId)
        }
    }

    DloPrecisionSliderRow {
        objectName: "filterStrength"
        width: parent.width
        title: panel.model.strengthTitle
        from: 0
        to: 100
        unit: "%"
        labelWidth: 118
        value: panel.model.strength
        onValueEdited: (v) => panel.model.setStrength(v)
    }

    Rectangle {
        objectName: "hueBandCard"
        width: parent.width
        implicitHeight: bandColumn.implicitHeight + 20
        radius: 12
        color: DloTheme.studioCard
        border.width: 1
        border.color: DloTheme.studioBorder
        Column {
            id: bandColumn
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 8
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Repeater {
                    model: panel.model.bands
                    delegate: Item {
                        id: band
                        required property int index
                        required property color color
                        objectName: "hueBand_" + index
                        width: 28
                        height: 28
                        Rectangle {
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            radius: 11
                            color: band.color
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: "transparent"
                            border.width: 2
                            border.color: panel.model.selectedBand === band.index ? DloTheme.inkPrimary : "transparent"
                        }
                        DloTapArea { anchors.fill: parent; onClicked: panel.model.tapBand(band.index) }
                    }
                }
            }
            RowLayout {
                width: parent.width
                spacing: 10
                Text {
                    text: DloSymbols.glyph("drop.halffull")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 16
                    color: panel.model.bandColor
                }
                Slider {
                    id: saturation
                    objectName: "bandSaturation"
                    Layout.fillWidth: true
                    from: -50
                    to: 50
                    stepSize: 0
                    value: panel.model.saturation
                    onMoved: panel.model.setSaturation(value)
                    background: Rectangle {
                        x: saturation.leftPadding
                        y: saturation.topPadding + saturation.availableHeight / 2 - height / 2
                        width: saturation.availableWidth
                        height: 4
                        radius: 2
                        color: DloTheme.studioBorder
                        Rectangle {
                            x: saturation.mirrored ? parent.width - width : 0
                            width: (saturation.mirrored ? 1 - saturation.visualPosition : saturation.visualPosition) * parent.width
                            height: parent.height
                            radius: 2
                            color: panel.model.bandColor
                        }
                    }
                    handle: Rectangle {
                        x: saturation.leftPadding + saturation.visualPosition * (saturation.availableWidth - width)
                        y: saturation.topPadding + saturation.availableHeight / 2 - height / 2
                        width: 22
                        height: 22
                        radius: 11
                        color: "white"
                        border.width: 1
                        border.color: DloTheme.studioBorder
                    }
                }
                Text {
                    objectName: "bandSaturationText"
                    Layout.preferredWidth: 36
                    horizontalAlignment: Text.AlignRight
                    text: panel.model.saturationText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: DloTheme.inkPrimary
                }
            }
        }
    }
}
