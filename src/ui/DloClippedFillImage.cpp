/*
 * Paints the part of an image that covers the item, through a rounded clip. The setters store a
 * value, signal it and schedule a repaint; paint then derives the source rectangle from the
 * current sizes, so a resize needs no stored geometry.
 */
#include "ui/DloClippedFillImage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

DloClippedFillImage::DloClippedFillImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DloClippedFillImage::setImage(const QImage &image)
{
    // Bindings hand the same picture back often (every card when one of them changes).
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void DloClippedFillImage::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

QRectF DloClippedFillImage::fillSourceRect(QSizeF imageSize, QSizeF frameSize)
{
    if (imageSize.isEmpty() || frameSize.isEmpty())
        return {};
    // The larger ratio makes the image cover both sides. A 400×200 image in a 100×100 frame gives
    // max(0.25, 0.5) = 0.5, so 200×200 source pixels are visible, starting at (100, 0).
    const qreal scale = std::max(frameSize.width() / imageSize.width(),
                                 frameSize.height() / imageSize.height());
    const QSizeF visible(frameSize.width() / scale, frameSize.height() / scale);
    return QRectF(QPointF((imageSize.width() - visible.width()) / 2,
                          (imageSize.height() - visible.height()) / 2),
                  visible);
}

void DloClippedFillImage::paint(QPainter *painter)
{
    if (!isVisible())
        return;
    const QRectF frame(0, 0, width(), height());
    if (m_image.isNull() || frame.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // A code drawn with smooth off keeps hard module edges.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth());
    QPainterPath clip;
    // Half the shorter side is the limit, so an oversized radius gives a pill or circle: 50 on a
    // 60×40 frame becomes 20.
    const qreal radius = std::min({m_cornerRadius, frame.width() / 2, frame.height() / 2});
    clip.addRoundedRect(frame, radius, radius);
    painter->setClipPath(clip);
    painter->drawImage(frame, m_image, fillSourceRect(m_image.size(), frame.size()));
}

void DloClippedFillImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    // paint returns early while the item is hidden, so becoming visible must ask for a fresh
    // paint.
    if (change == ItemVisibleHasChanged && value.boolValue)
        update();
    QQuickPaintedItem::itemChange(change, value);
}
