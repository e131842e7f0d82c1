import QtQuick
import QtQuick.Window

Window {
    id: window
    width: 430
    height: 880
    visible: true
    color: "#111111"
    title: "Rudiru"

    Text {
        objectName: "placeholderTitle"
        anchors.centerIn: parent
        text: "Rudiru"
        color: "white"
        font.pixelSize: 28
    }
}
