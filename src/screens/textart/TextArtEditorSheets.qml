import QtQuick
import Rudiru

// The editor's text-art sheets over the whole screen: the text entry (medium), the colour picker,
// save as combo (medium) and the template library (large). A tap on the dimmed screen or the drag bar
// closes a sheet; the model hears every close, however it happened.
Item {
    id: host
    required property TextArtPanelModel model
    required property AppStateStore store
    required property TextArtCanvasController canvas

    visible: model.textSheetShown || model.saveSheetShown || model.librarySheetShown || model.picker.shown

    component SheetSlot: Item {
        id: slot
        property bool shown: false
        property real fraction: 0.5
        property Component sheet
        signal closeRequested()
        anchors.fill: parent
        visible: shown

        DloDismissible {
            shown: slot.shown
            onDismissRequested: slot.closeRequested()
        }

        // Both the dim and the sheet take the press, so a tap never reaches the canvas beneath
        // (there it would deselect the layer the sheet works on).
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.32)
            MouseArea {
                anchors.fill: parent
                onClicked: slot.closeRequested()
            }
        }
        Rectangle {
            id: frame
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: DloSheetGeometry.sheetWidth(parent.width)
            height: DloSheetGeometry.detentHeight(slot.fraction, parent.height)
            radius: 24
            color: DloTheme.studioBg
            clip: true
            MouseArea { anchors.fill: parent }
            Rectangle {
                objectName: "sheetDragIndicator"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: 36; height: 5; radius: 2.5
                color: DloTheme.studioBorder
                TapHandler { onTapped: slot.closeRequested() }
            }
            Loader {
                anchors.fill: parent
                anchors.topMargin: 16
                active: slot.shown
                sourceComponent: slot.sheet
            }
        }
    }

    SheetSlot {
        shown: host.model.textSheetShown
        fraction: 0.5
        onCloseRequested: host.model.textSheetClosed()
        sheet: TextArtInputModalSheet {
            title: L10n.t("textart.editModalTitle", host.store.language)
            doneLabel: L10n.t("common.done", host.store.language)
            placeholder: L10n.t("textart.placeholder", host.store.language)
            text: host.model.editingDraft
            onTextChanged: host.model.editingDraft = text
            onDismissRequested: host.model.textSheetClosed()
        }
    }
    SheetSlot {
        shown: host.model.saveSheetShown
        fraction: 0.5
        onCloseRequested: host.model.saveSheetClosed()
        sheet: SaveTextTemplateModalSheet {
            store: host.store
            canvas: host.canvas
            onDismissRequested: host.model.saveSheetClosed()
            Connections {
                target: model
                function onSaved(templateId) { host.model.templateSaved(templateId) }
            }
        }
    }
    SheetSlot {
        shown: host.model.librarySheetShown
        fraction: 1
        onCloseRequested: host.model.librarySheetClosed()
        sheet: TemplateLibrarySheet {
            store: host.store
            Component.onCompleted: host.model.attachLibrary(model)
            onDismissRequested: host.model.librarySheetClosed()
        }
    }
    SheetSlot {
        shown: host.model.picker.shown
        fraction: 0.62
        onCloseRequested: host.model.picker.cancel()
        sheet: ColorPickerSheet {
            picker: host.model.picker
            language: host.store.language
        }
    }
}
