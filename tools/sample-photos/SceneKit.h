#pragma once

// Drawing pieces shared by the sample photos and the cut-out evaluation scenes: studio
// surfaces, soft shadows, texture, shading and the camera-like finish. Deterministic.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace scenekit {

constexpr double kPi = 3.14159265358979323846;

struct Rng {
    std::uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double((state >> 33) & 0xFFFFFF) / double(0xFFFFFF);
    }
};

inline QImage blank(int w, int h) { return QImage(w, h, QImage::Format_ARGB32_Premultiplied); }

inline void blurInPlace(QImage& layer, double sigma)
{
    cv::Mat m(layer.height(), layer.width(), CV_8UC4, layer.bits(), size_t(layer.bytesPerLine()));
    cv::GaussianBlur(m, m, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
}

// A blurred dark shape drawn under the product.
inline void softShadow(QImage& canvas, const QPainterPath& shape, double sigma, double opacity)
{
    QImage layer = blank(canvas.width(), canvas.height());
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, QColor(20, 14, 10));
    }
    blurInPlace(layer, sigma);
    QPainter p(&canvas);
    p.setOpacity(opacity);
    p.drawImage(0, 0, layer);
}

// Wall-and-floor studio surface with a soft light from the upper left.
inline void studioSurface(QImage& canvas, QColor wallTop, QColor wallBottom, QColor floorFar, QColor floorNear,
                   double horizon)
{
    const int w = canvas.width(), h = canvas.height();
    QPainter p(&canvas);
    QLinearGradient wall(0, 0, 0, h * horizon);
    wall.setColorAt(0, wallTop);
    wall.setColorAt(1, wallBottom);
    p.fillRect(QRectF(0, 0, w, h * horizon), wall);
    QLinearGradient floor(0, h * horizon, 0, h);
    floor.setColorAt(0, floorFar);
    floor.setColorAt(1, floorNear);
    p.fillRect(QRectF(0, h * horizon, w, h * (1 - horizon)), floor);
    QLinearGradient seam(0, h * horizon - 40, 0, h * horizon + 40);
    seam.setColorAt(0, QColor(0, 0, 0, 0));
    seam.setColorAt(0.5, QColor(0, 0, 0, 18));
    seam.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, h * horizon - 40, w, 80), seam);
    QRadialGradient light(w * 0.3, h * 0.15, std::max(w, h) * 0.9);
    light.setColorAt(0, QColor(255, 255, 255, 60));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(canvas.rect(), light);
}

// Sensor-like noise, a vignette and the colour cast, applied last.
inline void finish(QImage& canvas, double rMul, double gMul, double bMul, std::uint64_t seed)
{
    Rng rng{seed};
    const int w = canvas.width(), h = canvas.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / w, dy = (y - h / 2.0) / h;
            const double vignette = 1.0 - 0.28 * (dx * dx + dy * dy);
            const double n = (rng.next() - 0.5) * 5.0;
            const QRgb c = line[x];
            const auto channel = [&](int v, double mul) {
                return std::clamp(int(std::lround(v * mul * vignette + n)), 0, 255);
            };
            line[x] = qRgb(channel(qRed(c), rMul), channel(qGreen(c), gMul), channel(qBlue(c), bMul));
        }
    }
}

inline void texture(QImage& canvas, const QRectF& area, QColor ink, int strokes, double length, std::uint64_t seed)
{
    Rng rng{seed};
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(area);
    for (int i = 0; i < strokes; ++i) {
        const double x = area.left() + rng.next() * area.width();
        const double y = area.top() + rng.next() * area.height();
        QColor c = ink;
        c.setAlphaF(ink.alphaF() * (0.4 + 0.6 * rng.next()));
        p.setPen(QPen(c, 1.5 + rng.next() * 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(x + length * (0.5 + rng.next()), y + (rng.next() - 0.5) * 6));
    }
}

inline QLinearGradient sideShading(double left, double right, QColor dark, QColor light, QColor edge)
{
    QLinearGradient g(left, 0, right, 0);
    g.setColorAt(0, dark);
    g.setColorAt(0.38, light);
    g.setColorAt(0.8, dark);
    g.setColorAt(1, edge);
    return g;
}

inline void bottleHighlights(QPainter& p, const QRectF& r)
{
    QLinearGradient hl(r.left(), 0, r.right(), 0);
    hl.setColorAt(0.0, QColor(255, 255, 255, 0));
    hl.setColorAt(0.14, QColor(255, 255, 255, 150));
    hl.setColorAt(0.22, QColor(255, 255, 255, 0));
    hl.setColorAt(0.82, QColor(255, 255, 255, 0));
    hl.setColorAt(0.88, QColor(255, 255, 255, 80));
    hl.setColorAt(0.94, QColor(255, 255, 255, 0));
    p.fillRect(r, hl);
}

} // namespace scenekit
