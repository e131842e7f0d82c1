import QtQuick
import Rudiru

// A round corner control of a selected layer or group: a button (tap) or a handle (drag that
// starts at once). Handle positions are reported in the coordinates of `space`.
Item {
    id: button
    property string symbol
    property color fill: "white"
    property color glyphColor: "white"
    property color ring: "white"
    property real ringWidth: 1.5
    property int diameter: 24
    property bool isHandle: false
    property Item space
    signal tapped()
    signal moved(real px, real py)
    signal released()

    width: diameter
    height: diameter

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.fill
        border.color: button.ring
        border.width: button.ringWidth
    }
    Text {
        anchors.centerIn: parent
        text: DloSymbols.glyph(button.symbol)
        font.family: DloSymbols.fontFamily
        font.pixelSize: 13
        color: button.glyphColor
    }

    TapHandler {
        enabled: !button.isHandle
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.tapped()
    }
    DragHandler {
        id: handleDrag
        enabled: button.isHandle
        target: null
        dragThreshold: 0
        // Handles win over the layer's own gestures.
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        function report(scenePoint) {
            if (!button.space)
                return;
            const p = button.space.mapFromItem(null, scenePoint.x, scenePoint.y);
            button.moved(p.x, p.y);
        }
        onTranslationChanged: if (active) report(centroid.scenePosition)
        // The drag counts from where the finger came down.
        onActiveChanged: {
            if (active)
                report(centroid.scenePressPosition);
            else
                button.released();
        }
    }
}
