import QtQuick
import Rudiru

// The picker of the camera's framing guide: a card per guide with the guide drawn live, and the
// anti-flip switch for top-down shots. The sheet stays open after a pick.
Item {
    id: sheet
    required property AppStateStore store
    required property CameraService camera
    signal dismissRequested()

    objectName: "framingGuidesSheet"
    implicitHeight: column.implicitHeight + 20

    FramingGuidesSheetModel {
        id: vm
        store: sheet.store
        camera: sheet.camera
    }

    Rectangle {
        anchors.fill: parent
        color: DloTheme.studioBg
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.top: parent.top
        anchors.topMargin: 16
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(30, antiFlip.height)

            Text {
                objectName: "guidesTitle"
                anchors.left: parent.left
                anchors.right: antiFlip.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t("guide.title", sheet.store.language)
                font.pixelSize: 19
                font.bold: true
                color: DloTheme.inkPrimary
                elide: Text.ElideRight
            }

            Rectangle {
                id: antiFlip
                objectName: "antiFlipSwitch"
                anchors.right: close.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                readonly property color tint: vm.antiFlipOn ? DloTheme.emeraldLock : DloTheme.inkSecondary
                width: antiFlipRow.implicitWidth + 20
                height: antiFlipRow.implicitHeight + 12
                radius: height / 2
                color: vm.antiFlipOn ? DloTheme.emeraldTint : DloTheme.studioCard
                border.width: 1
                border.color: vm.antiFlipOn
                    ? Qt.rgba(DloTheme.emeraldLock.r, DloTheme.emeraldLock.g, DloTheme.emeraldLock.b, 0.45)
                    : DloTheme.studioBorder
                Row {
                    id: antiFlipRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: DloSymbols.glyph(vm.antiFlipOn ? "lock.rotation" : "arrow.triangle.2.circlepath")
                        font.family: DloSymbols.fontFamily
                        font.pixelSize: 13
                        color: antiFlip.tint
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.t("guide.antiFlip", sheet.store.language)
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: antiFlip.tint
                    }
                }
                DloTapArea { anchors.fill: parent; onClicked: vm.toggleAntiFlip() }
            }

            Rectangle {
                id: close
                objectName: "guidesClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                radius: 15
                color: DloTheme.studioCard
                border.width: 1
                border.color: DloTheme.studioBorder
                Text {
                    anchors.centerIn: parent
                    text: DloSymbols.glyph("xmark")
                    font.family: DloSymbols.fontFamily
                    font.pixelSize: 15
                    color: DloTheme.inkSecondary
                }
                DloTapArea { anchors.fill: parent; focusRadius: height / 2 + 3; onClicked: sheet.dismissRequested() }
            }
        }

        Grid {
            id: grid
            columns: 2
            columnSpacing: 12
            rowSpacing: 12
            readonly property real cardWidth: Math.max(10, (width - columnSpacing) / 2)
            width: parent.width

            Repeater {
                model: vm.cards
                delegate: Rectangle {
                    id: card
                    required property int guide
                    required property string title
                    required property string symbol
                    required property string badge
                    required property bool selected
                    readonly property bool off: guide === Dlo.FramingGuideType.guideOff
                    objectName: "guideCard" + guide
                    width: grid.cardWidth
                    height: cardColumn.implicitHeight + 20
                    radius: 16
                    color: DloTheme.studioCard
                    border.width: selected ? 2 : 1
                    border.color: selected ? DloTheme.coralAccent : DloTheme.studioBorder

                    Column {
                        id: cardColumn
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 10

                        Rectangle {
                            width: parent.width
                            height: 76
                            radius: 12
                            color: card.selected ? DloTheme.cameraBg : "#F1F3F6"
                            FramingGuideOverlayView {
                                visible: !card.off
                                x: 8
                                y: 3
                                width: parent.width - 16
                                height: 70
                                guide: card.guide
                                isLevelAligned: card.selected
                                lineOpacity: card.selected ? 0.95 : 0.78
                            }
                            Text {
                                visible: card.off
                                anchors.centerIn: parent
                                text: DloSymbols.glyph("nosign")
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 26
                                color: card.selected ? Qt.rgba(1, 1, 1, 0.85) : DloTheme.inkSecondary
                            }
                            Rectangle {
                                visible: !card.off
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: 6
                                width: badge.implicitWidth + 12
                                height: badge.implicitHeight + 4
                                radius: height / 2
                                color: card.selected ? DloTheme.coralAccent
                                                     : Qt.rgba(DloTheme.studioCard.r, DloTheme.studioCard.g,
                                                               DloTheme.studioCard.b, 0.9)
                                Text {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: card.badge
                                    font.pixelSize: 10
                                    font.bold: true
                                    color: card.selected ? "white" : DloTheme.inkSecondary
                                }
                            }
                        }

                        Row {
                            width: parent.width
                            spacing: 6
                            Text {
                                id: symbol
                                anchors.verticalCenter: parent.verticalCenter
                                text: DloSymbols.glyph(card.symbol)
                                font.family: DloSymbols.fontFamily
                                font.pixelSize: 14
                                color: card.selected ? DloTheme.coralAccent : DloTheme.inkSecondary
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - symbol.width - 6
                                text: card.title
                                font.pixelSize: 13
                                font.weight: card.selected ? Font.DemiBold : Font.Medium
                                color: DloTheme.inkPrimary
                                maximumLineCount: 1
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 11
                                elide: Text.ElideRight
                            }
                        }
                    }

                    DloTapArea { anchors.fill: parent; onClicked: vm.selectGuide(card.guide) }
                }
            }
        }
    }
}
