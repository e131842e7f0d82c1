import QtQuick
import Rudiru

// A style preset: its sample in the preset's font, colours, plate and tilt over the preview
// fill, and its name below.
Rectangle {
    id: button
    // From TextArtPanelModel.presets.
    required property var preset
    signal tapped()

    implicitWidth: 96
    implicitHeight: content.implicitHeight + 8
    radius: 12
    color: DloTheme.studioCard
    border.width: 1
    border.color: DloTheme.studioBorder

    Column {
        id: content
        x: 4
        y: 4
        spacing: 4
        Rectangle {
            width: 88
            height: 48
            radius: 10
            color: button.preset.previewFill
            clip: true
            Item {
                anchors.centerIn: parent
                width: sample.width + (button.preset.hasPlate ? 14 : 4)
                height: sample.height + (button.preset.hasPlate ? 6 : 2)
                rotation: button.preset.rotation
                Rectangle {
                    anchors.fill: parent
                    visible: button.preset.hasPlate
                    radius: Math.min(button.preset.plateRadius, height / 2)
                    color: button.preset.plateColor
                    opacity: button.preset.plateOpacity
                }
                Text {
                    id: sample
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 88 - 18)
                    text: button.preset.sample
                    font.family: button.preset.font.family
                    font.weight: button.preset.font.weight
                    font.italic: button.preset.font.italic
                    font.pixelSize: 13
                    font.underline: button.preset.underline
                    font.strikeout: button.preset.strike
                    color: button.preset.textColor
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
        Text {
            width: 88
            horizontalAlignment: Text.AlignHCenter
            text: button.preset.title
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: DloTheme.inkPrimary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    DloTapArea { anchors.fill: parent; onClicked: button.tapped() }
}
