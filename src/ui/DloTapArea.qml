import QtQuick
import Rudiru

// A press area that is also a keyboard button: Tab reaches it, Space or Enter presses it as a
// click does, and the focus ring shows where the keyboard is. A press area that is no button (a
// backdrop, a blocker) stays a plain MouseArea.
MouseArea {
    id: area
    // The ring's corners, following the button's shape.
    property real focusRadius: 10

    activeFocusOnTab: true
    // A focused button keeps its keys from the screen's shortcuts (Space takes the shot).
    Keys.onShortcutOverride: (event) => event.accepted = DloKeyboard.pressesButton(event.key)
    Keys.onPressed: (event) => {
        if (!DloKeyboard.pressesButton(event.key))
            return;
        event.accepted = true;
        if (!event.isAutoRepeat)
            area.clicked(null);
    }

    DloFocusRing {
        shown: area.activeFocus
        radius: area.focusRadius
    }
}
