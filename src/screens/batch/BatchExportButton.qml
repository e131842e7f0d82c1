import QtQuick
import Rudiru

// The export button: the selection count, or while an export runs its progress.
Rectangle {
    id: button
    required property AppStateStore store
    required property BatchCatalogStudioModel model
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
        // A turning ring: drawn with rectangles, which the software scene graph paints.
        Item {
            objectName: "batchExportSpinner"
            visible: button.exporting
            width: 17; height: 17
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 2.5
                border.color: Qt.rgba(1, 1, 1, 0.35)
            }
            Rectangle {
                width: 5; height: 5; radius: 2.5
                color: "white"
                x: (parent.width - width) / 2
                y: 0
            }
            RotationAnimator on rotation {
                running: button.exporting
                from: 0; to: 360
                duration: 900
                loops: Animation.Infinite
            }
        }
        BatchSymbol {
            visible: !button.exporting
            symbol: "square.and.arrow.down.on.square"; size: 17; color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "batchExportLabel"
            text: button.model.exportLabel
            font.pixelSize: 15; font.bold: true
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    DloTapArea {
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.model.exportSelectedItems()
    }
}
