import QtQuick
import Rudiru

// The pull-down list of a settings menu, drawn over the sheet at its trailing side just below the
// button that opened it. Entries are {text, checked, symbol, divider}; choosing one reports its
// index and closes the list.
Item {
    id: menu
    property var entries: []
    property real anchorBottom: 0
    property var onChosen: null
    readonly property bool open: visible

    visible: false
    z: 50

    function openBelow(item, list, chosen) {
        entries = list;
        onChosen = chosen;
        anchorBottom = item.mapToItem(menu, 0, item.height).y + 4;
        visible = true;
    }
    function close() { visible = false; }

    DloDismissible {
        shown: menu.visible
        onDismissRequested: menu.close()
    }

    MouseArea {
        anchors.fill: parent
        onClicked: menu.close()
    }

    Rectangle {
        id: panel
        objectName: "settingsMenuPanel"
        anchors.right: parent.right
        anchors.rightMargin: 22
        width: Math.min(300, menu.width - 44)
        readonly property real wanted: list.contentHeight + 12
        readonly property real room: Math.max(160, menu.height - menu.anchorBottom - 16)
        height: Math.min(wanted, Math.max(room, Math.min(wanted, menu.height - 32)))
        y: Math.max(16, Math.min(menu.anchorBottom, menu.height - height - 16))
        radius: 14
        color: "white"
        border.width: 1
        border.color: DloTheme.studioBorder

        MouseArea { anchors.fill: parent }

        ListView {
            id: list
            anchors.fill: parent
            anchors.topMargin: 6
            anchors.bottomMargin: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: menu.entries
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                objectName: "menuEntry_" + index
                width: list.width
                height: modelData.divider ? 9 : 40

                Rectangle {
                    visible: row.modelData.divider === true
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: DloTheme.studioBorder
                }
                Text {
                    visible: !row.modelData.divider
                    anchors.left: parent.left
                    anchors.right: mark.left
                    anchors.leftMargin: 14
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.text || ""
                    color: DloTheme.inkPrimary
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    id: mark
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property string symbolName: row.modelData.symbol
                        ? row.modelData.symbol : (row.modelData.checked ? "checkmark" : "")
                    text: symbolName.length > 0 ? DloSymbols.glyph(symbolName) : ""
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 18
                    color: DloTheme.coralAccent
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !row.modelData.divider
                    onClicked: {
                        const chosen = menu.onChosen;
                        menu.close();
                        if (chosen)
                            chosen(row.index, row.modelData);
                    }
                }
            }
        }
    }
}
