#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The value label of the precision slider row: the value rounded half away from zero, as a plain
// integer without grouping, followed directly by the unit. A value that is not a finite number or
// does not fit a 64-bit integer once rounded shows a dash instead of the number.
namespace DloSliderLabel {
QString text(double value, const QString &unit);
// A hue band's offset: whole number, halves away from zero, "+" from 1 up.
QString signedText(double value);
}

class DloSliderLabelQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DloSliderLabel)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString text(double value, const QString &unit) const { return DloSliderLabel::text(value, unit); }
};
