import QtQuick
import Rudiru

// The dim backdrop and the panel card of the open drop-down: aspect ratio, self-timer, product
// code or text template. Colours follow the surface it is drawn on.
Item {
    id: overlay
    required property LiveCameraViewModel model
    property bool darkSurface: true
    property int language
    // The Dlo.CameraTopDropdown shown, -1 for none.
    property int kind: -1

    readonly property var palette: model.paletteFor(darkSurface)
    readonly property color accent: DloTheme.coralAccent

    objectName: "cameraDropdownOverlay"

    function tinted(alpha) { return Qt.rgba(accent.r, accent.g, accent.b, alpha) }

    Rectangle {
        objectName: "dropdownBackdrop"
        anchors.fill: parent
        color: overlay.palette.backdropDim
        // The bar above the card stays live: its taps close the panel first, its long presses
        // switch panels.
        MouseArea {
            anchors.fill: parent
            anchors.topMargin: overlay.palette.topInset
            onClicked: overlay.model.closeDropdown()
        }
    }

    // A soft shadow 10 below the card: rings that widen and fade.
    Repeater {
        model: 5
        delegate: Rectangle {
            required property int index
            readonly property real spread: 2 + index * 4
            x: card.x - spread
            y: card.y + 10 - spread
            width: card.width + 2 * spread
            height: card.height + 2 * spread
            radius: 16 + spread
            color: overlay.palette.shadow
            opacity: 0.22 - index * 0.04
        }
    }

    Rectangle {
        id: card
        objectName: "dropdownPanel"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.top: parent.top
        anchors.topMargin: overlay.palette.topInset
        width: Math.min(overlay.model.panelWidthFor(Math.max(0, overlay.kind)), overlay.width - 24)
        height: content.implicitHeight + 20
        radius: 16
        color: overlay.palette.fill
        border.width: 1
        border.color: overlay.palette.border
        // Presses on the card stay on the card.
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 10
            spacing: 6

            Loader {
                width: parent.width
                sourceComponent: overlay.kind === Dlo.CameraTopDropdown.aspectRatio ? aspectPanel
                               : overlay.kind === Dlo.CameraTopDropdown.timer ? timerPanel
                               : overlay.kind === Dlo.CameraTopDropdown.productCode ? codePanel
                               : overlay.kind === Dlo.CameraTopDropdown.textTemplate ? templatePanel : null
            }
        }
    }

    component Glyph: Text {
        property string symbol
        text: DloSymbols.glyph(symbol)
        font.family: DloSymbols.fontFamily
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }

    component Header: Item {
        id: header
        property string symbol
        property string title
        property bool strong: false
        property bool hasSwitch: false
        property bool checked: false
        signal toggled(bool on)
        width: parent ? parent.width : 0
        height: strong ? 32 : 24
        Row {
            anchors.left: parent.left
            anchors.leftMargin: header.strong ? 6 : 10
            anchors.right: toggle.visible ? toggle.left : parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Glyph {
                symbol: header.symbol
                color: overlay.accent
                font.pixelSize: header.strong ? 15 : 14
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 26)
                text: header.title
                color: header.strong ? overlay.palette.text : overlay.palette.header
                font.pixelSize: 12
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }
        Rectangle {
            id: toggle
            objectName: "panelSwitch"
            visible: header.hasSwitch
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 43
            height: 26
            radius: 13
            color: header.checked ? overlay.accent : (overlay.darkSurface ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(0.47, 0.47, 0.5, 0.22))
            Rectangle {
                width: 22
                height: 22
                radius: 11
                anchors.verticalCenter: parent.verticalCenter
                x: header.checked !== parent.LayoutMirroring.enabled ? parent.width - width - 2 : 2
                color: "white"
            }
            DloTapArea {
                anchors.fill: parent
                onClicked: header.toggled(!header.checked)
            }
        }
    }

    component SelectRow: Rectangle {
        id: row
        property bool selected: false
        default property alias items: leading.data
        signal chosen()
        width: parent ? parent.width : 0
        height: 40
        radius: 11
        color: selected ? overlay.palette.selectionFill : "transparent"
        border.width: selected ? 1 : 0
        border.color: overlay.tinted(0.65)
        Row {
            id: leading
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.right: check.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
        }
        Glyph {
            id: check
            anchors.right: parent.right
            anchors.rightMargin: 10
            symbol: "checkmark.circle.fill"
            visible: row.selected
            color: overlay.accent
            font.pixelSize: 17
        }
        DloTapArea {
            anchors.fill: parent
            onClicked: row.chosen()
        }
    }

    component AccentButton: Rectangle {
        id: accentButton
        property string title
        property string symbol
        signal clicked()
        width: parent ? parent.width : 0
        height: 36
        radius: 10
        color: overlay.accent
        Row {
            anchors.centerIn: parent
            spacing: 5
            width: Math.min(implicitWidth, accentButton.width - 16)
            Glyph {
                visible: accentButton.symbol.length > 0
                symbol: accentButton.symbol
                color: "white"
                font.pixelSize: 14
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, accentButton.width - 40)
                text: accentButton.title
                color: "white"
                font.pixelSize: 13
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }
        DloTapArea {
            anchors.fill: parent
            onClicked: accentButton.clicked()
        }
    }

    Component {
        id: aspectPanel
        Column {
            objectName: "aspectPanel"
            spacing: 6
            Header {
                symbol: "aspectratio"
                title: L10n.t("dropdown.aspectTitle", overlay.language)
            }
            Repeater {
                model: overlay.model.aspectRows
                delegate: SelectRow {
                    id: aspectRow
                    required property int ratio
                    required property string text
                    required property string subtitle
                    required property size frame
                    required selected
                    objectName: "aspectRow" + ratio
                    onChosen: overlay.model.chooseAspectRatio(aspectRow.ratio)
                    Item {
                        width: 20
                        height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle {
                            anchors.centerIn: parent
                            width: aspectRow.frame.width
                            height: aspectRow.frame.height
                            radius: 3
                            color: "transparent"
                            border.width: 1.6
                            border.color: aspectRow.selected ? overlay.accent
                                          : (overlay.darkSurface ? Qt.rgba(1, 1, 1, 0.65) : DloTheme.inkSecondary)
                        }
                    }
                    Text {
                        width: 38
                        anchors.verticalCenter: parent.verticalCenter
                        text: aspectRow.text
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: aspectRow.selected ? overlay.accent : overlay.palette.text
                        horizontalAlignment: Text.AlignLeft
                    }
                    Text {
                        objectName: "aspectSubtitle"
                        anchors.verticalCenter: parent.verticalCenter
                        // What the frame, the ratio and the two gaps leave.
                        width: Math.max(0, parent.width - 20 - 38 - 2 * parent.spacing)
                        text: aspectRow.subtitle
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: overlay.palette.detail
                        // Long names shrink a little before they are cut.
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }
        }
    }

    Component {
        id: timerPanel
        Column {
            objectName: "timerPanel"
            spacing: 6
            Header {
                symbol: "timer"
                title: L10n.t("dropdown.timerTitle", overlay.language)
            }
            Repeater {
                model: overlay.model.timerRows
                delegate: SelectRow {
                    id: timerRow
                    required property int option
                    required property string symbol
                    required property string text
                    required selected
                    objectName: "timerRow" + option
                    onChosen: overlay.model.chooseTimer(timerRow.option)
                    Glyph {
                        width: 20
                        horizontalAlignment: Text.AlignHCenter
                        symbol: timerRow.symbol
                        font.pixelSize: 16
                        color: timerRow.selected ? overlay.accent : overlay.palette.detail
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - 30)
                        text: timerRow.text
                        font.pixelSize: 14
                        font.weight: timerRow.selected ? Font.Bold : Font.Medium
                        color: timerRow.selected ? overlay.accent : overlay.palette.text
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    component SquareButton: Rectangle {
        id: square
        property string symbol
        property string label
        property color ink
        signal clicked()
        width: 28
        height: 28
        radius: 7
        Text {
            anchors.centerIn: parent
            text: square.label.length > 0 ? square.label : DloSymbols.glyph(square.symbol)
            font.family: square.label.length > 0 ? Qt.application.font.family : DloSymbols.fontFamily
            font.pixelSize: square.label.length > 0 ? 11 : 15
            font.weight: Font.Bold
            color: square.ink
        }
        DloTapArea {
            anchors.fill: parent
            onClicked: square.clicked()
        }
    }

    Component {
        id: codePanel
        Column {
            objectName: "productCodePanel"
            spacing: 6
            Header {
                strong: true
                hasSwitch: true
                symbol: "number.square.fill"
                title: L10n.t("sku.quickTitle", overlay.language)
                checked: overlay.model.store ? overlay.model.store.cameraCodeStampEnabled : false
                onToggled: (on) => overlay.model.setCodeStampEnabled(on)
            }
            Rectangle {
                width: parent.width
                height: 38
                radius: 10
                color: overlay.darkSurface ? Qt.rgba(1, 1, 1, 0.08) : DloTheme.studioBg
                border.width: 1
                border.color: overlay.palette.border
                TextInput {
                    id: field
                    objectName: "codeTemplateField"
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    verticalAlignment: TextInput.AlignVCenter
                    horizontalAlignment: TextInput.AlignLeft
                    clip: true
                    text: overlay.model.codeTemplate
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: overlay.palette.text
                    selectByMouse: true
                    maximumLength: overlay.model.codeTemplateMaxLength
                    onTextEdited: overlay.model.editCodeTemplate(text)
                }
                Text {
                    visible: field.text.length === 0
                    anchors.fill: field
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                    text: overlay.model.codePlaceholder
                    font: field.font
                    color: overlay.palette.detail
                    elide: Text.ElideRight
                }
            }
            Text {
                objectName: "codeTemplateLimit"
                visible: overlay.model.codeTemplateLimitText.length > 0
                width: parent.width
                text: overlay.model.codeTemplateLimitText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: DloTheme.coralAccent
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Item {
                width: parent.width
                height: 30
                Text {
                    objectName: "nextCodePreview"
                    anchors.left: parent.left
                    anchors.leftMargin: 4
                    anchors.right: buttons.left
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: overlay.model.nextCodePreview
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    color: overlay.accent
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    SquareButton {
                        objectName: "codeDecrease"
                        symbol: "minus"
                        ink: overlay.palette.text
                        color: overlay.darkSurface ? Qt.rgba(1, 1, 1, 0.1) : DloTheme.studioBg
                        onClicked: overlay.model.decreaseNextCode()
                    }
                    SquareButton {
                        objectName: "codeIncrease"
                        symbol: "plus"
                        ink: "white"
                        color: overlay.accent
                        onClicked: overlay.model.increaseNextCode()
                    }
                    SquareButton {
                        objectName: "codeReset"
                        label: "1"
                        ink: overlay.accent
                        color: overlay.palette.selectionFill
                        onClicked: overlay.model.resetNextCode()
                    }
                }
            }
            Item { width: 1; height: 2 }
            AccentButton {
                objectName: "codeDone"
                title: L10n.t("common.done", overlay.language)
                onClicked: overlay.model.closeDropdown()
            }
        }
    }

    Component {
        id: templatePanel
        Column {
            objectName: "templatePanel"
            spacing: 6
            Header {
                strong: true
                hasSwitch: true
                symbol: "rectangle.3.group.fill"
                title: L10n.t("tpl.dropdownTitle", overlay.language)
                checked: overlay.model.store ? overlay.model.store.cameraTemplateEnabled : false
                onToggled: (on) => overlay.model.setTemplateEnabled(on)
            }
            Flickable {
                id: list
                width: parent.width
                height: Math.min(220, rows.implicitHeight)
                contentHeight: rows.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: rows
                    width: list.width
                    spacing: 4
                    Repeater {
                        model: overlay.model.templateRows
                        delegate: Rectangle {
                            id: templateRow
                            required property int index
                            required property string templateId
                            required property string name
                            required property string symbol
                            required property string count
                            required property bool selected
                            objectName: "templateRow" + index
                            width: rows.width
                            height: 44
                            radius: 10
                            color: templateRow.selected ? overlay.palette.selectionFill : "transparent"
                            border.width: templateRow.selected ? 1 : 0
                            border.color: overlay.tinted(0.6)
                            Row {
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.right: tick.left
                                anchors.rightMargin: 4
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                Glyph {
                                    width: 20
                                    horizontalAlignment: Text.AlignHCenter
                                    symbol: templateRow.symbol
                                    font.pixelSize: 15
                                    color: templateRow.selected ? overlay.accent : overlay.palette.detail
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 28
                                    spacing: 1
                                    Text {
                                        width: parent.width
                                        text: templateRow.name
                                        font.pixelSize: 13
                                        font.weight: templateRow.selected ? Font.Bold : Font.Medium
                                        color: templateRow.selected ? overlay.accent : overlay.palette.text
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        horizontalAlignment: Text.AlignLeft
                                    }
                                    Text {
                                        width: parent.width
                                        text: templateRow.count
                                        font.pixelSize: 11
                                        color: overlay.palette.detail
                                        elide: Text.ElideRight
                                        horizontalAlignment: Text.AlignLeft
                                    }
                                }
                            }
                            Glyph {
                                id: tick
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                visible: templateRow.selected
                                symbol: "checkmark.circle.fill"
                                color: overlay.accent
                                font.pixelSize: 17
                            }
                            DloTapArea {
                                anchors.fill: parent
                                onClicked: overlay.model.chooseTemplate(templateRow.templateId)
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 2 }
            AccentButton {
                objectName: "manageTemplates"
                symbol: "plus.rectangle.on.rectangle"
                title: L10n.t("tpl.manageBtn", overlay.language)
                onClicked: overlay.model.manageTemplates()
            }
        }
    }
}
