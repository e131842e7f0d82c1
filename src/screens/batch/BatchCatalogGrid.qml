import QtQuick
import Rudiru

// The catalogue as tiles. Beside the preview pane a click on a tile previews it and its round
// mark selects it for export (two targets that light up apart under the pointer); without the
// pane a click on the tile selects and focuses it. The edit button hands a photo to the editor.
Grid {
    id: grid
    required property BatchCatalogStudioModel model
    property int columnCount: 3
    property real tileHeight: 112
    readonly property real tileWidth: Math.max(10, (width - (columnCount - 1) * spacing) / columnCount)
    columns: columnCount
    spacing: 10

    Repeater {
        model: grid.model.tiles
        delegate: Item {
            id: tile
            required property int index
            required property string itemId
            required property bool isVideo
            required property string durationText
            required property bool selected
            required property bool focused
            required property bool editable
            required property string codeText
            required property bool textMark
            required property var image
            objectName: "batchTile_" + index
            width: grid.tileWidth
            height: grid.tileHeight

            Rectangle {
                anchors.fill: parent
                radius: 14
                color: DloTheme.studioCard
            }
            DloClippedFillImage {
                anchors.fill: parent
                image: tile.image
                cornerRadius: 14
            }
            DloTapArea {
                id: tilePress
                objectName: "tilePress"
                anchors.fill: parent
                focusRadius: 17
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: grid.model.clickTile(tile.itemId)
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: "white"
                opacity: tilePress.containsMouse && !markPress.containsMouse ? 0.16 : 0
            }

            Rectangle {
                objectName: "tileEdit"
                visible: tile.editable
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 7
                width: 24; height: 24; radius: 12
                color: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.68)
                BatchSymbol { anchors.centerIn: parent; symbol: "slider.horizontal.3"; size: 13; color: "white" }
                DloTapArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    focusRadius: height / 2 + 3
                    cursorShape: Qt.PointingHandCursor
                    onClicked: grid.model.editTile(tile.itemId)
                }
            }

            Rectangle {
                objectName: "tileMark"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 7
                width: 24; height: 24; radius: 12
                color: tile.selected ? DloTheme.coralAccent
                    : Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.45)
                border.width: 1.5; border.color: "white"
                scale: markPress.containsMouse ? 1.2 : 1
                Behavior on scale { NumberAnimation { duration: 90 } }
                BatchSymbol {
                    anchors.centerIn: parent
                    visible: tile.selected
                    symbol: "checkmark"; size: 14; color: "white"; font.bold: true
                }
                // The selection control, wider than the mark so it is easy to hit.
                DloTapArea {
                    id: markPress
                    objectName: "tileMarkPress"
                    anchors.fill: parent
                    anchors.margins: -8
                    focusRadius: height / 2
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: grid.model.toggleTileSelection(tile.itemId)
                }
            }

            Rectangle {
                objectName: "tileVideoBadge"
                visible: tile.isVideo
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 7
                width: videoRow.implicitWidth + 14
                height: videoRow.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.78)
                Row {
                    id: videoRow
                    anchors.centerIn: parent
                    spacing: 4
                    BatchSymbol { symbol: "play.fill"; size: 11; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        visible: text.length > 0
                        text: tile.durationText
                        font.pixelSize: 10; font.bold: true
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Row {
                visible: tile.codeText.length > 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                spacing: 4
                Rectangle {
                    objectName: "tileCodeBadge"
                    width: Math.min(codeText.implicitWidth + 12, tile.width - 12 - (textMark.visible ? textMark.width + 4 : 0))
                    height: codeText.implicitHeight + 5
                    radius: 6
                    color: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.82)
                    Text {
                        id: codeText
                        anchors.centerIn: parent
                        width: parent.width - 12
                        text: tile.codeText
                        font.pixelSize: 9; font.bold: true
                        color: "white"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Rectangle {
                    id: textMark
                    visible: tile.textMark
                    width: markText.implicitWidth + 10
                    height: markText.implicitHeight + 4
                    radius: height / 2
                    color: DloTheme.coralAccent
                    Text { id: markText; anchors.centerIn: parent; text: "Aa"; font.pixelSize: 8; font.bold: true; color: "white" }
                }
            }

            Rectangle {
                objectName: "tileRing"
                anchors.fill: parent
                radius: 14
                color: "transparent"
                border.width: tile.focused ? 2 : 1
                border.color: tile.focused ? DloTheme.coralAccent : DloTheme.studioBorder
            }
        }
    }
}
