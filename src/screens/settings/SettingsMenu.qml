import QtQuick
import Rudiru

// The pull-down list of a settings menu, drawn over the sheet at its trailing side just below the
// button that opened it. Its rows come from the view model's menu, {text, symbol, checked, divider,
// value}; choosing one reports its index and value and closes the list.
Item {
    id: menu
    property DloListModel entries: null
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
                required property int index
                required property string text
                required property string symbol
                required property bool checked
                required property bool divider
                required property var value
                objectName: "menuEntry_" + index
                width: list.width
                height: divider ? 9 : 40

                Rectangle {
                    visible: row.divider
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: DloTheme.studioBorder
                }
                Text {
                    visible: !row.divider
                    anchors.left: parent.left
                    anchors.right: mark.left
                    anchors.leftMargin: 14
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.text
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
                    readonly property string symbolName: row.symbol
                        ? row.symbol : (row.checked ? "checkmark" : "")
                    text: symbolName.length > 0 ? DloSymbols.glyph(symbolName) : ""
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 18
                    color: DloTheme.coralAccent
                }
                DloTapArea {
                    anchors.fill: parent
                    enabled: !row.divider
                    onClicked: {
                        const chosen = menu.onChosen;
                        menu.close();
                        if (chosen)
                            chosen(row.index, row.value);
                    }
                }
            }
        }
    }
}
