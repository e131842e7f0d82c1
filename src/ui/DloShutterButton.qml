import QtQuick
import Rudiru
import Rudiru

// The round shutter of the camera screens. A completed tap plays the medium impact and then
// reports `tapped`; the button shrinks while a finger rests on it, also after sliding off.
Item {
    id: button
    property bool isVideoMode: false
    property bool isRecording: false
    signal tapped()

    readonly property bool isPressed: area.pressed

    implicitWidth: 74
    implicitHeight: 74

    Item {
        anchors.fill: parent
        scale: button.isPressed ? 0.92 : 1
        Behavior on scale { NumberAnimation { duration: 90; easing.type: Easing.OutQuad } }

        Rectangle {
            objectName: "shutterRing"
            anchors.centerIn: parent
            width: 74
            height: 74
            radius: 37
            color: "transparent"
            border.width: 3.5
            border.color: DloTheme.coralAccent
        }

        Rectangle {
            objectName: "shutterCore"
            anchors.centerIn: parent
            readonly property bool recordingLook: button.isVideoMode && button.isRecording
            width: !button.isVideoMode ? 60 : recordingLook ? 30 : 58
            height: width
            radius: !button.isVideoMode ? 30 : recordingLook ? 10 : 29
            color: !button.isVideoMode ? "white" : recordingLook ? DloTheme.systemRed : DloTheme.coralAccent
            Behavior on width { enabled: button.isVideoMode; NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }
            Behavior on radius { enabled: button.isVideoMode; NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }
            Behavior on color { enabled: button.isVideoMode; ColorAnimation { duration: 160; easing.type: Easing.InOutQuad } }
        }
    }

    DloTapArea {
        id: area
        anchors.fill: parent
        focusRadius: width / 2 + 3
        onClicked: {
            DloHaptics.medium();
            button.tapped();
        }
    }
}
