/*
 * Draws either a single centred line or a rounded frame with fill and stroke, using one pen
 * prepared for both. The properties are plain members sharing one signal, and that signal
 * schedules the repaint.
 */
#include "ui/DloDashedFrame.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

DloDashedFrame::DloDashedFrame(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DloDashedFrame::lookChanged, this, [this] { update(); });
}

void DloDashedFrame::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_strokeColor, m_strokeWidth);
    // Square or round caps would lengthen each dash by a stroke width and eat into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!m_dashPattern.isEmpty() && m_strokeWidth > 0) {
        // QPen counts dashes in stroke widths.
        QList<qreal> pattern;
        // A 6-point dash with a 2-point stroke becomes 3. The width check above also keeps this
        // from dividing by zero.
        for (qreal length : m_dashPattern)
            pattern.append(length / m_strokeWidth);
        pen.setDashPattern(pattern);
    }
    const QRectF box = boundingRect();
    if (m_line) {
        painter->setPen(pen);
        if (box.width() >= box.height())
            painter->drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        else
            painter->drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        return;
    }
    // A stroke is centred on its path, so without this inset its outer half would fall outside the
    // item.
    const qreal inset = m_strokeWidth / 2;
    const QRectF frame = box.adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::min({m_radius, frame.width() / 2, frame.height() / 2});
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    if (m_fillColor.alpha() > 0)
        painter->fillPath(path, m_fillColor);
    // A pen of width 0 still draws a hairline in Qt, so no stroke has to mean no call.
    if (m_strokeWidth > 0 && m_strokeColor.alpha() > 0)
        painter->strokePath(path, pen);
}
