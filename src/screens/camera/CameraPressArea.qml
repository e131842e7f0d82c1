import QtQuick

// The toolbar gesture of the camera screen: a tap, or a press held 0.24 s without moving
// further than the drag threshold. After a long press the release is no tap.
MouseArea {
    signal tapped()
    signal longPressed()

    pressAndHoldInterval: 240
    onClicked: tapped()
    onPressAndHold: longPressed()
}
