import QtQuick
import QtQuick.Controls.Basic
import Rudiru

// A one-line text field on a rounded card, as the text-art sheets draw their name and price fields.
TextField {
    id: field
    property color fill: DloTheme.studioCard
    property bool outlined: true
    property real cornerRadius: 12
    property bool struck: false

    implicitHeight: 44
    leftPadding: 12
    rightPadding: 12
    color: DloTheme.inkPrimary
    placeholderTextColor: Qt.rgba(DloTheme.inkSecondary.r, DloTheme.inkSecondary.g, DloTheme.inkSecondary.b, 0.7)
    font.pixelSize: 15
    font.weight: Font.DemiBold
    font.strikeout: struck
    horizontalAlignment: Text.AlignLeft
    selectByMouse: true
    background: Rectangle {
        radius: field.cornerRadius
        color: field.fill
        border.color: DloTheme.studioBorder
        border.width: field.outlined ? 1 : 0
    }
}
