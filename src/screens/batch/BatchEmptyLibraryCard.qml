import QtQuick
import QtQuick.Layouts
import Rudiru

// Shown instead of the grid while the catalogue is empty: pick, or start from the samples.
Rectangle {
    id: card
    required property BatchCatalogStudioModel model
    property int language
    implicitHeight: column.implicitHeight + 40
    radius: 18
    color: DloTheme.studioCard
    border.width: 1; border.color: DloTheme.studioBorder

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 62; height: 62; radius: 31
            color: DloTheme.coralTint
            BatchSymbol { anchors.centerIn: parent; symbol: "photo.stack.fill"; size: 28; color: DloTheme.coralAccent }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: L10n.t("batch.emptyTitle", card.language)
                font.pixelSize: 18; font.bold: true
                color: DloTheme.inkPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 12; Layout.rightMargin: 12
                text: L10n.t("batch.emptySubtitle", card.language)
                font.pixelSize: 13
                color: DloTheme.inkSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
        Rectangle {
            objectName: "batchPickButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 46
            radius: 13
            color: DloTheme.coralAccent
            Row {
                anchors.centerIn: parent
                spacing: 8
                BatchSymbol { symbol: "plus.circle.fill"; size: 17; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: L10n.t("batch.pickFromLibrary", card.language)
                    font.pixelSize: 14; font.bold: true; color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            DloTapArea { anchors.fill: parent; onClicked: card.model.pickMedia() }
        }
        Rectangle {
            objectName: "batchTrySamples"
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            radius: 12
            color: DloTheme.studioBg
            border.width: 1; border.color: DloTheme.studioBorder
            Row {
                anchors.centerIn: parent
                spacing: 6
                BatchSymbol { symbol: "sparkles"; size: 14; color: DloTheme.inkPrimary; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: L10n.t("batch.trySamples", card.language)
                    font.pixelSize: 13; font.weight: Font.DemiBold; color: DloTheme.inkPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            DloTapArea { anchors.fill: parent; onClicked: card.model.trySamples() }
        }
    }
}
