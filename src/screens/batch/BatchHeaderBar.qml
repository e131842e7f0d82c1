import QtQuick
import QtQuick.Layouts
import Rudiru

// Close button, the title with the selection counts, and the add button.
RowLayout {
    id: bar
    required property BatchCatalogStudioModel model
    required property AppStateStore store
    readonly property int language: store.language
    spacing: 12

    Item {
        objectName: "batchClose"
        Layout.preferredWidth: 44
        Layout.preferredHeight: 44
        Rectangle {
            anchors.centerIn: parent
            width: 38; height: 38; radius: 19
            color: DloTheme.studioCard
            border.width: 1; border.color: DloTheme.studioBorder
            BatchSymbol { anchors.centerIn: parent; symbol: "xmark"; size: 16; color: DloTheme.inkPrimary }
        }
        DloTapArea { anchors.fill: parent; onClicked: bar.model.close() }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            objectName: "batchTitle"
            Layout.fillWidth: true
            text: L10n.tf("batch.title", bar.language, [bar.store.selectedCatalogCount])
            font.pixelSize: 18; font.bold: true
            color: DloTheme.inkPrimary
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            objectName: "batchSubtitle"
            Layout.fillWidth: true
            text: L10n.tn("batch.subtitle", bar.language,
                          [bar.store.selectedPhotoCount, bar.store.selectedVideoCount])
            font.pixelSize: 12; font.weight: Font.Medium
            color: DloTheme.inkSecondary
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
    }

    Rectangle {
        objectName: "batchAdd"
        Layout.preferredWidth: 36
        Layout.preferredHeight: 36
        radius: 18
        color: DloTheme.coralTint
        border.width: 1
        border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.4)
        BatchSymbol { anchors.centerIn: parent; symbol: "plus"; size: 18; color: DloTheme.coralAccent; font.bold: true }
        DloTapArea { anchors.fill: parent; onClicked: bar.model.pickMedia() }
    }
}
