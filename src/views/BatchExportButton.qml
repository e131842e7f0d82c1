import QtQuick
import QtQuick.Controls.Basic
import Rudiru

// The export button: the selection count, or while an export runs its progress over the live
// selection count.
Rectangle {
    id: button
    required property AppStateStore store
    required property BatchCatalogStudioModel model
    readonly property int language: store.language
    readonly property bool exporting: model.isExporting
    readonly property bool enabled: !exporting && store.selectedCatalogCount > 0
    objectName: "batchExportButton"
    implicitHeight: 50
    radius: 15
    color: store.selectedCatalogCount > 0 ? DloTheme.coralAccent
        : Qt.rgba(DloTheme.inkSecondary.r, DloTheme.inkSecondary.g, DloTheme.inkSecondary.b, 0.4)
    Row {
        anchors.centerIn: parent
        spacing: 8
        BusyIndicator {
            visible: button.exporting
            running: button.exporting
            width: 24; height: 24
            scale: 0.85
            palette.dark: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        BatchSymbol {
            visible: !button.exporting
            symbol: "square.and.arrow.down.on.square"; size: 17; color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "batchExportLabel"
            text: button.exporting ? button.model.exportProgress + " / " + button.store.selectedCatalogCount
                                   : L10n.tf("batch.exportAll", button.language, [button.store.selectedCatalogCount])
            font.pixelSize: 15; font.bold: true
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.model.exportSelectedItems()
    }
}
