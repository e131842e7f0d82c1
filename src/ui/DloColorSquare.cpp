/*
 * Paints a colour field for one hue by laying two gradients over each other inside a rounded clip.
 * Changes to hue or radius reach the painter through their notify signals, which schedule the
 * repaint.
 */
#include "ui/DloColorSquare.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

DloColorSquare::DloColorSquare(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DloColorSquare::hueChanged, this, [this] { update(); });
    // The radius is a MEMBER property with no setter of its own, so its signal is the place to
    // hook the repaint.
    connect(this, &DloColorSquare::radiusChanged, this, [this] { update(); });
}

void DloColorSquare::setHue(qreal hue)
{
    hue = std::clamp<qreal>(hue, 0, 1);
    // qFuzzyCompare is relative and unreliable near zero; adding 1 to both sides makes it usable
    // over 0…1.
    if (qFuzzyCompare(hue + 1, m_hue + 1))
        return;
    m_hue = hue;
    emit hueChanged();
}

void DloColorSquare::paint(QPainter *painter)
{
    const QRectF r(0, 0, width(), height());
    if (r.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(r, m_radius, m_radius);
    painter->setClipPath(shape);
    // White to the full hue across, then black rising from the bottom: each pixel is exactly the
    // HSV colour of its place.
    QLinearGradient across(r.topLeft(), r.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(m_hue, 1, 1));
    painter->fillRect(r, across);
    QLinearGradient down(r.topLeft(), r.bottomLeft());
    // At the centre with hue 0, the first gradient gives about (255, 128, 128), and half-opaque
    // black halves it to (128, 64, 64): saturation and value 0.5.
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, QColor(0, 0, 0, 255));
    painter->fillRect(r, down);
}
