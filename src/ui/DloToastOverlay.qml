import QtQuick
import Rudiru

// The store's toast as a capsule near the top. Takes no touches: it has no handlers, so taps fall
// through to whatever lies underneath, the capsule included.
Item {
    id: overlay
    // A string, or undefined for no toast.
    property var message

    DloToastModel {
        id: model
        message: overlay.message
    }

    Item {
        id: toast
        objectName: "toastCapsule"
        readonly property real maxWidth: Math.max(0, overlay.width - 40)
        width: Math.min(row.implicitWidth + 32, maxWidth)
        height: row.height + 20
        x: (overlay.width - width) / 2
        y: model.shown ? model.topPadding : -height - 20
        opacity: model.shown ? 1 : 0
        visible: opacity > 0.01
        Behavior on y { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

        DloShadowCapsule {
            anchors.fill: parent
            anchors.margins: -shadowMargin
            fillColor: Qt.rgba(DloTheme.cameraBg.r, DloTheme.cameraBg.g, DloTheme.cameraBg.b, 0.92)
            strokeColor: Qt.rgba(1, 1, 1, 0.14)
            shadowColor: Qt.rgba(0, 0, 0, 0.24)
            shadowRadius: 12
            shadowOffsetY: 6
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Text {
                id: symbol
                anchors.verticalCenter: parent.verticalCenter
                text: DloSymbols.glyph("checkmark.circle.fill")
                font.family: DloSymbols.fontFamily
                font.pixelSize: 17
                color: DloTheme.emeraldLock
            }
            Text {
                objectName: "toastText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, toast.maxWidth - 32 - symbol.width - row.spacing))
                text: model.text
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
