import QtQuick
import QtQuick.Layouts
import Rudiru

// The selected archive record: code or "Text Art Photo", its aspect, text, library id and actions.
Rectangle {
    id: card
    required property BatchArchiveModel archive
    required property AppStateStore store
    readonly property int language: store.language
    readonly property var info: archive.card
    implicitHeight: column.implicitHeight + 24
    radius: 16
    color: DloTheme.studioCard
    border.width: 1.2
    border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.35)

    ColumnLayout {
        id: column
        anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            BatchSymbol { symbol: "doc.text.magnifyingglass"; size: 15; color: DloTheme.coralAccent; font.bold: true }
            Text {
                objectName: "recordTitle"
                Layout.fillWidth: true
                text: card.info.title || ""
                font.pixelSize: 15; font.bold: true
                color: DloTheme.inkPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            Rectangle {
                visible: aspectText.text.length > 0
                implicitWidth: aspectText.implicitWidth + 14
                implicitHeight: aspectText.implicitHeight + 6
                radius: height / 2
                color: DloTheme.studioBg
                Text {
                    id: aspectText
                    anchors.centerIn: parent
                    text: card.info.aspect || ""
                    font.pixelSize: 11; font.weight: Font.DemiBold
                    color: DloTheme.inkSecondary
                }
            }
        }

        Text {
            objectName: "recordText"
            visible: text.length > 0
            Layout.fillWidth: true
            text: card.info.text || ""
            font.pixelSize: 13; font.weight: Font.Medium
            color: DloTheme.inkPrimary
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }

        Text {
            objectName: "recordAsset"
            visible: text.length > 0
            Layout.fillWidth: true
            text: card.info.assetLine || ""
            font.pixelSize: 11; font.weight: Font.Medium; font.family: "Noto Sans Mono"
            color: DloTheme.inkSecondary
            elide: Text.ElideMiddle
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                objectName: "recordCopy"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 36
                radius: 10
                color: DloTheme.studioBg
                border.width: 1; border.color: DloTheme.studioBorder
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    BatchSymbol { symbol: "doc.on.doc"; size: 13; color: DloTheme.inkPrimary; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        width: Math.min(implicitWidth, parent.parent.width - 36)
                        text: L10n.t("db.copyInfo", card.language)
                        font.pixelSize: 12; font.weight: Font.DemiBold
                        color: DloTheme.inkPrimary
                        elide: Text.ElideRight; maximumLineCount: 1
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: card.archive.copyInfo() }
            }
            Rectangle {
                objectName: "recordEdit"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 36
                radius: 10
                color: DloTheme.coralAccent
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    BatchSymbol { symbol: "slider.horizontal.3"; size: 13; color: "white"; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        width: Math.min(implicitWidth, parent.parent.width - 36)
                        text: L10n.t("db.reEdit", card.language)
                        font.pixelSize: 12; font.weight: Font.DemiBold
                        color: "white"
                        elide: Text.ElideRight; maximumLineCount: 1
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: card.archive.editPhoto() }
            }
            Rectangle {
                objectName: "recordShare"
                Layout.preferredWidth: 38
                Layout.preferredHeight: 36
                radius: 10
                color: DloTheme.coralTint
                BatchSymbol { anchors.centerIn: parent; symbol: "square.and.arrow.up"; size: 15; color: DloTheme.coralAccent; font.bold: true }
                DloTapArea { anchors.fill: parent; onClicked: card.archive.share() }
            }
        }
    }
}
