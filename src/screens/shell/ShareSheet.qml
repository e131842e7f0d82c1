import QtQuick
import QtQuick.Dialogs
import Rudiru

// The share sheet: what is shared, then "Save a copy…", "Copy" and "Open with…". The items are
// the share service's own copy, fixed when the share began.
Item {
    id: host
    property QtObject share: null
    property int language

    readonly property bool shown: share !== null && share.active
    readonly property bool hasImage: shown && sheetModel.hasImage

    visible: shown
    z: 101

    DloDismissible {
        shown: host.shown
        onDismissRequested: host.share.close()
    }

    ShareSheetModel {
        id: sheetModel
        share: host.share
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.32
        MouseArea {
            anchors.fill: parent
            onClicked: host.share.close()
        }
    }

    Rectangle {
        id: panel
        objectName: "shareSheetPanel"
        width: Math.min(parent.width, 560)
        height: content.implicitHeight + 36 + radius
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - height + radius
        radius: 24
        color: DloTheme.studioBg

        MouseArea { anchors.fill: parent }

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 10

            Item {
                width: parent.width
                height: 36
                Text {
                    anchors.left: parent.left
                    anchors.right: done.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.t("share.title", host.language)
                    color: DloTheme.inkPrimary
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    id: done
                    objectName: "shareDone"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.t("common.done", host.language)
                    color: DloTheme.coralAccent
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    DloTapArea { anchors.fill: parent; onClicked: host.share.close() }
                }
            }

            // What is shared, in the order given.
            Rectangle {
                width: parent.width
                height: itemsColumn.implicitHeight + 20
                radius: 14
                color: DloTheme.studioCard
                border.width: 1
                border.color: DloTheme.studioBorder
                Column {
                    id: itemsColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    spacing: 8
                    Repeater {
                        model: sheetModel.items
                        delegate: Row {
                            id: itemRow
                            required property bool isImage
                            required property string text
                            width: itemsColumn.width
                            spacing: 10
                            DloClippedFillImage {
                                visible: itemRow.isImage
                                width: visible ? 64 : 0
                                height: visible ? 64 : 0
                                cornerRadius: 8
                                image: host.share.previewImage
                            }
                            Text {
                                width: itemRow.width - (itemRow.isImage ? 74 : 0)
                                anchors.verticalCenter: parent.verticalCenter
                                text: itemRow.isImage ? L10n.t("share.picture", host.language)
                                                      : itemRow.text
                                color: itemRow.isImage ? DloTheme.inkSecondary : DloTheme.inkPrimary
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                wrapMode: Text.WrapAnywhere
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                            }
                        }
                    }
                }
            }

            Repeater {
                model: [
                    {name: "shareSave", key: "share.saveCopy", symbol: "square.and.arrow.down"},
                    {name: "shareCopy", key: "share.copy", symbol: "doc.on.doc"},
                    {name: "shareOpenWith", key: "share.openWith", symbol: "arrow.up.forward.app"}
                ]
                delegate: Rectangle {
                    id: action
                    required property var modelData
                    objectName: modelData.name
                    width: content.width
                    height: 46
                    radius: 12
                    color: DloTheme.studioCard
                    border.width: 1
                    border.color: DloTheme.studioBorder
                    opacity: host.shown && host.share.busy ? 0.5 : 1
                    Row {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Text {
                            text: DloSymbols.glyph(action.modelData.symbol)
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 20
                            color: DloTheme.coralAccent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            width: parent.width - 32
                            text: L10n.t(action.modelData.key, host.language)
                            color: DloTheme.inkPrimary
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    DloTapArea {
                        anchors.fill: parent
                        onClicked: {
                            if (host.share.busy)
                                return;
                            if (action.modelData.name === "shareSave")
                                host.openSaveDialog();
                            else if (action.modelData.name === "shareCopy")
                                host.share.copy();
                            else
                                host.share.openWith();
                        }
                    }
                }
            }

            Text {
                objectName: "shareStatus"
                width: parent.width
                visible: host.shown && host.share.statusKey.length > 0
                text: visible ? L10n.t(host.share.statusKey, host.language) : ""
                color: host.shown && host.share.statusKey.endsWith("Failed") ? DloTheme.coralAccent
                                                                             : DloTheme.emeraldLock
                font.pixelSize: 13
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    // A dialog that cannot be shown is said instead (opening it would crash).
    function openSaveDialog() {
        if (!DloFileDialogs.available(host)) {
            host.share.fileDialogFailed()
            return
        }
        saveDialog.open()
        if (saveDialog.visible)
            DloFileDialogs.spreadRows(host)
        else
            host.share.fileDialogFailed()
    }

    FileDialog {
        id: saveDialog
        objectName: "shareSaveDialog"
        title: L10n.t("share.saveCopy", host.language)
        fileMode: FileDialog.SaveFile
        nameFilters: host.hasImage ? ["PNG (*.png)", "JPEG (*.jpg *.jpeg)"] : ["*.txt"]
        selectedFile: host.shown ? host.share.suggestedFileName() : ""
        onAccepted: host.share.saveCopy(selectedFile)
    }
}
