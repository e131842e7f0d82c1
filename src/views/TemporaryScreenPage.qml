import QtQuick
import Rudiru

// A plain titled page that holds the place of a screen not built yet, so routing can be used end
// to end. Offers a button per modal case.
Rectangle {
    id: page
    property bool dark: false
    property int language
    property string title
    property string screenName
    property string detail
    property var cases: []
    property string toggleText
    property bool closable: false
    signal caseRequested(var routeCase)
    signal toggleRequested()
    signal closeRequested()

    readonly property color ink: dark ? "white" : DloTheme.inkPrimary
    readonly property color inkSoft: dark ? Qt.rgba(1, 1, 1, 0.6) : DloTheme.inkSecondary

    color: dark ? DloTheme.cameraBg : "transparent"
    implicitHeight: column.y + column.height + 20

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        anchors.topMargin: 28
        spacing: 8

        Text {
            objectName: "pageTitle"
            // Room for the close button on its side only (anchors follow the mirroring).
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: page.closable ? 44 : 0
            text: page.title
            color: page.ink
            font.pixelSize: 24
            font.weight: Font.Bold
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            width: parent.width
            text: page.screenName + (page.detail.length > 0 ? " \u2022 " + page.detail : "")
            color: page.inkSoft
            font.pixelSize: 13
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            width: parent.width
            text: "Temporary page: this screen is not built yet."
            color: DloTheme.coralAccent
            font.pixelSize: 12
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignLeft
        }
        Item { width: 1; height: 12 }

        Repeater {
            model: page.cases
            delegate: Rectangle {
                required property var modelData
                objectName: "route_" + modelData.screen
                width: parent.width
                height: 44
                radius: 12
                color: page.dark ? DloTheme.cameraSurface : DloTheme.studioCard
                border.width: 1
                border.color: page.dark ? DloTheme.cameraBorder : DloTheme.studioBorder
                Text {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.t(modelData.titleKey, page.language)
                    color: page.ink
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                TapHandler { onTapped: page.caseRequested(modelData) }
            }
        }

        Rectangle {
            objectName: "toggleButton"
            visible: page.toggleText.length > 0
            width: parent.width
            height: 44
            radius: 22
            color: DloTheme.coralAccent
            Text {
                anchors.centerIn: parent
                text: page.toggleText
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            TapHandler { onTapped: page.toggleRequested() }
        }
    }

    Rectangle {
        objectName: "closeButton"
        visible: page.closable
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 24
        anchors.rightMargin: 16
        width: 36
        height: 36
        radius: 18
        color: page.dark ? DloTheme.cameraSurface : DloTheme.studioBorder
        Text {
            anchors.centerIn: parent
            text: DloSymbols.glyph("xmark")
            font.family: DloSymbols.fontFamily
            font.pixelSize: 20
            color: page.ink
        }
        TapHandler { onTapped: page.closeRequested() }
    }
}
