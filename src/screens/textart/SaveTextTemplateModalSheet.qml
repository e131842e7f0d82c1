import QtQuick
import QtQuick.Layouts
import Rudiru

// Saves some or all of the photo's layers as a user template: a name, the layers as rows (all
// ticked on opening), select all, and the save button with its count.
TextArtSheetFrame {
    id: sheet
    required property AppStateStore store
    // The canvas whose layers are offered; a C++ presenter may fill `model` itself instead.
    property TextArtCanvasController canvas
    readonly property SaveTextTemplateSheetModel model: saveModel
    signal dismissRequested()

    objectName: "saveTemplateSheet"
    title: L10n.t("tpl.saveModalTitle", store.language)
    cancelText: L10n.t("common.cancel", store.language)
    onCancelTapped: sheet.dismissRequested()

    SaveTextTemplateSheetModel {
        id: saveModel
        store: sheet.store
        onDismissRequested: sheet.dismissRequested()
    }
    Component.onCompleted: if (sheet.canvas) saveModel.setLayersFrom(sheet.canvas)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: L10n.t("tpl.nameLabel", sheet.store.language)
                color: DloTheme.inkSecondary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignLeft
            }
            TextArtField {
                objectName: "saveTemplateName"
                Layout.fillWidth: true
                placeholderText: L10n.t("tpl.namePlaceholder", sheet.store.language)
                text: saveModel.templateName
                onTextChanged: saveModel.templateName = text
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: L10n.t("tpl.selectItems", sheet.store.language)
                color: DloTheme.inkPrimary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                objectName: "saveTemplateSelectAll"
                text: L10n.t("tpl.selectAll", sheet.store.language)
                color: DloTheme.coralAccent
                font.pixelSize: 12
                font.bold: true
                DloTapArea { anchors.fill: parent; onClicked: saveModel.selectAll() }
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: rows
                width: parent.width
                spacing: 8
                Repeater {
                    model: saveModel.rows
                    delegate: Rectangle {
                        id: row
                        required property string layerId
                        required property string title
                        required property string subtitle
                        required property string symbol
                        required property bool grouped
                        required property bool selected
                        objectName: "saveTemplateRow"
                        width: rows.width
                        height: rowContent.implicitHeight + 20
                        radius: 12
                        color: DloTheme.studioCard
                        border.color: row.selected
                            ? Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.6)
                            : DloTheme.studioBorder
                        border.width: row.selected ? 1.4 : 1
                        DloTapArea { anchors.fill: parent; onClicked: saveModel.toggle(row.layerId) }

                        RowLayout {
                            id: rowContent
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 10
                            Text {
                                text: DloSymbols.glyph(row.selected ? "checkmark.circle.fill" : "circle")
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 21
                                color: row.selected ? DloTheme.coralAccent : DloTheme.inkSecondary
                            }
                            Rectangle {
                                implicitWidth: 24
                                implicitHeight: 24
                                radius: 6
                                color: DloTheme.studioBg
                                Text {
                                    anchors.centerIn: parent
                                    text: DloSymbols.glyph(row.symbol)
                                    font.family: DloSymbols.fontFamily
                                    font.pixelSize: 15
                                    color: DloTheme.inkSecondary
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: row.title
                                    color: DloTheme.inkPrimary
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.subtitle
                                    color: DloTheme.inkSecondary
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                            Text {
                                visible: row.grouped
                                text: DloSymbols.glyph("rectangle.3.group.fill")
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 14
                                color: DloTheme.emeraldLock
                            }
                        }
                    }
                }
            }
        }

        TextArtPrimaryButton {
            objectName: "saveTemplateButton"
            Layout.fillWidth: true
            text: saveModel.saveLabel
            symbol: "square.and.arrow.down.fill"
            fontSize: 14.5
            active: saveModel.selectedCount > 0
            onTapped: saveModel.save()
        }
    }
}
