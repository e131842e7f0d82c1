import QtQuick
import QtQuick.Dialogs
import Rudiru

// The photo picker's sheet: the photo library newest first, a "Choose from folder…" entry, the
// selection counter and the reasons files were refused. Everything it decides is the picker's.
Item {
    id: host
    property QtObject picker: null
    property int language

    readonly property bool shown: picker !== null && picker.active
    readonly property bool multiple: shown && picker.maximumCount > 1
    readonly property int columns: Math.max(3, Math.floor((panel.width - 32) / 130))
    readonly property real cellSize: Math.floor((panel.width - 32) / columns)
    readonly property real tileSize: cellSize - 4

    visible: shown
    z: 100

    DloDismissible {
        shown: host.shown
        onDismissRequested: host.picker.cancel()
    }

    PhotoPickerSheetModel {
        id: sheetModel
        picker: host.picker
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.32
        MouseArea {
            anchors.fill: parent
            onClicked: host.picker.cancel()
        }
    }

    Rectangle {
        id: panel
        objectName: "photoPickerPanel"
        width: Math.min(parent.width, 720)
        height: parent.height * 0.86 + radius
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - height + radius
        radius: 24
        color: DloTheme.studioBg

        // Holds taps on the panel away from the scrim.
        MouseArea { anchors.fill: parent }

        Item {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 8
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            height: 48

            Text {
                objectName: "pickerCancel"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width * 0.28)
                text: L10n.t("common.cancel", host.language)
                color: DloTheme.coralAccent
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                DloTapArea { anchors.fill: parent; onClicked: host.picker.cancel() }
            }
            Text {
                anchors.centerIn: parent
                width: parent.width * 0.42
                horizontalAlignment: Text.AlignHCenter
                text: L10n.t("picker.title", host.language)
                color: DloTheme.inkPrimary
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "pickerAdd"
                visible: host.multiple
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 34
                width: Math.min(addLabel.implicitWidth + 28, parent.width * 0.3)
                radius: 17
                readonly property bool enabledNow: host.shown && host.picker.selectionCount > 0 && !host.picker.checking
                color: enabledNow ? DloTheme.coralAccent : DloTheme.studioBorder
                Text {
                    id: addLabel
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 16)
                    text: L10n.t("picker.add", host.language)
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                DloTapArea { anchors.fill: parent; onClicked: if (parent.enabledNow) host.picker.confirm() }
            }
        }

        Column {
            id: info
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8

            Text {
                objectName: "pickerCounter"
                visible: host.multiple
                width: parent.width
                text: host.shown ? L10n.tf("picker.counter", host.language,
                                           [host.picker.selectionCount, host.picker.maximumCount]) : ""
                color: DloTheme.inkSecondary
                font.pixelSize: 13
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignLeft
            }

            Rectangle {
                objectName: "pickerChooseFromFolder"
                width: parent.width
                height: 44
                radius: 12
                color: DloTheme.studioCard
                border.width: 1
                border.color: DloTheme.studioBorder
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        text: DloSymbols.glyph("folder")
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 20
                        color: DloTheme.coralAccent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: L10n.t("picker.chooseFromFolder", host.language)
                        color: DloTheme.inkPrimary
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: host.openFolderDialog() }
            }

            Repeater {
                model: sheetModel.refusals
                delegate: Text {
                    id: refusal
                    required property string key
                    required property string name
                    width: info.width
                    text: refusal.key === "picker.refusedLimit"
                          ? L10n.tn(refusal.key, host.language, [Number(refusal.name)])
                          : L10n.tf(refusal.key, host.language, [refusal.name])
                    color: DloTheme.coralAccent
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
            }
            Item { width: 1; height: 2 }
        }

        GridView {
            id: grid
            objectName: "pickerGrid"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: info.bottom
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: panel.radius
            clip: true
            cellWidth: host.cellSize
            cellHeight: host.cellSize
            model: sheetModel.tiles
            boundsBehavior: Flickable.StopAtBounds

            delegate: Item {
                id: tile
                required property int index
                required property string assetId
                required property bool isVideo
                required property string durationText
                readonly property int order: host.shown ? host.picker.selectedIds.indexOf(assetId) : -1
                objectName: "pickerTile_" + index
                width: host.tileSize
                height: host.tileSize

                Rectangle {
                    anchors.fill: parent
                    color: DloTheme.studioCard
                }
                Image {
                    anchors.fill: parent
                    asynchronous: true
                    cache: false
                    fillMode: Image.PreserveAspectCrop
                    sourceSize.width: host.tileSize
                    sourceSize.height: host.tileSize
                    source: "image://pickerthumb/" + encodeURIComponent(tile.assetId)
                }
                Rectangle {
                    visible: tile.isVideo
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 5
                    width: durationLabel.implicitWidth + 10
                    height: 20
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.55)
                    Text {
                        id: durationLabel
                        anchors.centerIn: parent
                        text: tile.durationText
                        color: "white"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.width: tile.order >= 0 ? 3 : 0
                    border.color: DloTheme.coralAccent
                }
                Rectangle {
                    visible: tile.order >= 0 && host.multiple
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 6
                    width: 24
                    height: 24
                    radius: 12
                    color: DloTheme.coralAccent
                    border.width: 2
                    border.color: "white"
                    Text {
                        anchors.centerIn: parent
                        text: tile.order + 1
                        color: "white"
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: host.picker.toggleLibraryItem(tile.assetId) }
            }

            Text {
                objectName: "pickerEmpty"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: host.shown && !host.picker.libraryLoading && grid.count === 0
                text: L10n.t("picker.emptyLibrary", host.language)
                color: DloTheme.inkSecondary
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    // A dialog that cannot be shown is said instead (opening it would crash).
    function openFolderDialog() {
        if (!DloFileDialogs.available(host)) {
            host.picker.fileDialogFailed()
            return
        }
        folderDialog.open()
        if (folderDialog.visible)
            DloFileDialogs.spreadRows(host)
        else
            host.picker.fileDialogFailed()
    }

    FileDialog {
        id: folderDialog
        objectName: "pickerFolderDialog"
        title: L10n.t("picker.chooseFromFolder", host.language)
        fileMode: host.multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
        nameFilters: host.shown && host.picker.videosAllowed
            ? [L10n.t("picker.filterMedia", host.language) + " ("
               + host.picker.imagePatterns().concat(host.picker.videoPatterns()).join(" ") + ")"]
            : [L10n.t("picker.filterImages", host.language) + " ("
               + (host.picker ? host.picker.imagePatterns().join(" ") : "") + ")"]
        onAccepted: host.picker.addFiles(fileMode === FileDialog.OpenFiles ? selectedFiles : [selectedFile])
    }
}
