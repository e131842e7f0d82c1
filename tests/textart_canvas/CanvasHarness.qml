import QtQuick
import Rudiru

// Hosts the layer canvas over a sample photo, or the template library as a large sheet, the way
// the editor and the root view will.
Rectangle {
    id: root
    required property AppStateStore store
    required property TextArtCanvasController controller
    property bool showLibrary: false
    property bool rightToLeft: false

    color: DloTheme.cameraBg
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    Image {
        id: photo
        anchors.fill: parent
        anchors.margins: 12
        source: "qrc:/assets/samples/SampleCardigan.jpg"
        fillMode: Image.PreserveAspectFit
        visible: !root.showLibrary
    }
    TextArtCanvasOverlay {
        controller: root.controller
        visible: !root.showLibrary
        x: photo.x + (photo.width - photo.paintedWidth) / 2
        y: photo.y + (photo.height - photo.paintedHeight) / 2
        width: photo.paintedWidth
        height: photo.paintedHeight
    }

    Loader {
        anchors.fill: parent
        active: root.showLibrary
        sourceComponent: TemplateLibrarySheet { store: root.store }
    }
}
