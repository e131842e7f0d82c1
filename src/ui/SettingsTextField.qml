import QtQuick
import Rudiru

// A one-line field on the light card look; every edit is reported at once.
Rectangle {
    id: field
    property string text
    property string placeholder
    property alias maximumLength: input.maximumLength
    signal edited(string text)

    implicitHeight: 40
    radius: 10
    color: DloTheme.studioBg
    border.width: 1
    border.color: DloTheme.studioBorder

    TextInput {
        id: input
        objectName: "input"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        verticalAlignment: TextInput.AlignVCenter
        horizontalAlignment: TextInput.AlignLeft
        text: field.text
        color: DloTheme.inkPrimary
        font.pixelSize: 14
        font.weight: Font.DemiBold
        clip: true
        selectByMouse: true
        onTextEdited: field.edited(text)
    }
    Text {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        visible: input.text.length === 0
        text: field.placeholder
        color: DloTheme.inkSecondary
        opacity: 0.6
        font: input.font
        elide: Text.ElideRight
    }
}
