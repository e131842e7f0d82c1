import QtQuick
import QtQuick.Layouts
import Rudiru

// The batch studio: a portrait layout below 600 points, a two-pane layout with the inspector from
// 600 on.
Rectangle {
    id: screen
    required property AppStateStore store
    required property RootViewModel router
    readonly property int language: store.language
    property real safeTop: 0
    property real safeBottom: 0
    color: DloTheme.studioBg

    BatchCatalogStudioModel {
        id: studio
        objectName: "batchStudioModel"
        store: screen.store
        router: screen.router
        layoutWidth: screen.width
    }
    BatchArchiveModel {
        id: archiveModel
        objectName: "batchArchiveModel"
        store: screen.store
    }
    Component.onCompleted: { studio.shown(); archiveModel.shown() }

    Component {
        id: catalogContent
        Item {
            property int columnCount: 3
            property real tileHeight: 112
            implicitHeight: archiveModel.active ? archiveSection.implicitHeight
                          : studio.catalogEmpty ? empty.implicitHeight : grid.height
            BatchArchiveSection {
                id: archiveSection
                objectName: "archiveSection"
                width: parent.width
                visible: archiveModel.active
                archive: archiveModel
                store: screen.store
                columnCount: parent.columnCount
                tileHeight: parent.tileHeight
            }
            BatchCatalogGrid {
                id: grid
                width: parent.width
                visible: !archiveModel.active && !studio.catalogEmpty
                model: studio
                columnCount: parent.columnCount
                tileHeight: parent.tileHeight
            }
            BatchEmptyLibraryCard {
                id: empty
                objectName: "batchEmptyCard"
                width: parent.width
                visible: !archiveModel.active && studio.catalogEmpty
                model: studio
                language: screen.language
            }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: studio.wide ? wideLayout : compactLayout
    }

    Component {
        id: compactLayout
        ColumnLayout {
            spacing: 0
            BatchHeaderBar {
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                Layout.topMargin: 10 + Math.max(screen.safeTop, 6)
                Layout.bottomMargin: 10
                model: studio
                store: screen.store
            }
            BatchSearchBar {
                Layout.fillWidth: true
                Layout.leftMargin: 16; Layout.rightMargin: 16
                Layout.bottomMargin: 8
                archive: archiveModel
                store: screen.store
            }
            Flickable {
                id: compactScroll
                objectName: "batchScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: compactColumn.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                ColumnLayout {
                    id: compactColumn
                    x: 16; y: 8
                    width: compactScroll.width - 32
                    spacing: 14
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: catalogContent
                        onLoaded: { item.columnCount = 3; item.tileHeight = 112 }
                    }
                    BatchQRCard {
                        Layout.fillWidth: true
                        model: studio
                        store: screen.store
                    }
                }
            }
            BatchExportDeck {
                Layout.fillWidth: true
                model: studio
                store: screen.store
                showExportCTA: true
                safeBottom: screen.safeBottom
            }
        }
    }

    Component {
        id: wideLayout
        RowLayout {
            spacing: 0
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: screen.safeTop
                Layout.bottomMargin: screen.safeBottom
                spacing: 0
                BatchHeaderBar {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16; Layout.rightMargin: 16
                    Layout.topMargin: 10; Layout.bottomMargin: 10
                    model: studio
                    store: screen.store
                }
                BatchSearchBar {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16; Layout.rightMargin: 16
                    Layout.bottomMargin: 8
                    archive: archiveModel
                    store: screen.store
                }
                Flickable {
                    id: wideScroll
                    objectName: "batchScroll"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: wideContent.implicitHeight + 24
                    boundsBehavior: Flickable.StopAtBounds
                    Loader {
                        id: wideContent
                        x: 16; y: !archiveModel.active && studio.catalogEmpty ? 12 : 10
                        width: wideScroll.width - 32
                        sourceComponent: catalogContent
                        onLoaded: { item.columnCount = 4; item.tileHeight = 108 }
                    }
                }
                BatchExportDeck {
                    Layout.fillWidth: true
                    model: studio
                    store: screen.store
                    showExportCTA: false
                    safeBottom: 0
                }
            }
            BatchInspectorPane {
                objectName: "batchInspector"
                Layout.preferredWidth: studio.inspectorWidth
                Layout.fillHeight: true
                Layout.topMargin: screen.safeTop
                Layout.bottomMargin: screen.safeBottom
                model: studio
                store: screen.store
            }
        }
    }
}
