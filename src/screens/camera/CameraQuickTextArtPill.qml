import QtQuick
import Rudiru

// The shortcut that offers the last capture to the editor's text-art tab.
Rectangle {
    id: pill
    required property LiveCameraViewModel model
    property bool darkSurface: true
    property int language

    objectName: "quickTextArtPill"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: darkSurface ? DloTheme.cameraSurface : DloTheme.studioCard
    border.width: 1.2
    border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.55)

    // Made while the pill shows: a start lays out none of its texts.
    Loader {
        id: row
        active: pill.visible
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 8
        sourceComponent: Row {
            spacing: 7
            Rectangle {
                width: 22
                height: 22
                radius: 11
                color: DloTheme.coralAccent
                Text {
                    anchors.centerIn: parent
                    text: DloSymbols.glyph("textformat")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 15
                    color: "white"
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t("camera.addTextArtNow", pill.language)
                font.pixelSize: 13
                font.weight: Font.Bold
                color: pill.darkSurface ? "white" : DloTheme.inkPrimary
            }
            Rectangle {
                visible: pill.model.quickPillCode.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: codeText.implicitWidth + 12
                height: codeText.implicitHeight + 4
                radius: height / 2
                color: DloTheme.coralTint
                Text {
                    id: codeText
                    anchors.centerIn: parent
                    text: pill.model.quickPillCode
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: DloTheme.coralAccent
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: DloSymbols.glyph(pill.LayoutMirroring.enabled ? "chevron.left" : "chevron.right")
                font.family: DloSymbols.fontFamily
                font.pixelSize: 14
                color: pill.darkSurface ? Qt.rgba(1, 1, 1, 0.65) : DloTheme.inkSecondary
            }
        }
    }

    DloTapArea {
        anchors.fill: parent
        focusRadius: height / 2 + 3
        onClicked: pill.model.openQuickTextArt()
    }
}
