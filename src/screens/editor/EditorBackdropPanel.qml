import QtQuick
import QtQuick.Layouts
import Rudiru

// The backdrop tab's panel: cut-out switch, source cards, studio tiles and the five sliders.
Column {
    id: panel
    required property EditorBackdropPanelModel model
    required property PhotoEditorController controller

    objectName: "backdropPanel"
    spacing: 7

    // Cut-out switch
    Rectangle {
        objectName: "cutoutSwitchCard"
        width: parent.width
        implicitHeight: switchRow.implicitHeight + 14
        radius: 11
        color: DloTheme.studioCard
        border.width: 1
        border.color: panel.controller.compositeEnabled
            ? Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.45)
            : DloTheme.studioBorder
        RowLayout {
            id: switchRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 7
            Text {
                text: DloSymbols.glyph("square.stack.3d.up.fill")
                font.family: DloSymbols.fontFamily
                font.pixelSize: 15
                color: panel.controller.compositeEnabled ? DloTheme.coralAccent : DloTheme.inkSecondary
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("backdrop.enableCutout", panel.model.store.language)
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: DloTheme.inkPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            EditorTintSwitch {
                objectName: "cutoutSwitch"
                checked: panel.controller.compositeEnabled
                onToggled: (on) => panel.controller.compositeEnabled = on
            }
        }
    }

    // Source cards
    RowLayout {
        width: parent.width
        spacing: 8
        Repeater {
            model: panel.model.sourceCards
            delegate: Rectangle {
                id: card
                required property int type
                required property string title
                required property string icon
                readonly property bool selected: panel.model.selectedSource === type
                objectName: "backdropSource_" + type
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 46
                radius: 12
                color: selected ? DloTheme.coralTint : DloTheme.studioCard
                border.width: selected ? 1.8 : 1
                border.color: selected ? DloTheme.coralAccent : DloTheme.studioBorder
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 8
                    spacing: 4
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: DloSymbols.glyph(card.icon)
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 16
                        color: card.selected ? DloTheme.coralAccent : DloTheme.inkPrimary
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: card.title
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: card.selected ? DloTheme.coralAccent : DloTheme.inkPrimary
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: panel.model.tapSource(card.type) }
            }
        }
    }

    // Studio tiles
    ListView {
        objectName: "studioTiles"
        width: parent.width
        height: 48 + 4 + 14 + 4
        orientation: ListView.Horizontal
        spacing: 9
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.model.tiles
        delegate: Item {
            id: tile
            required property string backdropId
            required property string name
            required property string primary
            required property string secondary
            required property bool hasThumbnail
            required property var thumbnail
            readonly property bool selected: panel.model.selectedTile === backdropId
            objectName: "studioTile_" + backdropId
            width: 62
            height: ListView.view.height
            Item {
                id: picture
                y: 2
                anchors.horizontalCenter: parent.horizontalCenter
                width: 58
                height: 48
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    gradient: Gradient {
                        GradientStop { position: 0; color: tile.primary }
                        GradientStop { position: 1; color: tile.secondary }
                    }
                }
                DloClippedFillImage {
                    objectName: "tileThumbnail"
                    anchors.fill: parent
                    cornerRadius: 10
                    visible: tile.hasThumbnail
                    image: tile.thumbnail
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: "transparent"
                    border.width: tile.selected ? 2.2 : 1
                    border.color: tile.selected ? DloTheme.coralAccent : DloTheme.studioBorder
                }
            }
            Text {
                anchors.top: picture.bottom
                anchors.topMargin: 4
                width: 62
                horizontalAlignment: Text.AlignHCenter
                text: tile.name
                font.pixelSize: 10
                font.weight: tile.selected ? Font.Bold : Font.Medium
                color: tile.selected ? DloTheme.coralAccent : DloTheme.inkPrimary
                // Long names shrink before they are cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            DloTapArea { anchors.fill: parent; onClicked: panel.model.tapTile(tile.backdropId) }
        }
    }

    // Sliders
    Repeater {
        model: panel.model.sliders
        delegate: DloPrecisionSliderRow {
            id: slider
            required property string field
            required title
            required from
            required to
            required unit
            objectName: "backdropSlider_" + field
            width: panel.width
            labelWidth: 118
            value: panel.model.values[slider.field] ?? 0
            onValueEdited: (v) => panel.model.setValue(slider.field, v)
        }
    }
}
