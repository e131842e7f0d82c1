import QtQuick
import Rudiru

// The nine controls across the top of the portrait camera screen, spread evenly over the width.
Item {
    id: bar
    required property LiveCameraViewModel model
    signal controlTapped(int control)
    signal controlLongPressed(int control)

    readonly property int count: model.topControls.length
    property real textWidth: 44
    // Narrow windows squeeze the symbol buttons before the gaps go below zero.
    readonly property real symbolWidth: Math.max(26, Math.min(40, (width - textWidth) / Math.max(1, count - 1)))

    objectName: "topQuickBar"
    implicitHeight: 44

    Row {
        anchors.fill: parent
        spacing: Math.max(0, (bar.width - bar.textWidth - (bar.count - 1) * bar.symbolWidth) / Math.max(1, bar.count - 1))
        Repeater {
            model: bar.count
            delegate: CameraTopQuickButton {
                required property int index
                readonly property var info: bar.model.topControls[index] || ({})
                objectName: "topControl" + (info.control !== undefined ? info.control : index)
                symbol: info.symbol || ""
                text: info.text || ""
                badge: info.badge || ""
                label: info.label || ""
                active: info.active === true
                holds: info.holds === true
                symbolWidth: bar.symbolWidth
                onWidthChanged: if (isText) bar.textWidth = width
                onTapped: bar.controlTapped(info.control)
                onLongPressed: bar.controlLongPressed(info.control)
            }
        }
    }
}
