import QtQuick
import QtQuick.Layouts
import Rudiru

// The found records as tiles with the selected record's card under them, or the empty-state card.
ColumnLayout {
    id: section
    required property BatchArchiveModel archive
    required property AppStateStore store
    property int columnCount: 3
    property real tileHeight: 112
    spacing: 12

    Rectangle {
        objectName: "archiveEmptyCard"
        visible: section.archive.recordsEmpty
        Layout.fillWidth: true
        implicitHeight: emptyColumn.implicitHeight + 52
        radius: 16
        color: DloTheme.studioCard
        border.width: 1; border.color: DloTheme.studioBorder
        ColumnLayout {
            id: emptyColumn
            anchors.left: parent.left; anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            BatchSymbol {
                Layout.alignment: Qt.AlignHCenter
                symbol: "magnifyingglass.circle"; size: 34; color: DloTheme.coralAccent
            }
            Text {
                objectName: "archiveEmptyTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 10; Layout.rightMargin: 10
                text: section.archive.emptyTitle
                font.pixelSize: 15; font.bold: true
                color: DloTheme.inkPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "archiveEmptySubtitle"
                Layout.fillWidth: true
                Layout.leftMargin: 10; Layout.rightMargin: 10
                text: section.archive.emptySubtitle
                font.pixelSize: 13
                color: DloTheme.inkSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    Grid {
        id: grid
        visible: !section.archive.recordsEmpty
        Layout.fillWidth: true
        columns: section.columnCount
        spacing: 10
        readonly property real tileWidth: Math.max(10, (width - (columns - 1) * spacing) / columns)
        Repeater {
            model: section.archive.records
            delegate: Item {
                id: tile
                required property int index
                required property string recordId
                required property string codeText
                required property bool textMark
                required property var image
                required property bool hasImage
                required property bool placeholder
                required property bool selected
                objectName: "archiveTile_" + index
                width: grid.tileWidth
                height: section.tileHeight

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: DloTheme.studioCard
                }
                DloClippedFillImage {
                    anchors.fill: parent
                    visible: tile.hasImage
                    image: tile.image
                    cornerRadius: 14
                }
                BatchSymbol {
                    objectName: "archivePlaceholder"
                    anchors.centerIn: parent
                    visible: tile.placeholder
                    symbol: "photo"; size: 26; color: DloTheme.inkSecondary
                }
                Rectangle {
                    objectName: "archiveTextMark"
                    visible: tile.textMark
                    anchors.left: parent.left; anchors.top: parent.top
                    anchors.margins: 6
                    width: markText.implicitWidth + 12
                    height: markText.implicitHeight + 4
                    radius: height / 2
                    color: DloTheme.coralAccent
                    Text { id: markText; anchors.centerIn: parent; text: "Aa"; font.pixelSize: 10; font.bold: true; color: "white" }
                }
                Rectangle {
                    objectName: "archiveCodeChip"
                    visible: tile.codeText.length > 0
                    anchors.left: parent.left; anchors.bottom: parent.bottom
                    anchors.margins: 6
                    width: Math.min(codeText.implicitWidth + 12, tile.width - 14)
                    height: codeText.implicitHeight + 6
                    radius: 6
                    color: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.84)
                    Text {
                        id: codeText
                        anchors.centerIn: parent
                        width: parent.width - 12
                        text: tile.codeText
                        font.pixelSize: 10; font.bold: true
                        color: "white"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
                Rectangle {
                    objectName: "archiveRing"
                    anchors.fill: parent
                    radius: 14
                    color: "transparent"
                    border.width: tile.selected ? 2.2 : 1
                    border.color: tile.selected ? DloTheme.coralAccent : DloTheme.studioBorder
                }
                DloTapArea { anchors.fill: parent; onClicked: section.archive.selectRecord(tile.recordId) }
            }
        }
    }

    BatchRecordCard {
        objectName: "archiveRecordCard"
        visible: !section.archive.recordsEmpty
        Layout.fillWidth: true
        archive: section.archive
        store: section.store
    }
}
