#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The keyboard's stand-ins for taps and drags: which keys press a focused button, and where an
// arrow key moves a focused slider.
namespace DloKeyboard {

// Space, Return, Enter (keypad) and Select.
bool pressesButton(int key);
// The value after one arrow key on a slider over from…to: right and up add one step, left and
// down take one away (left and right swap on a mirrored slider); clamped to the range. Nothing
// for any other key.
std::optional<double> sliderValueAfter(int key, double value, double from, double to, double step, bool mirrored);

} // namespace DloKeyboard

class DloKeyboardQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DloKeyboard)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE bool pressesButton(int key) const { return DloKeyboard::pressesButton(key); }
    // Moves a Qt Quick Controls slider as a drag would (value, then `moved`); true when the key
    // was an arrow.
    Q_INVOKABLE bool stepSlider(QObject *slider, int key, double step) const;
};
