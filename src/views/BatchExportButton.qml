import QtQuick
import Rudiru

// The export button with the selection count. The batch export is not part of this screen yet,
// so the button stays disabled.
Rectangle {
    id: button
    required property AppStateStore store
    readonly property int language: store.language
    readonly property bool enabled: false
    implicitHeight: 50
    radius: 15
    color: button.enabled && store.selectedCatalogCount > 0 ? DloTheme.coralAccent
        : Qt.rgba(DloTheme.inkSecondary.r, DloTheme.inkSecondary.g, DloTheme.inkSecondary.b, 0.4)
    Row {
        anchors.centerIn: parent
        spacing: 8
        BatchSymbol { symbol: "square.and.arrow.down.on.square"; size: 17; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "batchExportLabel"
            text: L10n.tf("batch.exportAll", button.language, [button.store.selectedCatalogCount])
            font.pixelSize: 15; font.bold: true
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
