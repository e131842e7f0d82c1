/*
 * Paints a capsule over its own blurred silhouette. A property setter goes through `changed`,
 * which drops the cached shadow and asks for a repaint. `paint` then lays out the capsule inside
 * the margin, fetches the shadow from `shadowImage`, which rebuilds it only when needed, and draws
 * fill and outline on top.
 */
#include "ui/DloShadowCapsule.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

QPainterPath capsulePath(const QRectF &rect)
{
    QPainterPath path;
    // Half the shorter side makes the short ends full semicircles: a 100 by 40 rectangle gets
    // radius 20.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

DloShadowCapsule::DloShadowCapsule(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// The cache is matched by size and pixel ratio alone, so a new colour, radius or offset would keep
// showing the old shadow if it were not cleared here.
void DloShadowCapsule::changed()
{
    m_shadowCache = QImage();
    emit lookChanged();
    update();
}

void DloShadowCapsule::setFillColor(const QColor &color) { m_fillColor = color; changed(); }
void DloShadowCapsule::setStrokeColor(const QColor &color) { m_strokeColor = color; changed(); }
void DloShadowCapsule::setShadowColor(const QColor &color) { m_shadowColor = color; changed(); }
void DloShadowCapsule::setShadowRadius(qreal radius) { m_shadowRadius = radius; changed(); }
void DloShadowCapsule::setShadowOffsetY(qreal offset) { m_shadowOffsetY = offset; changed(); }

qreal DloShadowCapsule::shadowMargin() const
{
    // The defaults, radius 12 and offset 6, give 18. The silhouette moved down by 6 then still has
    // 12 left below it for the blur.
    return std::ceil(m_shadowRadius + std::abs(m_shadowOffsetY));
}

// The capsule's silhouette, blurred; the blur radius reads as about two standard deviations.
QImage DloShadowCapsule::shadowImage(QSize size, qreal dpr)
{
    if (m_shadowCache.size() == size && qFuzzyCompare(m_shadowCache.devicePixelRatio(), dpr))
        return m_shadowCache;
    const qreal margin = shadowMargin() * dpr;
    QImage alpha(size, QImage::Format_Grayscale8);
    alpha.fill(0);
    {
        // The inner scope ends the painter before the pixels are handed to OpenCV.
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(capsulePath(QRectF(QPointF(margin, margin + m_shadowOffsetY * dpr),
                                      QSizeF(size) - QSizeF(2 * margin, 2 * margin))),
                   Qt::white);
    }
    // The matrix borrows the image's pixels without copying, so the blur writes straight back into
    // `alpha`, which must outlive it. The row stride is passed because QImage pads its rows.
    cv::Mat mat(alpha.height(), alpha.width(), CV_8UC1, alpha.bits(), size_t(alpha.bytesPerLine()));
    // The zero kernel size makes OpenCV derive it from sigma, which must then be positive; the
    // floor of 0.5 covers a radius of 0.
    const double sigma = std::max(0.5, m_shadowRadius * dpr / 2);
    cv::GaussianBlur(mat, mat, cv::Size(0, 0), sigma);

    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    const int a = m_shadowColor.alpha();
    // Coverage scales the shadow's own alpha: with alpha 61, a coverage of 128 gives 30. The image
    // format requires the colour to be premultiplied by that result.
    for (int y = 0; y < size.height(); ++y) {
        const uchar *src = alpha.constScanLine(y);
        auto *dst = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            dst[x] = qPremultiply(qRgba(m_shadowColor.red(), m_shadowColor.green(),
                                        m_shadowColor.blue(), src[x] * a / 255));
    }
    shadow.setDevicePixelRatio(dpr);
    m_shadowCache = shadow;
    return shadow;
}

void DloShadowCapsule::paint(QPainter *painter)
{
    if (!isVisible())
        return;
    const qreal margin = shadowMargin();
    const QRectF capsule(margin, margin, width() - 2 * margin, height() - 2 * margin);
    if (capsule.width() <= 0 || capsule.height() <= 0)
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounding up covers a fractional last pixel. Dividing back by the ratio when drawing keeps
    // one image pixel to one device pixel: 100.5 at ratio 1.5 becomes 151 pixels, drawn about
    // 100.67 wide.
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (m_shadowColor.alpha() > 0 && !pixels.isEmpty())
        painter->drawImage(QRectF(0, 0, pixels.width() / dpr, pixels.height() / dpr),
                           shadowImage(pixels, dpr));

    painter->setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide straddles its path, so the half-unit inset keeps the outline within the
    // capsule.
    const QPainterPath path = capsulePath(capsule.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->fillPath(path, m_fillColor);
    if (m_strokeColor.alpha() > 0) {
        painter->setPen(QPen(m_strokeColor, 1));
        painter->drawPath(path);
    }
}

void DloShadowCapsule::itemChange(ItemChange change, const ItemChangeData &value)
{
    // `paint` draws nothing while hidden, so becoming visible has to request a fresh one.
    if (change == ItemVisibleHasChanged && value.boolValue)
        update();
    QQuickPaintedItem::itemChange(change, value);
}
