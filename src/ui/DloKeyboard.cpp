/*
 * Turns key presses into button presses and slider steps. The arithmetic works on plain numbers,
 * while stepSlider reads a slider's properties by name, applies the result and reports whether the
 * key was used.
 */
#include "ui/DloKeyboard.h"

#include <QMetaObject>
#include <QVariant>

#include <algorithm>

bool DloKeyboard::pressesButton(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

std::optional<double> DloKeyboard::sliderValueAfter(int key, double value, double from, double to, double step,
                                                    bool mirrored)
{
    int direction = 0;
    switch (key) {
    case Qt::Key_Up:
        direction = 1;
        break;
    case Qt::Key_Down:
        direction = -1;
        break;
    case Qt::Key_Right:
        direction = mirrored ? -1 : 1;
        break;
    case Qt::Key_Left:
        direction = mirrored ? 1 : -1;
        break;
    default:
        return std::nullopt;
    }
    // std::clamp needs its lower bound first, and from may be the larger end.
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    // A slider drawn from a larger to a smaller value still grows to the right.
    const double sign = to < from ? -1 : 1;
    // On a slider from 10 to 0 with step 1, Right takes 4 to 3, towards the right-hand end, and
    // leaves 0 at 0.
    return std::clamp(value + sign * direction * step, low, high);
}

bool DloKeyboardQml::stepSlider(QObject *slider, int key, double step) const
{
    if (!slider)
        return false;
    const std::optional<double> next = DloKeyboard::sliderValueAfter(
        key, slider->property("value").toDouble(), slider->property("from").toDouble(),
        slider->property("to").toDouble(), step, slider->property("mirrored").toBool());
    if (!next)
        return false;
    slider->setProperty("value", *next);
    // Setting value from code does not emit moved, so handlers waiting for user changes need this
    // call. It also runs when clamping left the value unchanged.
    QMetaObject::invokeMethod(slider, "moved");
    return true;
}
