import QtQuick
import Rudiru

// The studio button with the last capture and the index badge, the shutter, and the filters
// button.
Item {
    id: bar
    required property LiveCameraViewModel model
    property bool darkSurface: true
    property bool isRecording: false
    signal shutterTapped()

    readonly property color caption: darkSurface ? Qt.rgba(1, 1, 1, 0.88) : DloTheme.inkPrimary
    readonly property int language: model.store ? model.store.language : 0

    objectName: "bottomActionBar"
    implicitHeight: Math.max(studio.height, shutter.height)

    component Caption: Text {
        width: 72
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: bar.caption
        elide: Text.ElideRight
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
    }

    Item {
        objectName: "studioButton"
        width: 72
        height: studio.height
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        Column {
            id: studio
            width: 72
            spacing: 5
            Item {
                width: 46
                height: 46
                anchors.horizontalCenter: parent.horizontalCenter
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: bar.darkSurface ? DloTheme.cameraSurface : DloTheme.studioCard
                    // Made only while there is no picture: a start with one loads no font at its size.
                    Loader {
                        anchors.centerIn: parent
                        active: !bar.model.hasStudioPicture
                        sourceComponent: Text {
                            text: DloSymbols.glyph("photo.on.rectangle.angled")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 22
                            color: bar.darkSurface ? "white" : DloTheme.inkPrimary
                        }
                    }
                }
                DloClippedFillImage {
                    id: picture
                    objectName: "studioPicture"
                    anchors.fill: parent
                    image: bar.model.studioPicture
                    cornerRadius: 12
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    visible: bar.model.hasStudioPicture
                    border.width: 1.5
                    border.color: bar.darkSurface ? Qt.rgba(1, 1, 1, 0.35) : DloTheme.studioBorder
                }
                Rectangle {
                    objectName: "studioBadge"
                    visible: bar.model.studioBadge.length > 0
                    // Centred on the picture's corner, 4 out and 4 up.
                    x: parent.width + 4 - width / 2 - 4
                    y: -4 - height / 2 + 4
                    width: Math.max(height, badgeLabel.implicitWidth + 8)
                    height: badgeLabel.implicitHeight + 2
                    radius: height / 2
                    color: DloTheme.emeraldLock
                    // Made while the badge shows: a start loads no font at its size.
                    Loader {
                        id: badgeLabel
                        anchors.centerIn: parent
                        active: parent.visible
                        sourceComponent: Text {
                            text: bar.model.studioBadge
                            color: "white"
                            font.pixelSize: 9
                            font.weight: Font.Bold
                        }
                    }
                }
            }
            Caption { text: L10n.t("bottom.studio", bar.language) }
        }
        DloTapArea {
            objectName: "studioPress"
            anchors.fill: parent
            onClicked: bar.model.openStudio()
        }
    }

    DloShutterButton {
        id: shutter
        objectName: "shutterButton"
        anchors.centerIn: parent
        isVideoMode: bar.model.shutterVideoMode
        isRecording: bar.isRecording
        onTapped: bar.shutterTapped()
    }

    Item {
        objectName: "filtersButton"
        width: 72
        height: filters.height
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Column {
            id: filters
            width: 72
            spacing: 5
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 46
                height: 46
                radius: 12
                color: bar.darkSurface ? DloTheme.cameraSurface : DloTheme.studioCard
                border.width: 1.2
                border.color: bar.darkSurface ? DloTheme.cameraBorder : DloTheme.studioBorder
                Text {
                    anchors.centerIn: parent
                    text: DloSymbols.glyph("camera.filters")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 24
                    color: DloTheme.coralAccent
                }
            }
            Caption { text: L10n.t("bottom.filtersQR", bar.language) }
        }
        DloTapArea {
            objectName: "filtersPress"
            anchors.fill: parent
            onClicked: bar.model.openFilters()
        }
    }
}
