import QtQuick
import QtQuick.Layouts
import Rudiru

// The active recipe's QR code, its name, and the way to the QR recipe sheet.
Rectangle {
    id: card
    required property BatchCatalogStudioModel model
    required property AppStateStore store
    readonly property int language: store.language
    implicitHeight: row.implicitHeight + 24
    radius: 16
    color: DloTheme.studioCard
    border.width: 1; border.color: DloTheme.studioBorder

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 76
            Layout.preferredHeight: 76
            radius: 12
            color: "white"
            border.width: 1; border.color: DloTheme.studioBorder
            DloClippedFillImage {
                objectName: "batchQrImage"
                anchors.centerIn: parent
                width: 64; height: 64
                visible: card.model.hasQrImage
                image: card.model.qrImage
                smooth: false
            }
            BatchSymbol {
                anchors.centerIn: parent
                visible: !card.model.hasQrImage
                symbol: "qrcode"; size: 28; color: DloTheme.inkSecondary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: L10n.t("batch.qrCardTitle", card.language)
                font.pixelSize: 14; font.bold: true; color: DloTheme.inkPrimary
                // Long translations take a second line in the narrow inspector rather than being cut.
                wrapMode: Text.WordWrap; elide: Text.ElideRight; maximumLineCount: 2
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                objectName: "batchRecipeName"
                Layout.fillWidth: true
                text: card.model.recipeName
                font.pixelSize: 12; font.weight: Font.DemiBold; color: DloTheme.coralAccent
                elide: Text.ElideRight; maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("batch.qrSubtitle", card.language)
                font.pixelSize: 11; color: DloTheme.inkSecondary
                wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }

        Rectangle {
            objectName: "batchShareQR"
            Layout.leftMargin: 4
            Layout.preferredWidth: shareColumn.implicitWidth + 20
            Layout.preferredHeight: shareColumn.implicitHeight + 16
            radius: 10
            color: DloTheme.coralTint
            Column {
                id: shareColumn
                anchors.centerIn: parent
                spacing: 3
                BatchSymbol { anchors.horizontalCenter: parent.horizontalCenter; symbol: "square.and.arrow.up"; size: 15; color: DloTheme.coralAccent }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.t("batch.shareQR", card.language)
                    font.pixelSize: 10; font.bold: true; color: DloTheme.coralAccent
                }
            }
            DloTapArea { anchors.fill: parent; onClicked: card.model.shareQR() }
        }
    }
}
