import QtQuick
import Rudiru

// The toolbar gesture of the camera screen: a tap, or a press held 0.24 s without moving
// further than the drag threshold. After a long press the release is no tap. Space or Enter on
// the focused control is a tap.
DloTapArea {
    signal tapped()
    signal longPressed()

    pressAndHoldInterval: 240
    onClicked: tapped()
    onPressAndHold: longPressed()
}
