#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The saturation/value field of a colour picker for one hue: saturation grows to the right, value
// grows upwards. Painted, because the software scene graph has no shaders to draw it with.
class DloColorSquare : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // 0…1 around the colour wheel.
    Q_PROPERTY(qreal hue READ hue WRITE setHue NOTIFY hueChanged)
    Q_PROPERTY(qreal radius MEMBER m_radius NOTIFY radiusChanged)

public:
    explicit DloColorSquare(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    qreal hue() const { return m_hue; }
    void setHue(qreal hue);

signals:
    void hueChanged();
    void radiusChanged();

private:
    qreal m_hue = 0;
    qreal m_radius = 0;
};
