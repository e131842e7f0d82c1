import QtQuick
import Rudiru

// Hosts the layer canvas over a sample photo, or the template library as a large sheet, the way
// the editor and the root view will.
Rectangle {
    id: root
    required property AppStateStore store
    required property TextArtCanvasController controller
    property bool showLibrary: false
    // "input", "save" or "composer": that sheet instead of the canvas.
    property string sheet: ""
    property string typedText: ""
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
        visible: !root.showLibrary && root.sheet === ""
    }
    TextArtCanvasOverlay {
        controller: root.controller
        visible: !root.showLibrary && root.sheet === ""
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
    Loader {
        anchors.fill: parent
        active: root.sheet === "input"
        sourceComponent: TextArtInputModalSheet {
            title: L10n.t("textart.editModalTitle", root.store.language)
            doneLabel: L10n.t("common.done", root.store.language)
            placeholder: L10n.t("textart.placeholder", root.store.language)
            text: root.typedText
            onTextChanged: root.typedText = text
        }
    }
    Loader {
        anchors.fill: parent
        active: root.sheet === "save"
        sourceComponent: SaveTextTemplateModalSheet { store: root.store; canvas: root.controller }
    }
    Loader {
        anchors.fill: parent
        active: root.sheet === "composer"
        sourceComponent: CreateTextTemplateComposerSheet { store: root.store }
    }
}
