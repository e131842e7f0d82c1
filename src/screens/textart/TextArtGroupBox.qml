import QtQuick
import Rudiru

// The box around a selected group: outline, member count, delete and duplicate buttons and the
// two handles. Not turned with the group; the controller recomputes it on every change. The box
// itself takes no touches, so members stay draggable through it.
Item {
    id: box
    required property TextArtCanvasController controller
    required property Item space

    objectName: "textArtGroupBox"
    visible: controller.groupBoxShown
    x: controller.groupBox.x
    y: controller.groupBox.y
    width: controller.groupBox.width
    height: controller.groupBox.height

    DloDashedFrame {
        anchors.fill: parent
        radius: 10
        strokeColor: DloTheme.emeraldLock
        strokeWidth: 1.8
        dashPattern: [6, 3]
        fillColor: Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b, 0.05)
    }

    Rectangle {
        objectName: "groupCountBadge"
        x: (box.width - width) / 2
        y: -12 - height / 2
        width: countRow.implicitWidth + 14
        height: countRow.implicitHeight + 6
        radius: height / 2
        color: DloTheme.emeraldLock
        Row {
            id: countRow
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: DloSymbols.glyph("rectangle.3.group.fill")
                font.family: DloSymbols.fontFamily
                font.pixelSize: 11
                color: "white"
            }
            Text {
                objectName: "groupCountText"
                anchors.verticalCenter: parent.verticalCenter
                text: box.controller.groupMemberCount
                font.pixelSize: 10
                font.bold: true
                color: "white"
            }
        }
    }

    TextArtCornerButton {
        objectName: "groupDeleteButton"
        x: -width / 2; y: -height / 2
        symbol: "xmark"
        fill: "#EF4444"
        onTapped: box.controller.deleteGroup()
    }
    TextArtCornerButton {
        objectName: "groupDuplicateButton"
        x: box.width - width / 2; y: -height / 2
        symbol: "plus.square.on.square"
        fill: "white"
        glyphColor: DloTheme.inkPrimary
        ring: DloTheme.studioBorder
        ringWidth: 1
        onTapped: box.controller.duplicateGroup()
    }
    TextArtCornerButton {
        objectName: "groupRotateHandle"
        x: -width / 2; y: box.height - height / 2
        diameter: 26
        symbol: "arrow.triangle.2.circlepath"
        fill: DloTheme.emeraldLock
        isHandle: true
        space: box.space
        onMoved: (px, py) => box.controller.groupRotateHandle(px, py)
        onReleased: box.controller.endGroupRotateHandle()
    }
    TextArtCornerButton {
        objectName: "groupScaleHandle"
        x: box.width - width / 2; y: box.height - height / 2
        diameter: 26
        symbol: "arrow.up.left.and.arrow.down.right"
        fill: DloTheme.coralAccent
        isHandle: true
        space: box.space
        onMoved: (px, py) => box.controller.groupScaleHandle(px, py)
        onReleased: box.controller.endGroupScaleHandle()
    }
}
