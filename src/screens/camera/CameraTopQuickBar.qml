import QtQuick
import Rudiru

// The nine controls across the top of the portrait camera screen, spread evenly over the width.
Item {
    id: bar
    required property LiveCameraViewModel model
    signal controlTapped(int control)
    signal controlLongPressed(int control)

    readonly property int count: model.topControls.count
    property real textWidth: 44
    // Narrow windows squeeze the symbol buttons before the gaps go below zero.
    readonly property real symbolWidth: Math.max(26, Math.min(40, (width - textWidth) / Math.max(1, count - 1)))

    objectName: "topQuickBar"
    implicitHeight: 44

    Row {
        anchors.fill: parent
        spacing: Math.max(0, (bar.width - bar.textWidth - (bar.count - 1) * bar.symbolWidth) / Math.max(1, bar.count - 1))
        Repeater {
            model: bar.model.topControls
            delegate: CameraTopQuickButton {
                required property int control
                required symbol
                required text
                required badge
                required label
                required active
                required holds
                objectName: "topControl" + control
                symbolWidth: bar.symbolWidth
                onWidthChanged: if (isText) bar.textWidth = width
                onTapped: bar.controlTapped(control)
                onLongPressed: bar.controlLongPressed(control)
            }
        }
    }
}
