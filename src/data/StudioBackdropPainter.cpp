#include "data/StudioBackdropPainter.h"

#include "models/DloHexColor.h"
#include "models/StudioBackdropPreset.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <numbers>
#include <vector>

namespace StudioBackdropPainter {

QColor colorFromHex(const QString &text)
{
    return DloHexColor::readSixDigits(text, DloHexColor::Scan::digitsOnly).value_or(QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1.0f));
}

namespace {

QColor rgba(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

void drawMarbleVeins(QPainter &p, double W, double H)
{
    struct Vein { double sx, sy, c1x, c1y, c2x, c2y, ex, ey, width; };
    static constexpr Vein veins[] = {
        {0.05, 0.18, 0.37, 0.27, 0.64, 0.41, 0.92, 0.48, 2.2},
        {0.12, 0.62, 0.44, 0.54, 0.60, 0.42, 0.88, 0.34, 1.5},
        {0.00, 0.78, 0.32, 0.87, 0.48, 0.87, 0.76, 0.94, 1.8},
        {0.28, 0.08, 0.60, 0.00, 0.70, 0.34, 0.98, 0.26, 1.1},
        {0.18, 0.86, 0.50, 0.95, 0.67, 0.67, 0.95, 0.74, 1.3},
    };
    const double c = std::max(W / 800.0, 1.0);
    for (const Vein &v : veins) {
        QPainterPath path(QPointF(v.sx * W, v.sy * H));
        path.cubicTo(v.c1x * W, v.c1y * H, v.c2x * W, v.c2y * H, v.ex * W, v.ey * H);
        QPen pen(rgba(0.48, 0.48, 0.48, 0.11), v.width * c, Qt::SolidLine, Qt::RoundCap);
        p.strokePath(path, pen);
    }
}

void drawTravertineBands(QPainter &p, double W, double H)
{
    for (int i = 0; i < 26; ++i) {
        const double top = double(i) / 26.0 * H;
        const double height = (double((7 * i) % 5) * 0.003 + 0.008) * H;
        p.fillRect(QRectF(0, top, W, height), rgba(0.56, 0.46, 0.34, 0.03 + 0.015 * (i % 4)));
    }
}

void drawWoodGrain(QPainter &p, double W, double H, bool isDark)
{
    const QColor color = isDark ? rgba(0.16, 0.10, 0.07, 0.28) : rgba(0.58, 0.42, 0.25, 0.14);
    const QPen pen(color, std::max(0.0016 * H, 1.0));
    for (int i = 0; i < 38; ++i) {
        const double y = double(i) / 38.0 * H;
        const double a = 0.006 * H * double(i % 3 + 1);
        QPainterPath path(QPointF(0, y));
        path.cubicTo(0.33 * W, y - a, 0.66 * W, y + a, W, (i % 2) ? y - a : y + a);
        p.strokePath(path, pen);
    }
}

QPainterPath rectPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

void drawSunlitWindowGobos(QPainter &p, double W, double H)
{
    QTransform rotation;
    rotation.translate(W / 2, H / 2);
    rotation.rotate(-0.44 * 180.0 / std::numbers::pi);
    const QColor bar = rgba(0.24, 0.20, 0.16, 0.14);
    // One path so overlapping bars are filled once, as a single shape would be.
    QPainterPath bars;
    bars.setFillRule(Qt::WindingFill);
    for (int k = -2; k <= 4; ++k)
        bars.addRect(QRectF(0.22 * W * k, -1.2 * H, 0.1 * W, 2.4 * H));
    bars.addRect(QRectF(-1.2 * W, -0.04 * H, 2.4 * W, 0.072 * W));
    // The bars reach far beyond the canvas; rasterising only the part the device shows keeps
    // each band's work to its own rows.
    const QRectF visible = p.worldTransform().inverted().mapRect(
        QRectF(0, 0, p.device()->width(), p.device()->height())).adjusted(-2, -2, 2, 2);
    p.fillPath(rotation.map(bars).intersected(rectPath(visible)), bar);

    QLinearGradient light(QPointF(0, 0), QPointF(0.85 * W, 0.85 * H));
    light.setColorAt(0, rgba(1, 0.96, 0.86, 0.34));
    light.setColorAt(1, rgba(1, 0.96, 0.86, 0));
    p.fillRect(QRectF(0, 0, W, H), light);
}

void drawSilkDrapes(QPainter &p, double W, double H)
{
    for (int i = 0; i < 5; ++i) {
        const double u = (0.23 * i - 0.05) * W;
        QLinearGradient band(QPointF(u, 0), QPointF(u + 0.26 * W, 0.35 * H));
        band.setColorAt(0, rgba(1, 1, 1, 0));
        band.setColorAt(0.38, rgba(1, 1, 1, 0.24));
        band.setColorAt(0.72, rgba(0.68, 0.44, 0.44, 0.12));
        band.setColorAt(1, rgba(1, 1, 1, 0));
        // Drawn without extension: only the strip between the two end lines is painted.
        QPainterPath strip;
        const QPointF dir(0.26 * W, 0.35 * H);
        const QPointF normal(-dir.y(), dir.x());
        const double far = 4.0 * std::max(W, H) / std::hypot(normal.x(), normal.y());
        const QPointF a(u, 0);
        strip.moveTo(a + normal * far);
        strip.lineTo(a - normal * far);
        strip.lineTo(a + dir - normal * far);
        strip.lineTo(a + dir + normal * far);
        strip.closeSubpath();
        p.fillPath(strip, band);
    }
}

void drawSoftBokeh(QPainter &p, double W, double H)
{
    struct Spot { double x, y, r, alpha; };
    static constexpr Spot spots[] = {
        {0.18, 0.20, 0.14, 0.34}, {0.76, 0.16, 0.18, 0.28}, {0.52, 0.28, 0.11, 0.26},
        {0.86, 0.42, 0.13, 0.24}, {0.12, 0.44, 0.10, 0.25}, {0.36, 0.14, 0.09, 0.30},
        {0.66, 0.38, 0.08, 0.22},
    };
    const double side = std::min(W, H);
    for (const Spot &s : spots) {
        const QPointF centre(s.x * W, s.y * H);
        const double radius = s.r * side;
        QRadialGradient g(centre, radius);
        g.setColorAt(0, rgba(1, 0.98, 0.94, s.alpha));
        g.setColorAt(1, rgba(1, 0.98, 0.94, 0));
        QPainterPath disc;
        disc.addEllipse(centre, radius, radius);
        p.fillPath(disc, g);
    }
}

void drawTerrazzoChips(QPainter &p, double W, double H)
{
    quint64 state = 0x5EED7E22A220ULL;
    auto draw = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double((state >> 33) & 0xFFFF) / 65535.0;
    };
    static const QColor palette[] = {
        withAlpha(colorFromHex(QStringLiteral("#C8B8A6")), 0.42),
        withAlpha(colorFromHex(QStringLiteral("#9DA6AE")), 0.36),
        withAlpha(colorFromHex(QStringLiteral("#D7A995")), 0.34),
        withAlpha(colorFromHex(QStringLiteral("#8F9D8E")), 0.32),
        withAlpha(colorFromHex(QStringLiteral("#6B6762")), 0.24),
    };
    for (int j = 0; j < 85; ++j) {
        const int n = 4 + j % 3;
        const double x = draw() * W;
        const double y = draw() * H;
        const double s = std::min(W, H) * (0.008 + 0.016 * draw());
        QPainterPath chip;
        chip.setFillRule(Qt::WindingFill);
        for (int k = 0; k < n; ++k) {
            const double angle = 2.0 * std::numbers::pi * k / n + 0.45 * draw();
            const double radius = s * (0.65 + 0.5 * draw());
            const QPointF corner(x + radius * std::cos(angle), y + radius * std::sin(angle));
            if (k == 0)
                chip.moveTo(corner);
            else
                chip.lineTo(corner);
        }
        chip.closeSubpath();
        p.fillPath(chip, palette[j % 5]);
    }
}

void drawPodium(QPainter &p, double W, double H, bool marble)
{
    const double pw = 0.72 * W;
    const double px = (W - pw) / 2;
    const double bh = 0.165 * H;
    const double eh = 0.11 * H;
    const double ty = 0.775 * H;
    const QRectF bottomEllipse(px, ty + bh - eh / 2, pw, eh);
    const QRectF topEllipse(px, ty - eh / 2, pw, eh);

    // Contact shadow: an elliptical radial falloff under the cylinder.
    QRectF shadow = bottomEllipse.adjusted(-0.09 * pw, -0.18 * eh, 0.09 * pw, 0.18 * eh);
    shadow.translate(0.015 * W, 0.2 * eh);
    {
        p.save();
        p.translate(shadow.center());
        p.scale(1.0, shadow.height() / std::max(shadow.width(), 1.0));
        const double r = shadow.width() / 2;
        QRadialGradient g(QPointF(0, 0), r);
        g.setColorAt(0, rgba(0, 0, 0, 0.22));
        g.setColorAt(1, rgba(0, 0, 0, 0));
        QPainterPath disc;
        disc.addEllipse(QPointF(0, 0), r, r);
        p.fillPath(disc, g);
        p.restore();
    }

    const char *body[3] = {"#E4E8EE", "#F5F7FA", "#CDD4DF"};
    const char *top[2] = {"#FAFBFC", "#E6EAF0"};
    const char *travBody[3] = {"#D5C5AF", "#ECE2D3", "#BEA98E"};
    const char *travTop[2] = {"#F4ECE0", "#DFD1BD"};
    const char **bodyColors = marble ? body : travBody;
    const char **topColors = marble ? top : travTop;

    QPainterPath bodyPath;
    bodyPath.setFillRule(Qt::WindingFill);
    bodyPath.addRect(QRectF(px, ty, pw, bh));
    bodyPath.addEllipse(bottomEllipse);
    p.save();
    p.setClipPath(bodyPath);
    QLinearGradient bodyGradient(QPointF(px, 0), QPointF(px + pw, 0));
    bodyGradient.setColorAt(0, colorFromHex(QString::fromLatin1(bodyColors[0])));
    bodyGradient.setColorAt(0.36, colorFromHex(QString::fromLatin1(bodyColors[1])));
    bodyGradient.setColorAt(1, colorFromHex(QString::fromLatin1(bodyColors[2])));
    p.fillRect(bodyPath.boundingRect(), bodyGradient);

    const double detailWidth = std::max(0.002 * W, 1.2);
    if (marble) {
        QPainterPath vein(QPointF(px + 0.08 * pw, ty + 0.25 * bh));
        vein.cubicTo(px + 0.3 * pw, ty + 0.62 * bh, px + 0.52 * pw, ty + 0.44 * bh,
                     px + 0.72 * pw, ty + 0.88 * bh);
        p.strokePath(vein, QPen(rgba(0.42, 0.42, 0.42, 0.14), detailWidth));
    } else {
        const QPen line(rgba(0.48, 0.39, 0.29, 0.15), detailWidth);
        for (int k = 1; k <= 7; ++k) {
            const double y = ty + double(k) / 8.0 * bh;
            QPainterPath path(QPointF(px, y));
            path.lineTo(px + pw, y);
            p.strokePath(path, line);
        }
    }
    p.restore();

    QPainterPath topPath;
    topPath.addEllipse(topEllipse);
    p.save();
    p.setClipPath(topPath);
    QLinearGradient topGradient(topEllipse.topLeft(), topEllipse.bottomRight());
    topGradient.setColorAt(0, colorFromHex(QString::fromLatin1(topColors[0])));
    topGradient.setColorAt(1, colorFromHex(QString::fromLatin1(topColors[1])));
    p.fillRect(topEllipse, topGradient);
    p.restore();

    QPainterPath rim;
    rim.addEllipse(topEllipse.adjusted(0.5, 0.5, -0.5, -0.5));
    p.strokePath(rim, QPen(rgba(1, 1, 1, 0.65), std::max(0.0022 * W, 1.0)));
}

// Everything above the pattern: base gradient, soft light, floor and horizon shade.
void paintLayers(QPainter &p, const StudioBackdropPreset &preset, double W, double H)
{
    const QColor primary = colorFromHex(preset.primaryHex);
    const QColor secondary = colorFromHex(preset.secondaryHex);

    QLinearGradient base(QPointF(W / 2, 0), QPointF(W / 2, H));
    base.setColorAt(0, primary);
    base.setColorAt(1, secondary);
    p.fillRect(QRectF(0, 0, W, H), base);

    const double lightRadius = 0.72 * std::max(W, H);
    QRadialGradient light(QPointF(0.45 * W, 0.16 * H), lightRadius);
    light.setColorAt(0, rgba(1, 1, 1, 0.32));
    light.setColorAt(1, rgba(1, 1, 1, 0));
    QPainterPath lightDisc;
    lightDisc.addEllipse(QPointF(0.45 * W, 0.16 * H), lightRadius, lightRadius);
    p.fillPath(lightDisc, light);

    QLinearGradient floor(QPointF(0, 0.66 * H), QPointF(0, H));
    floor.setColorAt(0, withAlpha(primary, 0.55));
    floor.setColorAt(1, withAlpha(secondary, 0.88));
    p.fillRect(QRectF(0, 0.66 * H, W, H - 0.66 * H), floor);

    QLinearGradient horizon(QPointF(0, 0.62 * H), QPointF(0, 0.70 * H));
    horizon.setColorAt(0, rgba(0, 0, 0, 0));
    horizon.setColorAt(0.5, rgba(0, 0, 0, 0.045));
    horizon.setColorAt(1, rgba(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0.62 * H, W, 0.08 * H), horizon);

    const QString &style = preset.styleKind;
    if (style == QLatin1String("marble_podium")) {
        drawMarbleVeins(p, W, H);
        drawPodium(p, W, H, true);
    } else if (style == QLatin1String("travertine")) {
        drawTravertineBands(p, W, H);
        drawPodium(p, W, H, false);
    } else if (style == QLatin1String("oak_wood")) {
        drawWoodGrain(p, W, H, preset.id == QLatin1String("studio_espresso_wood"));
    } else if (style == QLatin1String("sunlit_window")) {
        drawSunlitWindowGobos(p, W, H);
    } else if (style == QLatin1String("silk")) {
        drawSilkDrapes(p, W, H);
    } else if (style == QLatin1String("bokeh")) {
        drawSoftBokeh(p, W, H);
    } else if (style == QLatin1String("terrazzo")) {
        drawTerrazzoChips(p, W, H);
    }
}

} // namespace

QImage renderBackdropImage(const StudioBackdropPreset &preset, QSize size)
{
    const int width = std::max(size.width(), 32);
    const int height = std::max(size.height(), 32);
    QImage image(width, height, QImage::Format_RGB32);
    if (preset.id == QLatin1String("studio_pure_white")) {
        image.fill(Qt::white);
        return image;
    }

    // Each band paints the whole scene translated, clipped to its rows: the result is the
    // same as one pass (pixels depend only on their own position) but uses every core.
    const int bandCount = height >= 512 ? std::min(16, height / 128) : 1;
    std::vector<int> bands(bandCount);
    for (int i = 0; i < bandCount; ++i)
        bands[i] = i;
    auto paintBand = [&](int band) {
        const int y0 = height * band / bandCount;
        const int y1 = height * (band + 1) / bandCount;
        QImage view(image.scanLine(y0), width, y1 - y0, image.bytesPerLine(), QImage::Format_RGB32);
        QPainter p(&view);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(0, -y0);
        paintLayers(p, preset, double(width), double(height));
    };
    if (bandCount == 1)
        paintBand(0);
    else
        QtConcurrent::blockingMap(bands, paintBand);
    return image;
}

} // namespace StudioBackdropPainter
