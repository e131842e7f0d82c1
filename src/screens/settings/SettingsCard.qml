import QtQuick
import Rudiru

// The chrome of every settings card: symbol and title, then the rows 12 points apart, on a
// rounded card with a hairline outline.
Rectangle {
    id: card
    property string title
    property string symbol
    default property alias rows: rowsColumn.data

    implicitHeight: body.implicitHeight + 28
    radius: 16
    color: DloTheme.studioCard
    border.width: 1
    border.color: DloTheme.studioBorder

    Column {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 12

        Row {
            spacing: 7
            width: parent.width
            Text {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                text: DloSymbols.glyph(card.symbol)
                font.family: DloSymbols.fontFamily
                font.pixelSize: 17
                color: DloTheme.coralAccent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - icon.width - 7
                text: card.title
                color: DloTheme.inkPrimary
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
        }

        Column {
            id: rowsColumn
            width: parent.width
            spacing: 12
        }
    }
}
