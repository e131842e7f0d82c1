import QtQuick
import QtQuick.Layouts
import Rudiru

// The Auto Crisp and clean tabs' panel: three quick chips and the Auto Crisp sliders.
Column {
    id: panel
    required property EditorCleanPanelModel model

    objectName: "cleanPanel"
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8
        Repeater {
            model: panel.model.chips
            delegate: Rectangle {
                id: chip
                required property string name
                required property string title
                required property string icon
                readonly property bool active: panel.model.activeChips[name] === true
                objectName: name + "Chip"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 38
                radius: 12
                color: active ? DloTheme.coralTint : DloTheme.studioCard
                border.width: active ? 1.5 : 1
                border.color: active ? DloTheme.coralAccent : DloTheme.studioBorder
                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 12)
                    spacing: 5
                    Text {
                        id: chipIcon
                        anchors.verticalCenter: parent.verticalCenter
                        text: DloSymbols.glyph(chip.icon)
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 14
                        color: chip.active ? DloTheme.coralAccent : DloTheme.inkPrimary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, chip.width - 12 - chipIcon.width - 5)
                        text: chip.title
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.floor(12 * 0.8)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: chip.active ? DloTheme.coralAccent : DloTheme.inkPrimary
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: panel.model.tapChip(chip.name) }
            }
        }
    }

    Repeater {
        model: panel.model.sliders
        delegate: DloPrecisionSliderRow {
            id: slider
            required property string field
            required title
            objectName: "cleanSlider_" + field
            visible: field !== "backdropBright" || panel.model.showsBackdropBright
            width: panel.width
            from: 0
            to: 100
            unit: "%"
            labelWidth: 118
            value: panel.model.values[slider.field] ?? 0
            onValueEdited: (v) => panel.model.setValue(slider.field, v)
        }
    }
}
