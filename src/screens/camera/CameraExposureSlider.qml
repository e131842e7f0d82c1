import QtQuick
import QtQuick.Controls.Basic
import Rudiru

// The exposure bias slider of the viewfinder's exposure row.
Slider {
    id: evSlider
    required property CameraService camera
    required property LiveViewfinderModel viewfinder
    objectName: "exposureSlider"
    from: -2
    to: 2
    value: camera.exposureBias
    onMoved: viewfinder.setExposureBias(value)
    background: Rectangle {
        x: evSlider.leftPadding
        y: evSlider.topPadding + evSlider.availableHeight / 2 - height / 2
        width: evSlider.availableWidth
        height: 3
        radius: 1.5
        color: Qt.rgba(1, 1, 1, 0.3)
        Rectangle {
            width: evSlider.visualPosition * parent.width
            height: parent.height
            radius: 1.5
            color: DloTheme.coralAccent
        }
    }
    handle: Rectangle {
        x: evSlider.leftPadding + evSlider.visualPosition * (evSlider.availableWidth - width)
        y: evSlider.topPadding + evSlider.availableHeight / 2 - height / 2
        width: 18
        height: 18
        radius: 9
        color: "white"
    }
}
