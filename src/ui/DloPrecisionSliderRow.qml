import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Rudiru

// The labelled slider row of the tuning panels. The value belongs to the caller: bind `value` and
// write back what `valueEdited` reports.
Rectangle {
    id: row
    property string title
    property real value
    property real from: 0
    property real to: 1
    property string unit
    property bool darkSurface: false
    property real labelWidth: 90
    // What one arrow key moves the value by: one unit of the value shown.
    property real keyStep: 1
    signal valueEdited(real value)

    readonly property color ink: darkSurface ? "white" : DloTheme.inkPrimary

    implicitHeight: layout.implicitHeight + 20
    implicitWidth: layout.implicitWidth + 28
    radius: 12
    color: darkSurface ? DloTheme.cameraSurface : DloTheme.studioCard
    border.width: 1
    border.color: darkSurface ? DloTheme.cameraBorder : DloTheme.studioBorder

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Text {
            objectName: "sliderTitle"
            Layout.preferredWidth: row.labelWidth
            Layout.maximumWidth: row.labelWidth
            Layout.alignment: Qt.AlignVCenter
            text: row.title
            color: row.ink
            font.pixelSize: 13
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignLeft
            // One line: shrink to 80 %, then cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.floor(13 * 0.8)
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Slider {
            id: slider
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            from: row.from
            to: row.to
            value: row.value
            stepSize: 0
            onMoved: row.valueEdited(value)
            Keys.onPressed: (event) => event.accepted = DloKeyboard.stepSlider(slider, event.key, row.keyStep)
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 4
                radius: 2
                color: row.darkSurface ? Qt.rgba(1, 1, 1, 0.2) : DloTheme.studioBorder
                Rectangle {
                    x: slider.mirrored ? parent.width - width : 0
                    width: (slider.mirrored ? 1 - slider.visualPosition : slider.visualPosition) * parent.width
                    height: parent.height
                    radius: 2
                    color: DloTheme.coralAccent
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 22
                height: 22
                radius: 11
                color: "white"
                border.width: 1
                border.color: row.darkSurface ? Qt.rgba(0, 0, 0, 0.3) : DloTheme.studioBorder
                DloFocusRing {
                    shown: slider.visualFocus
                    radius: width / 2
                }
            }
        }

        Text {
            objectName: "sliderValue"
            Layout.preferredWidth: 44
            Layout.alignment: Qt.AlignVCenter
            text: DloSliderLabel.text(row.value, row.unit)
            color: row.darkSurface ? Qt.rgba(1, 1, 1, 0.9) : DloTheme.inkPrimary
            font.pixelSize: 13
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignRight
        }
    }
}
