import QtQuick
import QtQuick.Layouts
import Rudiru

// One template of the library: icon, name, default tag and item count; the items as chips; and
// the card's actions. Built-in cards never show rename or delete.
Rectangle {
    id: card
    required property string templateId
    required property string name
    required property string symbol
    required property bool isDefault
    required property string itemCountText
    required property bool editable
    // {text, bold, struck} per item
    required property var chips
    required property TemplateLibraryModel library
    required property int language

    objectName: "templateCard"
    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: DloTheme.studioCard
    border.color: isDefault ? Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.6)
                            : DloTheme.studioBorder
    border.width: isDefault ? 1.4 : 1

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 9
                color: card.isDefault ? DloTheme.coralAccent : DloTheme.coralTint
                Text {
                    anchors.centerIn: parent
                    text: DloSymbols.glyph(card.symbol)
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 18
                    color: card.isDefault ? "white" : DloTheme.coralAccent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Item {
                    Layout.fillWidth: true
                    implicitHeight: nameText.implicitHeight
                    Text {
                        id: nameText
                        objectName: "templateCardName"
                        anchors.left: parent.left
                        // As wide as the name, elided when the tag would not fit beside it.
                        width: Math.min(implicitWidth, parent.width - (defaultTag.visible ? defaultTag.width + 6 : 0))
                        text: card.name
                        color: DloTheme.inkPrimary
                        font.pixelSize: 14
                        font.bold: true
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    Rectangle {
                        id: defaultTag
                        visible: card.isDefault
                        anchors.left: nameText.right
                        anchors.leftMargin: 6
                        anchors.verticalCenter: nameText.verticalCenter
                        width: tagText.implicitWidth + 12
                        height: tagText.implicitHeight + 4
                        radius: height / 2
                        color: DloTheme.emeraldTint
                        Text {
                            id: tagText
                            anchors.centerIn: parent
                            text: L10n.t("tpl.defaultTag", card.language)
                            color: DloTheme.emeraldLock
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: card.itemCountText
                    color: DloTheme.inkSecondary
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    horizontalAlignment: Text.AlignLeft
                }
            }
            Rectangle {
                objectName: "templateApplyButton"
                visible: card.library.offersApply
                implicitWidth: applyText.implicitWidth + 24
                implicitHeight: 32
                radius: 16
                color: DloTheme.coralAccent
                Text {
                    id: applyText
                    anchors.centerIn: parent
                    text: L10n.t("common.done", card.language)
                    color: "white"
                    font.pixelSize: 13
                    font.bold: true
                }
                DloTapArea { anchors.fill: parent; onClicked: card.library.apply(card.templateId) }
            }
        }

        Flickable {
            id: preview
            Layout.fillWidth: true
            implicitHeight: chips.implicitHeight
            contentWidth: chips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // Right to left, the first chip sits at the right end.
            onContentWidthChanged: if (preview.LayoutMirroring.enabled) contentX = Math.max(0, contentWidth - width)
            onWidthChanged: if (preview.LayoutMirroring.enabled) contentX = Math.max(0, contentWidth - width)
            Row {
                id: chips
                spacing: 6
                Repeater {
                    model: card.chips
                    delegate: Rectangle {
                        required property var modelData
                        width: chipText.implicitWidth + 16
                        height: chipText.implicitHeight + 8
                        radius: 7
                        color: DloTheme.studioBg
                        border.color: DloTheme.studioBorder
                        border.width: 1
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: parent.modelData.text
                            color: DloTheme.inkPrimary
                            font.pixelSize: 11
                            font.weight: parent.modelData.bold ? Font.Bold : Font.Medium
                            font.strikeout: parent.modelData.struck
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 2
            spacing: 10
            Item {
                id: setDefault
                objectName: "templateSetDefault"
                implicitWidth: defaultRow.implicitWidth
                implicitHeight: defaultRow.implicitHeight
                readonly property color tint: card.isDefault ? DloTheme.emeraldLock : DloTheme.inkSecondary
                Row {
                    id: defaultRow
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: DloSymbols.glyph(card.isDefault ? "checkmark.circle.fill" : "circle")
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 14
                        color: setDefault.tint
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.t("tpl.setDefault", card.language)
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: setDefault.tint
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: card.library.setDefault(card.templateId) }
            }
            Item { Layout.fillWidth: true }
            TemplateLibraryCardAction {
                objectName: "templateDuplicate"
                symbol: "plus.square.on.square"
                onTapped: card.library.duplicate(card.templateId)
            }
            TemplateLibraryCardAction {
                objectName: "templateRename"
                visible: card.editable
                symbol: "pencil"
                onTapped: card.library.beginRename(card.templateId)
            }
            TemplateLibraryCardAction {
                objectName: "templateDelete"
                visible: card.editable
                symbol: "trash"
                color: DloTheme.systemRed
                onTapped: card.library.beginDelete(card.templateId)
            }
        }
    }
}
