import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Rudiru

// The archive search field and the two filter pills under the header bar.
ColumnLayout {
    id: bar
    required property BatchArchiveModel archive
    required property AppStateStore store
    readonly property int language: store.language
    spacing: 8

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 38
        radius: 11
        color: DloTheme.studioCard
        border.width: 1; border.color: DloTheme.studioBorder
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12; anchors.rightMargin: 12
            spacing: 8
            BatchSymbol { symbol: "magnifyingglass"; size: 15; color: DloTheme.inkSecondary; font.weight: Font.DemiBold }
            TextField {
                id: field
                objectName: "archiveSearchField"
                Layout.fillWidth: true
                Layout.fillHeight: true
                leftPadding: 0; rightPadding: 0
                background: null
                text: bar.archive.searchQuery
                onTextEdited: bar.archive.searchQuery = text
                placeholderText: L10n.t("db.searchPlaceholder", bar.language)
                placeholderTextColor: DloTheme.inkSecondary
                color: DloTheme.inkPrimary
                font.pixelSize: 14; font.weight: Font.Medium
                inputMethodHints: Qt.ImhNoPredictiveText
                verticalAlignment: TextInput.AlignVCenter
                horizontalAlignment: TextInput.AlignLeft
                selectByMouse: true
            }
            Item {
                objectName: "archiveClear"
                visible: bar.archive.searchQuery.length > 0
                Layout.preferredWidth: 24; Layout.fillHeight: true
                BatchSymbol { anchors.centerIn: parent; symbol: "xmark.circle.fill"; size: 16; color: DloTheme.inkSecondary }
                DloTapArea { anchors.fill: parent; onClicked: bar.archive.clearQuery() }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        BatchArchivePill {
            objectName: "archiveAllPill"
            Layout.preferredWidth: implicitWidth
            Layout.minimumWidth: 60
            title: L10n.t("db.filterAll", bar.language)
            symbol: "photo.on.rectangle.angled"
            active: bar.archive.allPillActive
            onTapped: bar.archive.tapAllPill()
        }
        BatchArchivePill {
            objectName: "archiveIndexedPill"
            Layout.preferredWidth: implicitWidth
            Layout.minimumWidth: 60
            title: bar.archive.indexedPillTitle
            symbol: "number.square.fill"
            active: !bar.archive.allPillActive
            onTapped: bar.archive.tapIndexedPill()
        }
        Item { Layout.fillWidth: true }
    }
}
