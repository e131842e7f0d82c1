import QtQuick
import QtQuick.Layouts
import Rudiru

// The template library: create-new entry, the user's templates and the built-in ones as cards,
// and the composer, rename and delete sheets raised over it. A presenter that applies templates
// (the photo editor) gives `model` an apply handler; the root view does not.
TextArtSheetFrame {
    id: sheet
    required property AppStateStore store
    readonly property TemplateLibraryModel model: libraryModel
    signal dismissRequested()

    objectName: "templateLibrarySheet"
    title: L10n.t("tpl.dropdownTitle", store.language)
    doneText: L10n.t("common.done", store.language)
    doneBold: false
    onDoneTapped: sheet.dismissRequested()

    TemplateLibraryModel {
        id: libraryModel
        store: sheet.store
        onDismissRequested: sheet.dismissRequested()
    }

    Flickable {
        id: scroller
        objectName: "templateLibraryScroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 18

            Rectangle {
                objectName: "templateCreateNew"
                Layout.fillWidth: true
                implicitHeight: createRow.implicitHeight + 24
                radius: 14
                color: DloTheme.studioCard
                border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.45)
                border.width: 1.2
                DloTapArea { anchors.fill: parent; onClicked: libraryModel.openComposer() }
                RowLayout {
                    id: createRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    Rectangle {
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 10
                        color: DloTheme.coralAccent
                        Text {
                            anchors.centerIn: parent
                            text: DloSymbols.glyph("plus.rectangle.on.rectangle")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 20
                            color: "white"
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("tpl.createNew", sheet.store.language)
                            color: DloTheme.inkPrimary
                            font.pixelSize: 15
                            font.bold: true
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("tpl.autoSubtitle", sheet.store.language)
                            color: DloTheme.inkSecondary
                            font.pixelSize: 12
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    Text {
                        id: chevron
                        text: DloSymbols.glyph("chevron.right")
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 18
                        color: DloTheme.coralAccent
                        // The chevron points the way the row reads.
                        transform: Scale {
                            origin.x: chevron.width / 2
                            xScale: chevron.LayoutMirroring.enabled ? -1 : 1
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("tpl.userSection", sheet.store.language)
                    color: DloTheme.inkSecondary
                    font.pixelSize: 14
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                Rectangle {
                    objectName: "templateUserPlaceholder"
                    visible: libraryModel.userCards.count === 0
                    Layout.fillWidth: true
                    implicitHeight: placeholderRow.implicitHeight + 28
                    radius: 13
                    color: DloTheme.studioCard
                    border.color: DloTheme.studioBorder
                    border.width: 1
                    RowLayout {
                        id: placeholderRow
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        Text {
                            text: DloSymbols.glyph("rectangle.3.group")
                            font.family: DloSymbols.fontFamily
                            font.pixelSize: 22
                            color: DloTheme.inkSecondary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("tpl.createNew", sheet.store.language)
                            color: DloTheme.inkSecondary
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                }
                Repeater {
                    model: libraryModel.userCards
                    delegate: TemplateLibraryCard {
                        Layout.fillWidth: true
                        library: libraryModel
                        language: sheet.store.language
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("tpl.builtInSection", sheet.store.language)
                    color: DloTheme.inkSecondary
                    font.pixelSize: 14
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                Repeater {
                    model: libraryModel.builtInCards
                    delegate: TemplateLibraryCard {
                        Layout.fillWidth: true
                        library: libraryModel
                        language: sheet.store.language
                    }
                }
            }
        }
    }

    TextArtInnerSheet {
        objectName: "composerInnerSheet"
        // Over the title bar too.
        parent: sheet
        anchors.fill: parent
        shown: libraryModel.composerShown
        onDismissed: libraryModel.composerClosed()
        content: CreateTextTemplateComposerSheet {
            store: sheet.store
            onCreated: (templateId, name) => libraryModel.composerCreated(templateId, name)
            onDismissRequested: libraryModel.composerClosed()
        }
    }

    TextArtInnerSheet {
        objectName: "renameInnerSheet"
        // Over the title bar too.
        parent: sheet
        anchors.fill: parent
        shown: libraryModel.renaming
        fixedHeight: 220
        onDismissed: libraryModel.cancelRename()
        content: TextArtSheetFrame {
            title: L10n.t("tpl.nameLabel", sheet.store.language)
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 16
                TextArtField {
                    objectName: "renameField"
                    Layout.fillWidth: true
                    placeholderText: L10n.t("tpl.namePlaceholder", sheet.store.language)
                    text: libraryModel.renameDraft
                    onTextChanged: libraryModel.renameDraft = text
                }
                TextArtPrimaryButton {
                    objectName: "renameDoneButton"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    radius: 12
                    text: L10n.t("common.done", sheet.store.language)
                    onTapped: libraryModel.commitRename()
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    TextArtInnerSheet {
        objectName: "deleteInnerSheet"
        // Over the title bar too.
        parent: sheet
        anchors.fill: parent
        shown: libraryModel.deleting
        fixedHeight: 240
        onDismissed: libraryModel.cancelDelete()
        content: Rectangle {
            color: DloTheme.studioBg
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 20
                spacing: 16
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: DloSymbols.glyph("trash.circle.fill")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 40
                    color: DloTheme.systemRed
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("tpl.deleteConfirmTitle", sheet.store.language)
                    color: DloTheme.inkPrimary
                    font.pixelSize: 16
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    Layout.fillWidth: true
                    text: libraryModel.deleteBody
                    color: DloTheme.inkSecondary
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 44
                        radius: 12
                        color: DloTheme.studioCard
                        border.color: DloTheme.studioBorder
                        border.width: 1
                        Text {
                            anchors.centerIn: parent
                            text: L10n.t("common.cancel", sheet.store.language)
                            color: DloTheme.inkPrimary
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        DloTapArea { anchors.fill: parent; onClicked: libraryModel.cancelDelete() }
                    }
                    TextArtPrimaryButton {
                        objectName: "deleteConfirmButton"
                        Layout.fillWidth: true
                        implicitHeight: 44
                        radius: 12
                        activeColor: DloTheme.systemRed
                        fontSize: 14
                        text: L10n.t("tpl.deleteAction", sheet.store.language)
                        onTapped: libraryModel.confirmDelete()
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
