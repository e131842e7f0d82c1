import QtQuick
import Rudiru

// The side deck's backdrop and clarity sliders.
Column {
    id: sliders
    required property LiveCameraViewModel model
    property int language
    spacing: 8
    DloPrecisionSliderRow {
        objectName: "backdropBrightSlider"
        width: parent.width
        title: L10n.t("slider.backdropBright", sliders.language)
        labelWidth: 96
        from: 0
        to: 100
        unit: "%"
        value: sliders.model.backdropBright
        onValueEdited: (value) => sliders.model.setBackdropBright(value)
    }
    DloPrecisionSliderRow {
        objectName: "crispClaritySlider"
        width: parent.width
        title: L10n.t("slider.crispClarity", sliders.language)
        labelWidth: 96
        from: 0
        to: 100
        unit: "%"
        value: sliders.model.crispClarity
        onValueEdited: (value) => sliders.model.setCrispClarity(value)
    }
}
