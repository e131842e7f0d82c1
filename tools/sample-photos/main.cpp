// Renders the six sample product photos the app ships with: a product with
// shading on a plain or lightly textured surface, a soft shadow and a slight
// colour cast for the grading to fix. Deterministic: the same build gives the
// same pictures.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rng {
    std::uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double((state >> 33) & 0xFFFFFF) / double(0xFFFFFF);
    }
};

QImage blank(int w, int h) { return QImage(w, h, QImage::Format_ARGB32_Premultiplied); }

void blurInPlace(QImage& layer, double sigma)
{
    cv::Mat m(layer.height(), layer.width(), CV_8UC4, layer.bits(), size_t(layer.bytesPerLine()));
    cv::GaussianBlur(m, m, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
}

// A blurred dark shape drawn under the product.
void softShadow(QImage& canvas, const QPainterPath& shape, double sigma, double opacity)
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
void studioSurface(QImage& canvas, QColor wallTop, QColor wallBottom, QColor floorFar, QColor floorNear,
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
void finish(QImage& canvas, double rMul, double gMul, double bMul, std::uint64_t seed)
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

void texture(QImage& canvas, const QRectF& area, QColor ink, int strokes, double length, std::uint64_t seed)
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

QLinearGradient sideShading(double left, double right, QColor dark, QColor light, QColor edge)
{
    QLinearGradient g(left, 0, right, 0);
    g.setColorAt(0, dark);
    g.setColorAt(0.38, light);
    g.setColorAt(0.8, dark);
    g.setColorAt(1, edge);
    return g;
}

QImage handbag()
{
    QImage c = blank(2000, 1500);
    studioSurface(c, QColor(226, 221, 212), QColor(214, 208, 198), QColor(204, 196, 184), QColor(226, 220, 210),
                  0.58);
    texture(c, QRectF(0, 870, 2000, 630), QColor(150, 135, 115, 30), 900, 40, 11);
    QPainterPath shadow;
    shadow.addEllipse(QRectF(520, 1080, 1000, 110));
    softShadow(c, shadow, 28, 0.55);
    QPainter p(&c);
    p.setRenderHint(QPainter::Antialiasing);
    // Handle behind the body.
    QPainterPath handle;
    handle.moveTo(760, 640);
    handle.cubicTo(760, 330, 1240, 330, 1240, 640);
    p.setPen(QPen(QColor(120, 74, 42), 44, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle);
    p.setPen(QPen(QColor(168, 112, 70), 18, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle.translated(-6, -8));
    // Body: a soft trapezoid.
    QPainterPath body;
    body.moveTo(640, 600);
    body.lineTo(1360, 600);
    body.quadTo(1400, 600, 1410, 650);
    body.lineTo(1470, 1080);
    body.quadTo(1478, 1130, 1420, 1130);
    body.lineTo(580, 1130);
    body.quadTo(522, 1130, 530, 1080);
    body.lineTo(590, 650);
    body.quadTo(600, 600, 640, 600);
    p.fillPath(body, sideShading(530, 1470, QColor(150, 96, 58), QColor(208, 150, 100), QColor(118, 72, 40)));
    // Flap with stitching.
    QPainterPath flap;
    flap.moveTo(620, 610);
    flap.lineTo(1380, 610);
    flap.lineTo(1400, 820);
    flap.quadTo(1000, 900, 600, 820);
    flap.closeSubpath();
    p.fillPath(flap, sideShading(600, 1400, QColor(136, 86, 50), QColor(196, 138, 90), QColor(108, 66, 36)));
    p.setPen(QPen(QColor(235, 210, 170, 170), 4, Qt::DashLine));
    p.drawPath(QPainterPath(flap).translated(0, 0).simplified());
    // Buckle.
    QLinearGradient gold(960, 820, 1040, 900);
    gold.setColorAt(0, QColor(240, 210, 130));
    gold.setColorAt(0.5, QColor(180, 140, 60));
    gold.setColorAt(1, QColor(230, 196, 110));
    p.setPen(QPen(QColor(120, 90, 30), 3));
    p.setBrush(gold);
    p.drawRoundedRect(QRectF(955, 815, 90, 80), 14, 14);
    // Gloss along the body's lit side.
    QLinearGradient gloss(700, 0, 820, 0);
    gloss.setColorAt(0, QColor(255, 255, 255, 0));
    gloss.setColorAt(0.5, QColor(255, 240, 220, 45));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(body, gloss);
    p.end();
    finish(c, 1.05, 1.0, 0.9, 21);
    return c;
}

void bottleHighlights(QPainter& p, const QRectF& r)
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

QImage serum()
{
    QImage c = blank(1500, 2000);
    studioSurface(c, QColor(232, 236, 238), QColor(220, 225, 228), QColor(212, 216, 218), QColor(236, 238, 240),
                  0.62);
    // Faint marble veins on the table.
    Rng rng{5};
    {
        QPainter p(&c);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 9; ++i) {
            QPainterPath vein;
            double y = 1260 + rng.next() * 700;
            vein.moveTo(-50, y);
            for (int k = 1; k <= 6; ++k)
                vein.lineTo(k * 280, y + (rng.next() - 0.5) * 120 + k * 20);
            p.setPen(QPen(QColor(150, 158, 166, 40 + int(rng.next() * 40)), 2 + rng.next() * 3));
            p.drawPath(vein);
        }
    }
    QPainterPath shadow;
    shadow.addEllipse(QRectF(520, 1550, 560, 90));
    softShadow(c, shadow, 24, 0.5);
    QPainter p(&c);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF glass(560, 980, 380, 620);
    QPainterPath body;
    body.addRoundedRect(glass, 70, 70);
    p.fillPath(body, sideShading(glass.left(), glass.right(), QColor(150, 86, 30, 235), QColor(206, 136, 62, 235),
                                 QColor(120, 64, 20, 235)));
    // Liquid line and label.
    p.fillRect(QRectF(575, 1060, 350, 6), QColor(255, 220, 170, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(244, 238, 226));
    p.drawRoundedRect(QRectF(600, 1200, 300, 250), 10, 10);
    p.setPen(QColor(70, 60, 52));
    QFont font("Noto Serif", 44);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    p.setFont(font);
    p.drawText(QRectF(600, 1230, 300, 90), Qt::AlignCenter, "SERUM");
    QFont small("Noto Sans", 20);
    p.setFont(small);
    p.drawText(QRectF(600, 1320, 300, 60), Qt::AlignCenter, "vitamin C  ·  30 ml");
    p.fillRect(QRectF(660, 1400, 180, 3), QColor(70, 60, 52));
    bottleHighlights(p, glass);
    // Neck, collar and dropper bulb.
    p.fillRect(QRectF(690, 930, 120, 60), QColor(110, 62, 22));
    QLinearGradient metal(660, 0, 840, 0);
    metal.setColorAt(0, QColor(40, 40, 42));
    metal.setColorAt(0.4, QColor(110, 110, 114));
    metal.setColorAt(1, QColor(28, 28, 30));
    p.setBrush(metal);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(660, 820, 180, 130), 14, 14);
    QPainterPath bulb;
    bulb.addRoundedRect(QRectF(690, 600, 120, 240), 60, 60);
    p.fillPath(bulb, sideShading(690, 810, QColor(24, 24, 26), QColor(76, 76, 80), QColor(18, 18, 20)));
    p.end();
    finish(c, 0.98, 1.03, 0.99, 22);
    return c;
}

QImage croissantLatte()
{
    QImage c = blank(2000, 1500);
    {
        // Oak table seen from above: planks with grain.
        QPainter p(&c);
        p.setRenderHint(QPainter::Antialiasing);
        Rng rng{9};
        for (int plank = 0; plank < 6; ++plank) {
            const double y0 = plank * 250;
            const int tone = int(rng.next() * 18);
            p.fillRect(QRectF(0, y0, 2000, 250), QColor(178 - tone, 132 - tone, 90 - tone));
            for (int line = 0; line < 24; ++line) {
                QPainterPath grain;
                const double y = y0 + 8 + rng.next() * 234;
                const double amp = 3 + rng.next() * 8, phase = rng.next() * 6;
                grain.moveTo(0, y);
                for (int x = 40; x <= 2000; x += 40)
                    grain.lineTo(x, y + amp * std::sin(x / 260.0 + phase));
                p.setPen(QPen(QColor(110, 74, 44, 30 + int(rng.next() * 50)), 1.5 + rng.next() * 2.5));
                p.drawPath(grain);
            }
            p.fillRect(QRectF(0, y0 + 247, 2000, 3), QColor(80, 52, 30, 140));
        }
    }
    QPainterPath shadows;
    shadows.addEllipse(QPointF(1325, 765), 350, 350);
    shadows.addEllipse(QPointF(690, 860), 400, 190);
    softShadow(c, shadows, 30, 0.45);
    QPainter p(&c);
    p.setRenderHint(QPainter::Antialiasing);
    // Saucer, cup and latte.
    QRadialGradient saucer(1260, 690, 340);
    saucer.setColorAt(0, QColor(250, 249, 246));
    saucer.setColorAt(0.85, QColor(236, 234, 230));
    saucer.setColorAt(1, QColor(206, 204, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(saucer);
    p.drawEllipse(QPointF(1290, 730), 330, 330);
    p.setBrush(QColor(242, 240, 236));
    p.drawRoundedRect(QRectF(1500, 690, 170, 80), 40, 40);
    QRadialGradient cup(1250, 680, 260);
    cup.setColorAt(0, QColor(252, 251, 249));
    cup.setColorAt(1, QColor(222, 220, 216));
    p.setBrush(cup);
    p.drawEllipse(QPointF(1290, 730), 240, 240);
    QRadialGradient coffee(1290, 730, 205);
    coffee.setColorAt(0, QColor(196, 142, 94));
    coffee.setColorAt(0.8, QColor(150, 96, 56));
    coffee.setColorAt(1, QColor(96, 58, 30));
    p.setBrush(coffee);
    p.drawEllipse(QPointF(1290, 730), 205, 205);
    QPainterPath heart;
    heart.moveTo(1290, 850);
    heart.cubicTo(1150, 760, 1170, 610, 1290, 680);
    heart.cubicTo(1410, 610, 1430, 760, 1290, 850);
    p.fillPath(heart, QColor(246, 232, 210));
    // Croissant: overlapping lobes along an arc.
    for (int i = 6; i >= 0; --i) {
        const double t = (i - 3) / 3.0;
        const double angle = t * 1.05;
        const QPointF centre(690 + 300 * std::sin(angle), 880 - 130 * std::cos(angle) + 60);
        const double rx = 110 + 70 * (1 - std::abs(t)), ry = 85 + 60 * (1 - std::abs(t));
        p.save();
        p.translate(centre);
        p.rotate(angle * 57.3 + 90);
        QRadialGradient lobe(QPointF(-rx * 0.3, -ry * 0.35), std::max(rx, ry) * 1.3);
        lobe.setColorAt(0, QColor(236, 184, 104));
        lobe.setColorAt(0.55, QColor(204, 134, 58));
        lobe.setColorAt(1, QColor(140, 78, 28));
        p.setBrush(lobe);
        p.drawEllipse(QPointF(0, 0), ry, rx);
        p.setPen(QPen(QColor(120, 66, 24, 120), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(-ry * 0.9, -rx * 0.9, ry * 1.8, rx * 1.8), 30 * 16, 120 * 16);
        p.setPen(Qt::NoPen);
        p.restore();
    }
    p.end();
    finish(c, 1.04, 1.02, 0.88, 23);
    return c;
}

QImage cardigan()
{
    QImage c = blank(2000, 1500);
    c.fill(QColor(222, 214, 200));
    texture(c, c.rect(), QColor(170, 158, 138, 40), 5000, 22, 31);
    texture(c, c.rect(), QColor(255, 255, 250, 40), 3000, 18, 32);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(560, 200, 880, 1120), 60, 60);
    softShadow(c, outline.translated(18, 26), 26, 0.45);
    QPainter p(&c);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(560, 200, 880, 1120);
    p.fillPath(outline, QColor(168, 136, 104));
    // Rib knit: alternating light and dark columns with a chevron stitch.
    p.setClipPath(outline);
    for (double x = body.left(); x < body.right(); x += 22) {
        p.fillRect(QRectF(x, body.top(), 11, body.height()), QColor(186, 154, 120));
        for (double y = body.top(); y < body.bottom(); y += 22) {
            p.setPen(QPen(QColor(140, 110, 80, 120), 2));
            p.drawLine(QPointF(x, y), QPointF(x + 5.5, y + 8));
            p.drawLine(QPointF(x + 11, y), QPointF(x + 5.5, y + 8));
        }
    }
    // Ribbed hem.
    p.fillRect(QRectF(body.left(), body.bottom() - 120, body.width(), 120), QColor(150, 120, 90, 120));
    // Folded sleeves across the front.
    for (int side = 0; side < 2; ++side) {
        QPainterPath sleeve;
        const double x0 = side == 0 ? body.left() : body.right();
        const double dir = side == 0 ? 1 : -1;
        sleeve.moveTo(x0, 420);
        sleeve.lineTo(x0 + dir * 520, 760);
        sleeve.lineTo(x0 + dir * 470, 880);
        sleeve.lineTo(x0, 600);
        sleeve.closeSubpath();
        QLinearGradient shade(x0, 420, x0 + dir * 520, 880);
        shade.setColorAt(0, QColor(150, 120, 90, 200));
        shade.setColorAt(1, QColor(196, 164, 130, 220));
        p.fillPath(sleeve, shade);
    }
    p.setClipping(false);
    // V neck and placket with buttons.
    QPainterPath neck;
    neck.moveTo(860, 200);
    neck.lineTo(1000, 520);
    neck.lineTo(1140, 200);
    neck.closeSubpath();
    p.fillPath(neck, QColor(96, 76, 58));
    p.fillRect(QRectF(985, 520, 30, 800), QColor(150, 120, 88));
    for (int i = 0; i < 5; ++i) {
        const QPointF b(1000, 600 + i * 150);
        QRadialGradient g(b - QPointF(6, 6), 24);
        g.setColorAt(0, QColor(120, 84, 56));
        g.setColorAt(1, QColor(64, 42, 26));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(b, 22, 22);
        p.setBrush(QColor(40, 26, 16));
        for (int k = 0; k < 4; ++k)
            p.drawEllipse(b + QPointF(k % 2 ? 6 : -6, k / 2 ? 6 : -6), 3, 3);
    }
    p.end();
    finish(c, 1.03, 0.95, 1.02, 24);
    return c;
}

QImage perfume()
{
    QImage c = blank(1500, 2000);
    studioSurface(c, QColor(228, 222, 226), QColor(216, 210, 216), QColor(226, 220, 224), QColor(240, 236, 238),
                  0.6);
    QPainterPath shadow;
    shadow.addEllipse(QRectF(430, 1440, 640, 100));
    softShadow(c, shadow, 26, 0.5);
    const QRectF glass(450, 900, 600, 590);
    const auto drawBottle = [&](QPainter& p) {
        QPainterPath body;
        body.addRoundedRect(glass, 36, 36);
        p.fillPath(body, sideShading(glass.left(), glass.right(), QColor(214, 170, 168, 225),
                                     QColor(246, 218, 208, 225), QColor(190, 146, 146, 225)));
        QPainterPath inner;
        inner.addRoundedRect(glass.adjusted(60, 70, -60, -60), 20, 20);
        p.fillPath(inner, QColor(236, 186, 170, 200));
        p.setPen(QPen(QColor(255, 255, 255, 120), 4));
        p.drawPath(inner);
        bottleHighlights(p, glass);
        p.setPen(QColor(120, 80, 76));
        QFont font("Noto Serif", 40);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 12);
        p.setFont(font);
        p.drawText(QRectF(glass.left(), 1150, glass.width(), 80), Qt::AlignCenter, "LUMIÈRE");
        p.fillRect(QRectF(700, 860, 100, 50), QColor(210, 180, 120));
        QLinearGradient gold(560, 0, 940, 0);
        gold.setColorAt(0, QColor(150, 112, 48));
        gold.setColorAt(0.35, QColor(246, 220, 150));
        gold.setColorAt(0.7, QColor(176, 136, 62));
        gold.setColorAt(1, QColor(120, 88, 36));
        p.setPen(Qt::NoPen);
        p.setBrush(gold);
        p.drawRoundedRect(QRectF(560, 620, 380, 250), 20, 20);
    };
    QPainter p(&c);
    p.setRenderHint(QPainter::Antialiasing);
    // Faded reflection on the glossy surface.
    QImage mirror = blank(c.width(), c.height());
    mirror.fill(Qt::transparent);
    {
        QPainter m(&mirror);
        m.setRenderHint(QPainter::Antialiasing);
        m.translate(0, 2 * glass.bottom());
        m.scale(1, -1);
        drawBottle(m);
    }
    QLinearGradient fade(0, glass.bottom(), 0, glass.bottom() + 300);
    fade.setColorAt(0, QColor(0, 0, 0, 80));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    {
        QPainter m(&mirror);
        m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        m.fillRect(mirror.rect(), fade);
    }
    p.drawImage(0, 0, mirror);
    drawBottle(p);
    p.end();
    finish(c, 0.94, 0.99, 1.05, 25);
    return c;
}

QImage sneaker()
{
    QImage c = blank(2000, 1500);
    studioSurface(c, QColor(200, 202, 204), QColor(188, 190, 192), QColor(176, 178, 180), QColor(204, 206, 208),
                  0.55);
    texture(c, QRectF(0, 830, 2000, 670), QColor(120, 122, 126, 40), 2500, 10, 41);
    QPainterPath shadow;
    shadow.addEllipse(QRectF(380, 1060, 1280, 120));
    softShadow(c, shadow, 24, 0.6);
    QPainter p(&c);
    p.setRenderHint(QPainter::Antialiasing);
    // Sole.
    QPainterPath sole;
    sole.moveTo(400, 1000);
    sole.lineTo(1560, 1000);
    sole.quadTo(1660, 1010, 1650, 1070);
    sole.quadTo(1640, 1120, 1560, 1120);
    sole.lineTo(440, 1120);
    sole.quadTo(380, 1120, 380, 1060);
    sole.quadTo(380, 1000, 400, 1000);
    QLinearGradient rubber(0, 1000, 0, 1120);
    rubber.setColorAt(0, QColor(250, 250, 248));
    rubber.setColorAt(0.7, QColor(226, 226, 222));
    rubber.setColorAt(0.72, QColor(70, 72, 76));
    rubber.setColorAt(1, QColor(50, 52, 56));
    p.fillPath(sole, rubber);
    // Upper.
    QPainterPath upper;
    upper.moveTo(420, 1005);
    upper.quadTo(400, 760, 470, 640);
    upper.quadTo(560, 600, 700, 640);
    upper.quadTo(760, 700, 860, 690);
    upper.lineTo(1140, 770);
    upper.quadTo(1420, 820, 1560, 900);
    upper.quadTo(1640, 960, 1620, 1005);
    upper.closeSubpath();
    QLinearGradient leather(0, 620, 0, 1005);
    leather.setColorAt(0, QColor(246, 246, 244));
    leather.setColorAt(1, QColor(214, 214, 210));
    p.fillPath(upper, leather);
    p.setPen(QPen(QColor(170, 170, 168), 3));
    p.drawPath(upper);
    // Accent stripe and heel tab.
    QPainterPath stripe;
    stripe.moveTo(560, 960);
    stripe.cubicTo(800, 940, 1100, 860, 1360, 820);
    stripe.cubicTo(1180, 900, 900, 990, 620, 1000);
    stripe.closeSubpath();
    p.fillPath(stripe, QColor(22, 138, 132));
    QPainterPath heel;
    heel.addRoundedRect(QRectF(410, 700, 90, 280), 30, 30);
    p.fillPath(heel, QColor(226, 86, 60));
    // Collar opening, eyelets and laces.
    p.setBrush(QColor(60, 62, 66));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(480, 620, 240, 70));
    for (int i = 0; i < 6; ++i) {
        const QPointF e(800 + i * 62, 700 + i * 16);
        p.setBrush(QColor(80, 82, 86));
        p.drawEllipse(e, 9, 9);
        p.save();
        p.translate(e + QPointF(24, -14));
        p.rotate(-28);
        p.setBrush(QColor(250, 250, 250));
        p.setPen(QPen(QColor(190, 190, 190), 2));
        p.drawRoundedRect(QRectF(-40, -9, 80, 18), 9, 9);
        p.restore();
        p.setPen(Qt::NoPen);
    }
    p.end();
    finish(c, 1.06, 1.0, 0.88, 26);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/samples"));
    QDir().mkpath(out.path());
    const std::pair<const char*, std::function<QImage()>> photos[] = {
        {"SampleHandbag", handbag},   {"SampleSerum", serum},     {"SampleCroissantLatte", croissantLatte},
        {"SampleCardigan", cardigan}, {"SamplePerfume", perfume}, {"SampleSneaker", sneaker},
    };
    for (const auto& [name, render] : photos) {
        QImageWriter writer(out.filePath(QString::fromLatin1(name) + ".jpg"), "jpg");
        writer.setQuality(85);
        writer.setOptimizedWrite(true);
        if (!writer.write(render().convertToFormat(QImage::Format_RGB32))) {
            fprintf(stderr, "%s: %s\n", name, qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
