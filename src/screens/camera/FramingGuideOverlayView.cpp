/*
 * A Qt Quick item that keeps a guide type, a level flag and an opacity, and leaves the drawing to
 * FramingGuidePainter. A setter that changes a value emits changed() and schedules a repaint with
 * update().
 */
#include "screens/camera/FramingGuideOverlayView.h"

#include "screens/camera/FramingGuidePainter.h"

FramingGuideOverlayView::FramingGuideOverlayView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Mouse and touch input stay with the items beneath the guide.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
    setAntialiasing(true);
}

void FramingGuideOverlayView::setGuide(FramingGuideType guide)
{
    if (m_guide == guide)
        return;
    m_guide = guide;
    emit changed();
    update();
}

void FramingGuideOverlayView::setIsLevelAligned(bool aligned)
{
    if (m_levelAligned == aligned)
        return;
    m_levelAligned = aligned;
    emit changed();
    update();
}

void FramingGuideOverlayView::setLineOpacity(double opacity)
{
    if (m_lineOpacity == opacity)
        return;
    m_lineOpacity = opacity;
    emit changed();
    update();
}

void FramingGuideOverlayView::paint(QPainter *painter)
{
    FramingGuidePainter::paint(*painter, size(), m_guide, m_levelAligned, m_lineOpacity);
}
