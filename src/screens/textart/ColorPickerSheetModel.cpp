/*
 * Keeps one colour in two forms: HSV for the square and strip, RGB for the hex text and the
 * result. Picks go through setHsv, typed and opening colours through setColor, and both end in
 * colorChanged. open() records the layer and row that accept() hands back with the colour;
 * cancel() only closes.
 */
#include "screens/textart/ColorPickerSheetModel.h"

#include "models/DloHexColor.h"

#include <QRegularExpression>

#include <algorithm>

ColorPickerSheetModel::ColorPickerSheetModel(QObject *parent) : QObject(parent) {}

QString ColorPickerSheetModel::hex() const
{
    return DloHexColor::fromColor(m_color);
}

void ColorPickerSheetModel::open(const QString &layerId, bool plate, const QColor &current)
{
    m_layerId = layerId;
    m_plate = plate;
    m_shown = true;
    // A grey leaves the hue alone in setColor, so without this it would show the hue of the
    // previous opening.
    m_hue = 0;
    setColor(current.isValid() ? current.toRgb() : QColor(Qt::white));
    emit shownChanged();
}

void ColorPickerSheetModel::pickInSquare(qreal x, qreal y)
{
    // The square's top is full value, so y 0.25 gives value 0.75.
    setHsv(m_hue, std::clamp<qreal>(x, 0, 1), 1 - std::clamp<qreal>(y, 0, 1));
}

void ColorPickerSheetModel::pickHue(qreal fraction)
{
    setHsv(std::clamp<qreal>(fraction, 0, 1), m_saturation, m_value);
}

bool ColorPickerSheetModel::editHex(const QString &text)
{
    static const QRegularExpression sixDigits(QStringLiteral("^#?[0-9A-Fa-f]{6}$"));
    const QString trimmed = text.trimmed();
    if (!sixDigits.match(trimmed).hasMatch())
        return false;
    setColor(QColor::fromString(trimmed.startsWith(QLatin1Char('#')) ? trimmed : QLatin1Char('#') + trimmed));
    return true;
}

void ColorPickerSheetModel::accept()
{
    if (!m_shown)
        return;
    // Closed before picked goes out, so a handler that opens the sheet again is not undone.
    m_shown = false;
    emit shownChanged();
    emit picked(m_layerId, m_plate, m_color);
}

void ColorPickerSheetModel::cancel()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit shownChanged();
}

// The exact colour is kept, so a typed or stored hex comes back unchanged through HSV rounding.
void ColorPickerSheetModel::setColor(const QColor &color)
{
    m_color = QColor(color.red(), color.green(), color.blue());
    const float h = m_color.hsvHueF();
    if (h >= 0)
        m_hue = h;
    m_saturation = m_color.hsvSaturationF();
    m_value = m_color.valueF();
    emit colorChanged();
}

void ColorPickerSheetModel::setHsv(qreal hue, qreal saturation, qreal value)
{
    m_hue = hue;
    m_saturation = saturation;
    m_value = value;
    // Hue 1 is the same red as 0, but m_hue keeps the 1 so the strip's marker stays at its end.
    const QColor c = QColor::fromHsvF(hue >= 1 ? 0 : hue, saturation, value).toRgb();
    m_color = QColor(c.red(), c.green(), c.blue());
    emit colorChanged();
}
