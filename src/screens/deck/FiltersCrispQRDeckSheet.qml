import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Rudiru

// The filter deck: the tab bar, the selected tab's content in a scroll area, and the QR button
// under every tab. All values live in the store; `model` only shapes them.
Rectangle {
    id: deck
    required property AppStateStore store
    readonly property FiltersCrispQRDeckModel model: deckModel
    signal qrSheetRequested()

    objectName: "filtersDeckSheet"
    color: DloTheme.studioBg

    FiltersCrispQRDeckModel {
        id: deckModel
        store: deck.store
        onQrSheetRequested: deck.qrSheetRequested()
    }

    // Sub-tab bar: a capsule at the leading edge.
    Rectangle {
        id: tabBar
        objectName: "deckTabBar"
        anchors.top: parent.top
        anchors.topMargin: 14
        anchors.left: parent.left
        anchors.leftMargin: 16
        width: Math.min(tabRow.implicitWidth + 6, deck.width - 32)
        height: 36
        radius: height / 2
        color: DloTheme.studioCard
        border.width: 1
        border.color: DloTheme.studioBorder

        Row {
            id: tabRow
            anchors.centerIn: parent
            spacing: 3
            Repeater {
                model: deckModel.tabs
                delegate: Rectangle {
                    id: tab
                    required property int index
                    required property string title
                    required property bool selected
                    objectName: "deckTab_" + index
                    width: Math.min(tabText.implicitWidth + 20, (deck.width - 32 - 12) / 3)
                    height: 30
                    radius: 15
                    color: tab.selected ? DloTheme.coralAccent : "transparent"
                    Text {
                        id: tabText
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        text: tab.title
                        color: tab.selected ? "white" : DloTheme.inkSecondary
                        font.pixelSize: 12
                        font.weight: tab.selected ? Font.DemiBold : Font.Medium
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    DloTapArea { anchors.fill: parent; onClicked: deckModel.selectTab(tab.index) }
                }
            }
        }
    }

    Flickable {
        id: content
        objectName: "deckContent"
        anchors.top: tabBar.bottom
        anchors.topMargin: 12
        anchors.bottom: qrButton.top
        anchors.bottomMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        contentWidth: width
        contentHeight: tabContent.implicitHeight + 8
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        Loader {
            id: tabContent
            x: 16
            width: content.width - 32
            sourceComponent: deckModel.tabIndex === 0 ? filtersTab
                           : deckModel.tabIndex === 1 ? crispTab : recipesTab
            // Each tab opens at its top.
            onSourceComponentChanged: content.contentY = 0
        }
    }

    Component {
        id: filtersTab
        Column {
            spacing: 12

            ListView {
                objectName: "deckCategories"
                width: parent.width
                height: 32
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: deckModel.categories
                delegate: Rectangle {
                    id: chip
                    required property int index
                    required property string title
                    required property bool selected
                    objectName: "deckCategory_" + index
                    width: chipText.implicitWidth + 26
                    height: 30
                    radius: 15
                    color: chip.selected ? DloTheme.coralTint : DloTheme.studioCard
                    border.width: 1
                    border.color: chip.selected ? DloTheme.coralAccent : DloTheme.studioBorder
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.title
                        color: chip.selected ? DloTheme.coralAccent : DloTheme.inkSecondary
                        font.pixelSize: 12
                        font.weight: chip.selected ? Font.DemiBold : Font.Medium
                    }
                    DloTapArea { anchors.fill: parent; onClicked: deckModel.selectCategory(chip.index) }
                }
            }

            ListView {
                objectName: "deckPresetStrip"
                width: parent.width
                height: 124
                orientation: ListView.Horizontal
                spacing: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: deckModel.presetCards
                delegate: Rectangle {
                    id: card
                    required property int index
                    required property string presetId
                    required property string name
                    required property bool selected
                    required property string badge
                    required property bool hasPicture
                    required property var picture
                    objectName: "presetCard_" + index
                    y: 2
                    width: 84
                    height: 120
                    radius: 14
                    color: DloTheme.studioCard
                    border.width: 1
                    border.color: card.selected ? Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g,
                                                          DloTheme.coralAccent.b, 0.45)
                                                 : DloTheme.studioBorder

                    Item {
                        id: picture
                        x: 5
                        y: 5
                        width: 74
                        height: 84
                        Rectangle {
                            anchors.fill: parent
                            radius: 12
                            color: DloTheme.studioBorder
                            visible: !card.hasPicture
                        }
                        Loader {
                            anchors.fill: parent
                            active: card.hasPicture
                            sourceComponent: DloClippedFillImage {
                                objectName: "presetPicture"
                                cornerRadius: 12
                                image: card.picture
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 12
                            color: "transparent"
                            border.width: card.selected ? 2.5 : 1
                            border.color: card.selected ? DloTheme.coralAccent : DloTheme.studioBorder
                        }
                        Rectangle {
                            objectName: "presetBadge"
                            visible: card.selected
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: 5
                            width: badgeText.implicitWidth + 10
                            height: badgeText.implicitHeight + 4
                            radius: height / 2
                            color: DloTheme.coralAccent
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: card.badge
                                color: "white"
                                font.pixelSize: 9
                                font.bold: true
                            }
                        }
                    }
                    Text {
                        anchors.top: picture.bottom
                        anchors.topMargin: 6
                        x: 5
                        width: 74
                        text: card.name
                        color: card.selected ? DloTheme.coralAccent : DloTheme.inkPrimary
                        font.pixelSize: 11
                        font.weight: card.selected ? Font.Bold : Font.Medium
                        horizontalAlignment: Text.AlignHCenter
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    DloTapArea { anchors.fill: parent; onClicked: deckModel.tapPreset(card.presetId) }
                }
            }

            Column {
                width: parent.width
                spacing: 8
                Repeater {
                    model: deckModel.quickSliders
                    delegate: DloPrecisionSliderRow {
                        id: quickSlider
                        required property int index
                        required property string field
                        required title
                        required value
                        objectName: "deckQuickSlider_" + index
                        width: parent.width
                        from: 0
                        to: 100
                        unit: "%"
                        labelWidth: 118
                        onValueEdited: (v) => deckModel.setRecipeValue(quickSlider.field, v)
                    }
                }
            }
        }
    }

    Component {
        id: crispTab
        Column {
            spacing: 10

            Repeater {
                model: deckModel.crispSliders
                delegate: DloPrecisionSliderRow {
                    id: crispSlider
                    required property int index
                    required property string field
                    required title
                    required value
                    objectName: "deckCrispSlider_" + index
                    width: parent.width
                    from: 0
                    to: 100
                    unit: "%"
                    labelWidth: 118
                    onValueEdited: (v) => deckModel.setRecipeValue(crispSlider.field, v)
                }
            }

            Rectangle {
                objectName: "deckHueBox"
                width: parent.width
                height: hueColumn.implicitHeight + 24
                radius: 14
                color: DloTheme.studioCard
                border.width: 1
                border.color: DloTheme.studioBorder

                Column {
                    id: hueColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10

                    Row {
                        id: swatches
                        width: parent.width
                        spacing: Math.max(2, Math.min(8, (width - 8 * 30) / 7))
                        Repeater {
                            model: deckModel.bandSwatches
                            delegate: Item {
                                id: swatch
                                required property int index
                                required property color color
                                required property bool edited
                                required property bool selected
                                objectName: "deckBand_" + index
                                width: 30
                                height: 30
                                Rectangle {
                                    anchors.fill: parent
                                    radius: width / 2
                                    color: "transparent"
                                    border.width: 2
                                    border.color: swatch.selected ? DloTheme.inkPrimary : "transparent"
                                }
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 24
                                    height: 24
                                    radius: 12
                                    color: swatch.color
                                    Rectangle {
                                        objectName: "deckBandDot"
                                        anchors.centerIn: parent
                                        width: 6
                                        height: 6
                                        radius: 3
                                        color: "white"
                                        visible: swatch.edited
                                    }
                                }
                                DloTapArea { anchors.fill: parent; onClicked: deckModel.selectBand(swatch.index) }
                            }
                        }
                    }

                    Repeater {
                        model: deckModel.bandSliders
                        delegate: RowLayout {
                            id: bandRow
                            required property int index
                            required property int field
                            required property string icon
                            required property real from
                            required property real to
                            required property real value
                            required property string valueText
                            objectName: "deckBandSlider_" + index
                            width: hueColumn.width
                            spacing: 10
                            Text {
                                Layout.preferredWidth: 24
                                text: DloSymbols.glyph(bandRow.icon)
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 16
                                color: deckModel.selectedBandColor
                                horizontalAlignment: Text.AlignHCenter
                            }
                            Slider {
                                id: bandSlider
                                Layout.fillWidth: true
                                from: bandRow.from
                                to: bandRow.to
                                value: bandRow.value
                                stepSize: 0
                                onMoved: deckModel.setBandValue(bandRow.field, value)
                                background: Rectangle {
                                    x: bandSlider.leftPadding
                                    y: bandSlider.topPadding + bandSlider.availableHeight / 2 - height / 2
                                    width: bandSlider.availableWidth
                                    height: 4
                                    radius: 2
                                    color: DloTheme.studioBorder
                                    Rectangle {
                                        x: bandSlider.mirrored ? parent.width - width : 0
                                        width: (bandSlider.mirrored ? 1 - bandSlider.visualPosition : bandSlider.visualPosition) * parent.width
                                        height: parent.height
                                        radius: 2
                                        color: deckModel.selectedBandColor
                                    }
                                }
                                handle: Rectangle {
                                    x: bandSlider.leftPadding + bandSlider.visualPosition * (bandSlider.availableWidth - width)
                                    y: bandSlider.topPadding + bandSlider.availableHeight / 2 - height / 2
                                    width: 22
                                    height: 22
                                    radius: 11
                                    color: "white"
                                    border.width: 1
                                    border.color: DloTheme.studioBorder
                                }
                            }
                            Text {
                                objectName: "deckBandValue"
                                Layout.preferredWidth: 38
                                text: bandRow.valueText
                                color: DloTheme.inkPrimary
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                horizontalAlignment: Text.AlignRight
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: recipesTab
        Column {
            spacing: 12

            Rectangle {
                objectName: "deckQRCard"
                width: parent.width
                height: 118
                radius: 16
                color: DloTheme.studioCard
                border.width: 1
                border.color: DloTheme.studioBorder

                Row {
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 14

                    Rectangle {
                        objectName: "deckQRTile"
                        width: 94
                        height: 94
                        radius: 10
                        color: deckModel.hasQrPreview ? "white" : DloTheme.studioBg
                        border.width: deckModel.hasQrPreview ? 1 : 0
                        border.color: DloTheme.studioBorder
                        DloClippedFillImage {
                            objectName: "deckQRImage"
                            anchors.fill: parent
                            anchors.margins: 6
                            smooth: false
                            image: deckModel.qrPreviewImage
                            visible: deckModel.hasQrPreview
                        }
                    }

                    Column {
                        width: parent.width - 94 - 14
                        spacing: 6
                        Text {
                            width: parent.width
                            text: L10n.t("batch.qrCardTitle", deck.store.language)
                            color: DloTheme.inkPrimary
                            font.pixelSize: 14
                            font.bold: true
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        Text {
                            objectName: "deckActiveRecipeName"
                            width: parent.width
                            text: deckModel.activeRecipeName
                            color: DloTheme.coralAccent
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        Rectangle {
                            objectName: "deckSaveRecipe"
                            width: Math.min(parent.width, saveRow.implicitWidth + 20)
                            height: saveRow.implicitHeight + 12
                            radius: height / 2
                            color: DloTheme.studioBg
                            border.width: 1
                            border.color: DloTheme.studioBorder
                            Row {
                                id: saveRow
                                anchors.centerIn: parent
                                spacing: 5
                                Text {
                                    text: DloSymbols.glyph("plus.circle.fill")
                                    font.family: DloSymbols.fontFamily
                                    font.pixelSize: 14
                                    color: DloTheme.inkPrimary
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: L10n.t("deck.saveRecipe", deck.store.language)
                                    color: DloTheme.inkPrimary
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            DloTapArea { anchors.fill: parent; onClicked: deckModel.saveRecipe() }
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 8
                Repeater {
                    model: deckModel.savedRows
                    delegate: Rectangle {
                        id: row
                        required property int index
                        required property string recipeId
                        required property string name
                        required property string metrics
                        required property bool active
                        objectName: "savedRecipe_" + index
                        width: parent.width
                        height: rowLayout.implicitHeight + 20
                        radius: 12
                        color: row.active ? DloTheme.coralTint : DloTheme.studioCard
                        border.width: 1
                        border.color: row.active ? DloTheme.coralAccent : DloTheme.studioBorder
                        RowLayout {
                            id: rowLayout
                            x: 12
                            width: parent.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            Text {
                                text: DloSymbols.glyph(row.active ? "checkmark.circle.fill" : "slider.horizontal.3")
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 18
                                color: row.active ? DloTheme.coralAccent : DloTheme.inkSecondary
                            }
                            Column {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: row.name
                                    color: DloTheme.inkPrimary
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                }
                                Text {
                                    width: parent.width
                                    text: row.metrics
                                    color: DloTheme.inkSecondary
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                            Text {
                                text: DloSymbols.glyph("qrcode")
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 16
                                color: DloTheme.inkSecondary
                            }
                        }
                        DloTapArea { anchors.fill: parent; onClicked: deckModel.applySavedRecipe(row.recipeId) }
                    }
                }
            }
        }
    }

    Rectangle {
        id: qrButton
        objectName: "deckQRButton"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 14
        height: 46
        radius: 14
        color: DloTheme.coralAccent
        Row {
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: DloSymbols.glyph("qrcode.viewfinder")
                font.family: DloSymbols.fontFamily
                font.pixelSize: 18
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t("deck.scanShareQR", deck.store.language)
                font.pixelSize: 14
                font.bold: true
                color: "white"
            }
        }
        DloTapArea { anchors.fill: parent; onClicked: deckModel.openQRSheet() }
    }
}
