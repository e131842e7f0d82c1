import QtQuick
import Rudiru

// A row that scrolls sideways without indicators; right to left it starts at its leading end.
Flickable {
    id: strip
    property alias spacing: row.spacing
    default property alias content: row.data
    readonly property bool mirrored: LayoutMirroring.enabled

    implicitHeight: row.implicitHeight
    contentWidth: row.implicitWidth
    contentHeight: row.implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    function placeStart() { contentX = mirrored ? Math.max(0, contentWidth - width) : 0 }
    onContentWidthChanged: if (mirrored && !moving) placeStart()
    onWidthChanged: if (mirrored && !moving) placeStart()

    Row {
        id: row
        // Short rows sit at the leading edge.
        x: strip.mirrored && width < strip.width ? strip.width - width : 0
        width: implicitWidth
    }
}
