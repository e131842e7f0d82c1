import QtQuick
import Rudiru

// A template card of the combos row: icon and name, item count, and the first two items.
Rectangle {
    id: card
    // From TextArtPanelModel.combos.
    required property var combo
    signal tapped()

    implicitWidth: 148
    implicitHeight: 74
    radius: 12
    color: DloTheme.studioCard
    border.width: 1
    border.color: DloTheme.studioBorder

    Column {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 4
        Row {
            width: parent.width
            spacing: 4
            Text {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                text: DloSymbols.glyph(card.combo.symbol)
                font.family: DloSymbols.fontFamily
                font.pixelSize: 13
                color: card.combo.builtIn ? DloTheme.coralAccent : DloTheme.emeraldLock
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - icon.width - 4
                text: card.combo.name
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.bold: true
                color: DloTheme.inkPrimary
                maximumLineCount: 1
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }
        Text {
            width: parent.width
            text: card.combo.itemsText
            font.pixelSize: 10
            font.weight: Font.Medium
            color: DloTheme.inkSecondary
            horizontalAlignment: Text.AlignLeft
        }
        Row {
            width: parent.width
            spacing: 3
            clip: true
            Repeater {
                model: card.combo.previews
                delegate: Rectangle {
                    required property string modelData
                    width: Math.min(previewText.implicitWidth + 10, (card.width - 20 - 3) / 2)
                    height: previewText.implicitHeight + 4
                    radius: 4
                    color: DloTheme.studioBg
                    Text {
                        id: previewText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width - 10)
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: DloTheme.inkPrimary
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
    DloTapArea { anchors.fill: parent; onClicked: card.tapped() }
}
