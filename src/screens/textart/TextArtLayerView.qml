import QtQuick
import Rudiru

// One layer of the canvas: its badge, the touch area with its gestures, and, while selected, its
// frame and corner controls. Scaled and turned about its centre, marks and controls included.
// Every gesture goes to the controller; nothing here decides.
Item {
    id: layer
    required property TextArtCanvasController controller
    required property Item space
    required property string layerId
    required property real centerX
    required property real centerY
    required property real layerScale
    required property real layerRotation
    required property real layerOpacity
    required property string badgeSource
    required property real imageWidth
    required property real imageHeight
    required property real hitWidth
    required property real hitHeight
    required property bool isSelected
    required property bool isMultiSelected
    required property bool showsMemberFrame

    objectName: "textArtLayer"
    x: centerX - width / 2
    y: centerY - height / 2
    width: hitWidth
    height: hitHeight
    scale: layerScale
    rotation: layerRotation
    enabled: controller.interactive

    Image {
        x: (layer.width - width) / 2
        y: (layer.height - height) / 2
        width: layer.imageWidth
        height: layer.imageHeight
        source: layer.badgeSource
        opacity: layer.layerOpacity
        smooth: true
        cache: false
        visible: layer.badgeSource.length > 0
    }

    DloDashedFrame {
        visible: layer.isSelected
        x: -5; y: -5
        width: layer.width + 10
        height: layer.height + 10
        radius: 8
        strokeColor: DloTheme.coralAccent
        strokeWidth: 1.5
        dashPattern: [5, 3]
    }
    DloDashedFrame {
        visible: !layer.isSelected && layer.isMultiSelected
        x: -5; y: -5
        width: layer.width + 10
        height: layer.height + 10
        radius: 8
        strokeColor: DloTheme.emeraldLock
        strokeWidth: 2
    }
    DloDashedFrame {
        visible: !layer.isSelected && !layer.isMultiSelected && layer.showsMemberFrame
        x: -3; y: -3
        width: layer.width + 6
        height: layer.height + 6
        radius: 6
        strokeColor: Qt.rgba(1, 1, 1, 0.65)
        strokeWidth: 1
        dashPattern: [3, 3]
    }

    TapHandler {
        id: tap
        objectName: "layerTap"
        gesturePolicy: TapHandler.ReleaseWithinBounds
        longPressThreshold: 0.25
        onTapped: layer.controller.tapLayer(layer.layerId, tapCount)
        // A finger's long press counts at once; a mouse held still counts when let go, so a
        // press that rests before it drags still moves the layer.
        onLongPressed: {
            if (tap.point.device && tap.point.device.type === PointerDevice.Mouse)
                layer.controller.holdLayer(layer.layerId);
            else
                layer.controller.longPressLayer(layer.layerId);
        }
    }
    // Sees the release even after the drag below has taken the press.
    PointHandler {
        acceptedDevices: PointerDevice.Mouse
        onActiveChanged: if (!active) layer.controller.releaseLayer(layer.layerId)
    }
    DragHandler {
        target: null
        dragThreshold: 10
        onTranslationChanged: {
            if (active)
                layer.controller.dragLayer(layer.layerId,
                                           centroid.scenePosition.x - centroid.scenePressPosition.x,
                                           centroid.scenePosition.y - centroid.scenePressPosition.y);
        }
        onActiveChanged: if (!active) layer.controller.endDrag(layer.layerId)
    }
    // The wheel is the desktop's pinch.
    WheelHandler {
        objectName: "layerWheel"
        target: null
        onWheel: (event) => layer.controller.wheelLayer(layer.layerId, event.angleDelta.y)
    }
    PinchHandler {
        id: pinch
        objectName: "layerPinch"
        target: null
        minimumPointCount: 2
        // A pinch counts from its first movement, not after a drag distance.
        dragThreshold: 0
        minimumScale: 0.0001
        maximumScale: 10000
        minimumRotation: -1e9
        maximumRotation: 1e9
        // Qt 6.4 reports totals, not per-gesture values: measure from activation.
        property real startScale: 1
        property real startRotation: 0
        onActiveChanged: {
            if (active) {
                startScale = scale;
                startRotation = rotation;
            } else {
                layer.controller.endPinch(layer.layerId);
                layer.controller.endRotate(layer.layerId);
            }
        }
        onScaleChanged: if (active) layer.controller.pinchLayer(layer.layerId, scale / startScale)
        onRotationChanged: if (active) layer.controller.rotateLayer(layer.layerId, rotation - startRotation)
    }

    Rectangle {
        visible: layer.isMultiSelected
        x: layer.width - width + 10
        y: -10
        width: 20
        height: 20
        radius: 10
        color: "white"
        Text {
            anchors.centerIn: parent
            text: DloSymbols.glyph("checkmark.circle.fill")
            font.family: DloSymbols.fontFamily
            font.pixelSize: 22
            color: DloTheme.emeraldLock
        }
    }
    TextArtCornerButton {
        objectName: "layerDeleteButton"
        visible: layer.isSelected
        x: -14; y: -14
        symbol: "xmark"
        fill: "#EF4444"
        onTapped: layer.controller.deleteLayer(layer.layerId)
    }
    TextArtCornerButton {
        objectName: "layerDuplicateButton"
        visible: layer.isSelected
        x: layer.width - width + 14; y: -14
        symbol: "plus.square.on.square"
        fill: "white"
        glyphColor: DloTheme.inkPrimary
        ring: DloTheme.studioBorder
        ringWidth: 1
        onTapped: layer.controller.duplicateLayer(layer.layerId)
    }
    TextArtCornerButton {
        objectName: "layerRotateHandle"
        visible: layer.isSelected
        x: -14; y: layer.height - height + 14
        diameter: 26
        symbol: "arrow.triangle.2.circlepath"
        fill: DloTheme.emeraldLock
        isHandle: true
        space: layer.space
        onMoved: (px, py) => layer.controller.rotateHandle(layer.layerId, px, py)
        onReleased: layer.controller.endRotateHandle(layer.layerId)
    }
    TextArtCornerButton {
        objectName: "layerScaleHandle"
        visible: layer.isSelected
        x: layer.width - width + 14; y: layer.height - height + 14
        diameter: 26
        symbol: "arrow.up.left.and.arrow.down.right"
        fill: DloTheme.coralAccent
        isHandle: true
        space: layer.space
        onMoved: (px, py) => layer.controller.scaleHandle(layer.layerId, px, py)
        onReleased: layer.controller.endScaleHandle(layer.layerId)
    }
}
