import QtQuick
import QtQuick.Controls.Basic
import Rudiru

// Picks one colour: a saturation/value square for the current hue, the hue strip under it and the
// hex text. The square and the strip keep their direction in right-to-left languages (a colour
// field is not text); the title bar and the hex row mirror. Cancel and a tap outside keep the
// layer as it was; Done hands the colour to the layer the sheet was opened for.
TextArtSheetFrame {
    id: sheet
    required property ColorPickerSheetModel picker
    required property int language

    objectName: "textArtColorPicker"
    title: L10n.t("colorpicker.title", language)
    cancelText: L10n.t("common.cancel", language)
    doneText: L10n.t("common.done", language)
    onCancelTapped: picker.cancel()
    onDoneTapped: {
        DloHaptics.selection();
        picker.accept();
    }

    readonly property real stripHeight: 28
    readonly property real hexRowHeight: 44

    Column {
        id: body
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
        width: Math.min(parent.width - 32, 460)
        spacing: 14

        Item {
            width: body.width
            height: Math.max(120, sheet.height - 44 - 8 - 2 * body.spacing - sheet.stripHeight
                                  - sheet.hexRowHeight - 28)
            DloColorSquare {
                id: square
                objectName: "colorPickerSquare"
                anchors.fill: parent
                radius: 12
                hue: sheet.picker.hue
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: DloTheme.studioBorder
            }
            Rectangle {
                objectName: "colorPickerSquareHandle"
                x: sheet.picker.saturation * parent.width - width / 2
                y: (1 - sheet.picker.value) * parent.height - height / 2
                width: 24; height: 24; radius: 12
                color: sheet.picker.color
                border.width: 3
                border.color: "white"
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -1
                    radius: width / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(0, 0, 0, 0.35)
                }
            }
            MouseArea {
                anchors.fill: parent
                preventStealing: true
                function pick(mouse) { sheet.picker.pickInSquare(mouse.x / width, mouse.y / height) }
                onPressed: (mouse) => pick(mouse)
                onPositionChanged: (mouse) => pick(mouse)
            }
        }

        Item {
            width: body.width
            height: sheet.stripHeight
            Rectangle {
                objectName: "colorPickerHue"
                anchors.fill: parent
                radius: height / 2
                border.width: 1
                border.color: DloTheme.studioBorder
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0 / 6; color: "#FF0000" }
                    GradientStop { position: 1 / 6; color: "#FFFF00" }
                    GradientStop { position: 2 / 6; color: "#00FF00" }
                    GradientStop { position: 3 / 6; color: "#00FFFF" }
                    GradientStop { position: 4 / 6; color: "#0000FF" }
                    GradientStop { position: 5 / 6; color: "#FF00FF" }
                    GradientStop { position: 6 / 6; color: "#FF0000" }
                }
            }
            Rectangle {
                objectName: "colorPickerHueHandle"
                x: sheet.picker.hue * parent.width - width / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 12; height: parent.height + 6; radius: 6
                color: "white"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 0.35)
            }
            MouseArea {
                anchors.fill: parent
                anchors.topMargin: -6
                anchors.bottomMargin: -6
                preventStealing: true
                onPressed: (mouse) => sheet.picker.pickHue(mouse.x / width)
                onPositionChanged: (mouse) => sheet.picker.pickHue(mouse.x / width)
            }
        }

        Row {
            height: sheet.hexRowHeight
            spacing: 12
            Rectangle {
                objectName: "colorPickerPreview"
                anchors.verticalCenter: parent.verticalCenter
                width: 36; height: 36; radius: 18
                color: sheet.picker.color
                border.width: 1
                border.color: DloTheme.studioBorder
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t("colorpicker.hex", sheet.language)
                color: DloTheme.inkSecondary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 140; height: 38
                radius: 11
                color: DloTheme.studioCard
                border.width: hexField.bad ? 1.5 : 1
                border.color: hexField.bad ? DloTheme.coralAccent : DloTheme.studioBorder
                TextField {
                    id: hexField
                    objectName: "colorPickerHexField"
                    property bool bad: false
                    anchors.fill: parent
                    anchors.leftMargin: 12; anchors.rightMargin: 12
                    leftPadding: 0; rightPadding: 0
                    background: null
                    text: sheet.picker.hex
                    maximumLength: 7
                    color: DloTheme.inkPrimary
                    font.pixelSize: 15; font.weight: Font.DemiBold
                    font.family: "monospace"
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhPreferUppercase
                    verticalAlignment: TextInput.AlignVCenter
                    // Hex digits read left to right in every language.
                    LayoutMirroring.enabled: false
                    horizontalAlignment: TextInput.AlignLeft
                    selectByMouse: true
                    onTextEdited: bad = !sheet.picker.editHex(text)
                    onEditingFinished: {
                        bad = false;
                        text = Qt.binding(() => sheet.picker.hex);
                    }
                }
            }
        }
    }
}
