import QtQuick
import QtQuick.Controls.Basic
import Rudiru

// Types or edits one layer's text. The presenter lends the text and its own title, done label and
// placeholder; every keystroke goes straight back through `text` (it is neither trimmed nor
// checked). The editor takes focus a moment after the sheet appears, so the keyboard comes up.
TextArtSheetFrame {
    id: sheet
    property string text
    property string placeholder
    property alias doneLabel: sheet.doneText
    signal dismissRequested()

    objectName: "textArtInputSheet"
    onDoneTapped: {
        DloHaptics.selection();
        sheet.dismissRequested();
    }

    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        height: Math.max(130, Math.min(200, editor.contentHeight + editor.topPadding + editor.bottomPadding + 20))
        radius: 16
        color: DloTheme.studioCard
        border.color: Qt.rgba(DloTheme.coralAccent.r, DloTheme.coralAccent.g, DloTheme.coralAccent.b, 0.45)
        border.width: 1.5

        Text {
            visible: editor.text.length === 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 14
            text: sheet.placeholder
            color: Qt.rgba(DloTheme.inkSecondary.r, DloTheme.inkSecondary.g, DloTheme.inkSecondary.b, 0.65)
            font.pixelSize: 16
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }

        ScrollView {
            anchors.fill: parent
            anchors.margins: 10
            clip: true
            TextArea {
                id: editor
                objectName: "textArtInputEditor"
                text: sheet.text
                onTextChanged: if (sheet.text !== text) sheet.text = text
                wrapMode: TextEdit.Wrap
                color: DloTheme.inkPrimary
                font.pixelSize: 17
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignLeft
                padding: 4
                background: null
            }
        }
    }

    Timer {
        interval: 120
        running: true
        onTriggered: editor.forceActiveFocus()
    }
}
