import QtQuick
import Rudiru

// One of a row of equal buttons (resolution, logo mode, badge look): coral when selected.
Rectangle {
    id: button
    property string text
    property bool selected
    property real fontSize: 13
    signal clicked()

    implicitHeight: 36
    radius: 10
    color: selected ? DloTheme.coralAccent : DloTheme.studioBg
    border.width: selected ? 0 : 1
    border.color: DloTheme.studioBorder

    Text {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        text: button.text
        color: button.selected ? "white" : DloTheme.inkPrimary
        font.pixelSize: button.fontSize
        font.weight: button.selected ? Font.Bold : Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.floor(button.fontSize * 0.8)
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    DloTapArea { anchors.fill: parent; onClicked: button.clicked() }
}
