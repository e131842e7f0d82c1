import QtQuick
import Rudiru

// The layer surface laid exactly over a photo: every layer as its cached badge, and, while the
// controller is interactive, selection marks, handles, the group box, centre guides and the angle
// read-out. The host sizes it to the photo and owns the controller's content. Never mirrored:
// the layers sit where they sit on the photo whatever the language.
Item {
    id: canvas
    required property TextArtCanvasController controller

    objectName: "textArtCanvas"
    clip: true
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Binding {
        target: canvas.controller
        property: "canvasSize"
        value: Qt.size(canvas.width, canvas.height)
    }

    // A tap on no layer.
    Item {
        anchors.fill: parent
        enabled: canvas.controller.interactive
        TapHandler { onTapped: canvas.controller.tapCanvas() }
    }

    DloDashedFrame {
        objectName: "verticalGuide"
        visible: canvas.controller.interactive && canvas.controller.snappedX
        line: true
        x: canvas.width / 2 - 1
        y: 12
        width: 2
        height: Math.max(0, canvas.height - 24)
        strokeColor: Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b, 0.92)
        strokeWidth: 1.2
        dashPattern: [5, 4]
    }
    DloDashedFrame {
        objectName: "horizontalGuide"
        visible: canvas.controller.interactive && canvas.controller.snappedY
        line: true
        x: 12
        y: canvas.height / 2 - 1
        width: Math.max(0, canvas.width - 24)
        height: 2
        strokeColor: Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b, 0.92)
        strokeWidth: 1.2
        dashPattern: [5, 4]
    }

    Repeater {
        model: canvas.controller.layerModel
        delegate: TextArtLayerView {
            controller: canvas.controller
            space: canvas
        }
    }

    TextArtGroupBox {
        controller: canvas.controller
        space: canvas
    }

    Rectangle {
        objectName: "angleReadout"
        visible: canvas.controller.angleText.length > 0
        x: (canvas.width - width) / 2
        y: 12
        width: readoutRow.implicitWidth + 20
        height: readoutRow.implicitHeight + 10
        radius: height / 2
        color: DloTheme.cameraGlass
        border.color: Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b, 0.75)
        border.width: 1
        Row {
            id: readoutRow
            anchors.centerIn: parent
            spacing: 5
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: DloSymbols.glyph("arrow.triangle.2.circlepath")
                font.family: DloSymbols.fontFamily
                font.pixelSize: 13
                color: "white"
            }
            Text {
                objectName: "angleReadoutText"
                anchors.verticalCenter: parent.verticalCenter
                text: canvas.controller.angleText
                font.pixelSize: 13
                font.bold: true
                color: "white"
            }
        }
    }
}
