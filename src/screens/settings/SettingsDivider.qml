import QtQuick
import Rudiru

// The hairline between rows of a settings card.
Rectangle {
    width: parent ? parent.width : 0
    height: 1
    color: DloTheme.studioBorder
}
