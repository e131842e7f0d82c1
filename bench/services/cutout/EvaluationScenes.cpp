/*
 * Draws synthetic product photos together with the exact mask of the product in each. A fixed
 * table holds one row per scene, and an index into it selects what to draw. Rendering goes from
 * back to front: surface, optional blurred plant, shadows, product, then a finishing pass over the
 * whole picture. The same outline that clips the product's paint is filled white in the mask, so
 * photo and mask agree by construction. Sizes are mostly fractions of the canvas or of the
 * product's box, and the row's seed drives the random details.
 */
#include "EvaluationScenes.h"

#include "SceneKit.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <array>

using namespace scenekit;

namespace EvaluationScenes {

namespace {

// aspectOf, unitPath and paintProduct each branch on this. A new value needs a ratio and an
// outline there; without a case in paintProduct it gets only the plain side shading.
enum class Product { bottle, glassBottle, clearGlass, whiteBox, jar, sneaker, handbag, mug, tube, ball, perfume, speaker };
enum class Surface { plain, textured, wood, gradient, gingham, flowers };
// What makes a scene harder than one product on a surface.
enum class Extra {
    none,
    touching,   // a second product (a jar) stands against the first; both are the subject
    propBehind, // a blurred plant in a pot behind, not part of the subject
    cutBottom,  // the product runs out of the bottom edge
    cutSide,    // the product runs out of the right edge
};

// One row of the scene table. The fields are filled by position, so their order here must match
// the rows of kScenes.
struct SceneSetup
{
    const char *name;
    Product product;
    Surface surface;
    int width, height;
    QColor body;     // main product colour
    QColor backdrop; // surface base colour
    // Product height as a share of the photo's height. render() reduces it when the resulting
    // width would pass 62% of the photo.
    double heightFraction;
    // Shift of the product's centre from the middle, as a share of the photo's width: 0.28 on a
    // 3000 px photo puts the centre at x = 2340. A cutSide scene overrides it.
    double offsetX;
    // Feeds the surface's random details, the plant behind and the finishing pass, so a changed
    // seed changes the picture but not the product's outline.
    std::uint64_t seed;
    // The default lets the ordinary rows leave out the last value.
    Extra extra = Extra::none;
};

// The position in this table is the index taken by name() and render(), so a row inserted in the
// middle renumbers the scenes after it. The array size is written out and has to grow with the
// rows.
const std::array<SceneSetup, 40> kScenes = {{
    {"amber-bottle-plain", Product::bottle, Surface::plain, 2400, 1800, QColor(176, 98, 36), QColor(226, 228, 232), 0.55, 0.0, 1},
    {"amber-bottle-wood", Product::bottle, Surface::wood, 3000, 2000, QColor(150, 70, 26), QColor(180, 134, 92), 0.6, 0.08, 2},
    {"glass-bottle-plain", Product::glassBottle, Surface::plain, 2000, 2600, QColor(170, 200, 190), QColor(222, 224, 226), 0.5, 0.0, 3},
    {"glass-bottle-gradient", Product::glassBottle, Surface::gradient, 2400, 1800, QColor(120, 170, 120), QColor(210, 200, 185), 0.58, -0.05, 4},
    {"white-box-light", Product::whiteBox, Surface::plain, 2400, 1800, QColor(246, 246, 243), QColor(226, 226, 224), 0.45, 0.0, 5},
    {"white-box-textured", Product::whiteBox, Surface::textured, 3200, 2400, QColor(248, 247, 244), QColor(232, 228, 220), 0.42, 0.1, 6},
    {"green-jar-plain", Product::jar, Surface::plain, 2400, 1800, QColor(60, 130, 80), QColor(236, 232, 226), 0.45, 0.0, 7},
    {"cream-jar-gradient", Product::jar, Surface::gradient, 2000, 2000, QColor(236, 222, 196), QColor(170, 190, 205), 0.42, 0.05, 8},
    {"sneaker-plain", Product::sneaker, Surface::plain, 3000, 2000, QColor(244, 244, 242), QColor(196, 198, 202), 0.3, 0.0, 9},
    {"sneaker-textured", Product::sneaker, Surface::textured, 4000, 3000, QColor(220, 60, 50), QColor(214, 208, 198), 0.28, -0.04, 10},
    {"handbag-plain", Product::handbag, Surface::plain, 2400, 1800, QColor(168, 112, 70), QColor(226, 221, 212), 0.6, 0.0, 11},
    {"handbag-wood", Product::handbag, Surface::wood, 3000, 2250, QColor(40, 44, 60), QColor(196, 150, 104), 0.58, 0.06, 12},
    {"mug-plain", Product::mug, Surface::plain, 2400, 1800, QColor(40, 110, 170), QColor(236, 236, 236), 0.42, 0.0, 13},
    {"mug-gradient", Product::mug, Surface::gradient, 2400, 1800, QColor(230, 226, 218), QColor(120, 140, 150), 0.42, -0.08, 14},
    {"tube-plain", Product::tube, Surface::plain, 2000, 2600, QColor(230, 140, 160), QColor(240, 236, 232), 0.55, 0.0, 15},
    {"tube-textured", Product::tube, Surface::textured, 2400, 3200, QColor(90, 160, 200), QColor(222, 214, 200), 0.5, 0.05, 16},
    {"orange-ball-plain", Product::ball, Surface::plain, 2400, 1800, QColor(240, 140, 30), QColor(230, 232, 236), 0.4, 0.0, 17},
    {"orange-ball-wood", Product::ball, Surface::wood, 2400, 1800, QColor(236, 120, 24), QColor(178, 132, 90), 0.4, -0.1, 18},
    {"perfume-plain", Product::perfume, Surface::plain, 2000, 2600, QColor(236, 190, 180), QColor(228, 222, 226), 0.45, 0.0, 19},
    {"perfume-gradient", Product::perfume, Surface::gradient, 2400, 1800, QColor(120, 60, 140), QColor(236, 214, 200), 0.5, 0.05, 20},
    {"speaker-plain", Product::speaker, Surface::plain, 2400, 1800, QColor(44, 44, 48), QColor(214, 216, 220), 0.5, 0.0, 21},
    {"speaker-textured", Product::speaker, Surface::textured, 3000, 2000, QColor(36, 38, 40), QColor(200, 200, 196), 0.5, 0.07, 22},
    {"white-bottle-cream", Product::bottle, Surface::plain, 2400, 1800, QColor(248, 246, 240), QColor(238, 230, 216), 0.55, 0.0, 23},
    {"black-bottle-gradient", Product::bottle, Surface::gradient, 2000, 2600, QColor(30, 30, 32), QColor(200, 205, 210), 0.55, 0.0, 24},
    {"red-jar-textured", Product::jar, Surface::textured, 2400, 1800, QColor(180, 40, 40), QColor(218, 212, 200), 0.4, 0.0, 25},
    {"grey-box-wood", Product::whiteBox, Surface::wood, 2400, 1800, QColor(150, 154, 160), QColor(186, 140, 96), 0.42, 0.0, 26},
    // Harder ones, beyond the finder's own assumptions.
    {"touching-bottle-jar", Product::bottle, Surface::plain, 2400, 1800, QColor(176, 98, 36), QColor(226, 228, 232), 0.55, -0.08, 27, Extra::touching},
    {"touching-tube-jar-wood", Product::tube, Surface::wood, 2400, 1800, QColor(90, 160, 200), QColor(180, 134, 92), 0.5, -0.06, 28, Extra::touching},
    {"gingham-jar", Product::jar, Surface::gingham, 2400, 1800, QColor(60, 130, 80), QColor(238, 236, 230), 0.42, 0.0, 29},
    {"gingham-mug", Product::mug, Surface::gingham, 2400, 1800, QColor(236, 232, 224), QColor(240, 238, 232), 0.4, 0.04, 30},
    {"flowers-perfume", Product::perfume, Surface::flowers, 2000, 2600, QColor(120, 60, 140), QColor(236, 226, 210), 0.45, 0.0, 31},
    {"flowers-bottle", Product::bottle, Surface::flowers, 2400, 1800, QColor(40, 90, 150), QColor(230, 232, 220), 0.55, 0.05, 32},
    {"props-behind-bottle", Product::bottle, Surface::plain, 2400, 1800, QColor(176, 98, 36), QColor(230, 226, 218), 0.5, 0.1, 33, Extra::propBehind},
    {"props-behind-jar", Product::jar, Surface::wood, 2400, 1800, QColor(230, 220, 200), QColor(186, 140, 96), 0.4, 0.12, 34, Extra::propBehind},
    {"cut-bottom-handbag", Product::handbag, Surface::plain, 2400, 1800, QColor(168, 112, 70), QColor(226, 221, 212), 0.85, 0.0, 35, Extra::cutBottom},
    {"cut-side-box", Product::whiteBox, Surface::textured, 2400, 1800, QColor(200, 80, 60), QColor(226, 222, 214), 0.6, 0.3, 36, Extra::cutSide},
    {"clear-glass-plain", Product::clearGlass, Surface::plain, 2000, 2600, QColor(200, 214, 210), QColor(226, 228, 230), 0.5, 0.0, 37},
    {"white-on-white-box", Product::whiteBox, Surface::plain, 2400, 1800, QColor(250, 250, 249), QColor(242, 242, 240), 0.42, 0.0, 38},
    {"dark-on-dark-speaker", Product::speaker, Surface::plain, 2400, 1800, QColor(30, 30, 33), QColor(58, 58, 62), 0.5, 0.0, 39},
    {"small-offcentre-ball", Product::ball, Surface::textured, 3000, 2000, QColor(240, 140, 30), QColor(222, 218, 210), 0.2, 0.28, 40},
}};

// Width divided by height of the product's box. unitPath draws in a unit square, and this ratio
// gives it its real proportions: a bottle 990 px high becomes 0.38 * 990 = 376 px wide.
double aspectOf(Product p)
{
    switch (p) {
    case Product::bottle: return 0.38;
    case Product::glassBottle:
    case Product::clearGlass: return 0.42;
    case Product::whiteBox: return 1.1;
    case Product::jar: return 0.85;
    case Product::sneaker: return 2.4;
    case Product::handbag: return 1.25;
    case Product::mug: return 1.05;
    case Product::tube: return 0.34;
    case Product::ball: return 1.0;
    case Product::perfume: return 0.72;
    case Product::speaker: return 0.75;
    }
    // Reached only by a value outside the enum; the switch has no default.
    return 1.0;
}

// The product's outline in a unit square with y pointing down, so 0 is the top and 1 the base it
// stands on. Parts overlap slightly, as the bottle's neck (0.1 to 0.32) does its body (from 0.3),
// so that they merge into one silhouette without gaps.
QPainterPath unitPath(Product p)
{
    QPainterPath path;
    // With the default odd-even rule, the places where two parts overlap could become holes.
    path.setFillRule(Qt::WindingFill);
    switch (p) {
    case Product::bottle:
    case Product::glassBottle:
    case Product::clearGlass:
        path.addRoundedRect(QRectF(0.0, 0.3, 1.0, 0.7), 0.14, 0.1);
        path.addRect(QRectF(0.33, 0.1, 0.34, 0.22));
        path.addRoundedRect(QRectF(0.28, 0.0, 0.44, 0.12), 0.04, 0.03);
        break;
    case Product::whiteBox:
        // Front, top and right side of a box seen at an angle. paintProduct repeats these
        // coordinates to colour the faces, so both places must change together.
        path.addRect(QRectF(0.0, 0.15, 0.75, 0.85));
        path.addPolygon(QPolygonF({QPointF(0, 0.15), QPointF(0.25, 0), QPointF(1, 0), QPointF(0.75, 0.15)}));
        path.addPolygon(QPolygonF({QPointF(0.75, 0.15), QPointF(1, 0), QPointF(1, 0.85), QPointF(0.75, 1)}));
        break;
    case Product::jar:
        path.addRoundedRect(QRectF(0.0, 0.2, 1.0, 0.8), 0.08, 0.06);
        path.addRoundedRect(QRectF(0.04, 0.0, 0.92, 0.22), 0.04, 0.04);
        break;
    case Product::sneaker: {
        path.addRoundedRect(QRectF(0.0, 0.72, 1.0, 0.28), 0.06, 0.12);
        QPainterPath upper;
        upper.moveTo(0.03, 0.75);
        upper.quadTo(0.0, 0.2, 0.06, 0.05);
        upper.quadTo(0.14, 0.0, 0.26, 0.06);
        upper.quadTo(0.32, 0.2, 0.42, 0.22);
        upper.lineTo(0.62, 0.38);
        upper.quadTo(0.86, 0.5, 0.97, 0.62);
        upper.lineTo(0.97, 0.75);
        upper.closeSubpath();
        path.addPath(upper);
        break;
    }
    case Product::handbag: {
        path.addPolygon(QPolygonF({QPointF(0.06, 0.38), QPointF(0.94, 0.38), QPointF(1, 1), QPointF(0, 1)}));
        path.closeSubpath();
        QPainterPath handle;
        handle.moveTo(0.26, 0.42);
        // The ends lie at 0.42, below the bag's upper edge at 0.38, so the handle joins the body.
        // The curve peaks at 0.045 and half the stroke is 0.03, which keeps the top at 0.015,
        // inside the unit square.
        handle.cubicTo(0.26, -0.08, 0.74, -0.08, 0.74, 0.42);
        QPainterPathStroker stroker;
        stroker.setWidth(0.06);
        stroker.setCapStyle(Qt::FlatCap);
        path.addPath(stroker.createStroke(handle));
        break;
    }
    case Product::mug: {
        path.addRoundedRect(QRectF(0.0, 0.04, 0.78, 0.96), 0.05, 0.05);
        QPainterPath ring;
        ring.addEllipse(QRectF(0.6, 0.22, 0.36, 0.46));
        QPainterPathStroker stroker;
        stroker.setWidth(0.09);
        // Stroking the ellipse gives a ring with an open middle, so the background seen through
        // the handle stays out of the mask. The ring's left part disappears into the body.
        path.addPath(stroker.createStroke(ring));
        break;
    }
    case Product::tube:
        path.addPolygon(QPolygonF({QPointF(0.02, 0.0), QPointF(0.98, 0.0), QPointF(0.74, 0.84), QPointF(0.26, 0.84)}));
        path.closeSubpath();
        path.addRoundedRect(QRectF(0.24, 0.82, 0.52, 0.18), 0.05, 0.04);
        break;
    case Product::ball:
        path.addEllipse(QRectF(0.0, 0.06, 1.0, 0.94));
        path.addRoundedRect(QRectF(0.47, 0.0, 0.06, 0.1), 0.02, 0.02);
        break;
    case Product::perfume:
        path.addRoundedRect(QRectF(0.0, 0.36, 1.0, 0.64), 0.06, 0.05);
        path.addRect(QRectF(0.38, 0.28, 0.24, 0.1));
        path.addRoundedRect(QRectF(0.24, 0.0, 0.52, 0.3), 0.05, 0.04);
        break;
    case Product::speaker:
        path.addRoundedRect(QRectF(0.0, 0.0, 1.0, 1.0), 0.08, 0.06);
        break;
    }
    return path;
}

// Multiplies the colour channels by k and keeps the alpha. Above 1 it brightens, and the clamp
// stops a channel at 255: 246 * 1.08 = 265 becomes 255.
QColor shade(QColor c, double k)
{
    return QColor(std::clamp(int(c.red() * k), 0, 255), std::clamp(int(c.green() * k), 0, 255),
                  std::clamp(int(c.blue() * k), 0, 255), c.alpha());
}

// Covers the whole canvas with the row's surface, based on its backdrop colour. It must run before
// anything else is drawn, since it overwrites what is there.
void paintSurface(QImage &canvas, const SceneSetup &s)
{
    const int w = canvas.width(), h = canvas.height();
    const QColor b = s.backdrop;
    switch (s.surface) {
    case Surface::plain:
        studioSurface(canvas, shade(b, 1.0), shade(b, 0.96), shade(b, 0.92), shade(b, 1.02), 0.6);
        break;
    case Surface::textured:
        studioSurface(canvas, shade(b, 1.0), shade(b, 0.97), shade(b, 0.93), shade(b, 1.01), 0.58);
        // Amount and size follow the canvas: 3200 x 2400 gives 7680000 / 1200 = 6400 and 3200 / 60
        // = 53.3. The second pass uses another seed so that it does not start from the same random
        // state as this one.
        texture(canvas, QRectF(0, 0, w, h), QColor(120, 110, 96, 36), w * h / 1200, w / 60.0, s.seed);
        texture(canvas, QRectF(0, 0, w, h), QColor(255, 255, 250, 40), w * h / 2000, w / 80.0, s.seed + 100);
        break;
    case Surface::wood: {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        // All planks draw from this one generator, so adding or removing a call to next() changes
        // everything drawn after it.
        Rng rng{s.seed};
        const double plankH = h / 6.0;
        for (int plank = 0; plank < 6; ++plank) {
            const double y0 = plank * plankH;
            const int tone = int(rng.next() * 18);
            p.fillRect(QRectF(0, y0, w, plankH), shade(b, 1.0 - tone / 255.0));
            for (int line = 0; line < 24; ++line) {
                QPainterPath grain;
                const double y = y0 + 8 + rng.next() * (plankH - 16);
                const double amp = 3 + rng.next() * 8, phase = rng.next() * 6;
                grain.moveTo(0, y);
                // Points every 40 px make the sine wave look smooth. The line reaches the right
                // edge only when the width is a multiple of 40, as 2400 and 3000 are.
                for (int x = 40; x <= w; x += 40)
                    grain.lineTo(x, y + amp * std::sin(x / 260.0 + phase));
                p.setPen(QPen(QColor(110, 74, 44, 30 + int(rng.next() * 50)), 1.5 + rng.next() * 2.5));
                p.drawPath(grain);
            }
            // The dark joint goes on after the grain, so it lies over any line that reaches the
            // plank's lower edge.
            p.fillRect(QRectF(0, y0 + plankH - 3, w, 3), QColor(80, 52, 30, 140));
        }
        break;
    }
    case Surface::gingham: {
        // Red-and-white checked cloth: the stripes overlap into darker squares.
        canvas.fill(b);
        QPainter p(&canvas);
        // The same cell size serves both directions, which makes the checks square: 2400 / 28 =
        // 85.7 px, with a stripe starting every second cell.
        const double cell = w / 28.0;
        const QColor ink(200, 40, 50, 110);
        for (double x = 0; x < w; x += 2 * cell)
            p.fillRect(QRectF(x, 0, cell, h), ink);
        for (double y = 0; y < h; y += 2 * cell)
            p.fillRect(QRectF(0, y, w, cell), ink);
        // A light from the upper left, laid over the finished pattern so that the cloth is not
        // evenly lit.
        QRadialGradient light(w * 0.3, h * 0.2, std::max(w, h) * 0.9);
        light.setColorAt(0, QColor(255, 255, 255, 40));
        light.setColorAt(1, QColor(0, 0, 0, 30));
        p.fillRect(canvas.rect(), light);
        break;
    }
    case Surface::flowers: {
        // A busy floral print: five-petal flowers and leaves of several colours.
        canvas.fill(b);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        Rng rng{s.seed};
        const QColor petals[] = {QColor(220, 80, 110), QColor(250, 190, 60), QColor(120, 110, 210), QColor(240, 140, 160)};
        // Integer division sets the number by area: 2000 x 2600 gives 200 flowers, 2400 x 1800
        // gives 166.
        const int flowers = w * h / 26000;
        for (int i = 0; i < flowers; ++i) {
            const QPointF c(rng.next() * w, rng.next() * h);
            const double r = w / 70.0 * (0.6 + rng.next());
            p.setBrush(QColor(70, 130, 70, 200));
            p.save();
            p.translate(c);
            p.rotate(rng.next() * 360);
            // The leaf spans 0.5 r to 2.7 r from the centre. The petals, drawn next, reach only
            // 1.32 r, so they cover its inner end and the tip sticks out.
            p.drawEllipse(QPointF(1.6 * r, 0), 1.1 * r, 0.45 * r);
            p.setBrush(petals[i % 4]);
            for (int k = 0; k < 5; ++k) {
                // Turns add up in the painter, so five steps of 72 degrees spread the petals round
                // the full circle. The save and restore around each flower keep them from carrying
                // over to the next.
                p.rotate(72);
                p.drawEllipse(QPointF(0.7 * r, 0), 0.62 * r, 0.4 * r);
            }
            p.setBrush(QColor(250, 230, 120));
            p.drawEllipse(QPointF(0, 0), 0.3 * r, 0.3 * r);
            p.restore();
        }
        break;
    }
    case Surface::gradient: {
        QPainter p(&canvas);
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, shade(b, 1.08));
        g.setColorAt(1, shade(b, 0.8));
        p.fillRect(canvas.rect(), g);
        QRadialGradient light(w * 0.25, h * 0.2, std::max(w, h) * 0.8);
        light.setColorAt(0, QColor(255, 255, 255, 70));
        // White with zero alpha, so the highlight fades out and leaves the gradient below
        // unchanged at its rim.
        light.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(canvas.rect(), light);
        break;
    }
    }
}

// Paints one product into its box, with shape as the clip, so the fills can be plain rectangles
// larger than the outline. Glass and the box return early; the others share a side shading and
// then get details by kind. Each way out restores the painter, because render() may paint a second
// product with it.
void paintProduct(QPainter &p, const SceneSetup &s, const QPainterPath &shape, const QRectF &box)
{
    const QColor c = s.body;
    p.save();
    p.setClipPath(shape);
    if (s.product == Product::glassBottle || s.product == Product::clearGlass) {
        // Glass: a faint tint, a liquid line, bright highlights and darker rims; clear glass
        // is empty and barely tinted.
        const bool clear = s.product == Product::clearGlass;
        QColor tint = c;
        // The low alpha lets the surface already on the canvas show through, which is what makes
        // the product look like glass.
        tint.setAlpha(clear ? 22 : 60);
        p.fillPath(shape, tint);
        if (!clear) {
            QColor liquid = shade(c, 0.8);
            liquid.setAlpha(120);
            // The rectangle starts at 55% of the height and runs past the base; the clip cuts it
            // off at the bottle's outline.
            p.fillRect(QRectF(box.left(), box.top() + 0.55 * box.height(), box.width(), box.height()), liquid);
        }
        bottleHighlights(p, box);
        // The pen is centred on the outline, so with the clip still on, the outer half of the rim
        // would be lost.
        p.setClipping(false);
        // The rim scales with the product but never drops below 3 px: a glass bottle 546 px wide
        // gets 0.02 * 546 = 10.9 px.
        p.setPen(QPen(QColor(60, 80, 70, clear ? 90 : 150), std::max(3.0, box.width() * (clear ? 0.012 : 0.02))));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.restore();
        return;
    }
    if (s.product == Product::whiteBox) {
        // Maps the unit square onto the box: points are scaled first and then moved, so (0.75,
        // 0.15) lands at 75% of the width and 15% of the height.
        const QTransform t = QTransform::fromTranslate(box.left(), box.top()).scale(box.width(), box.height());
        // The three faces repeat the polygons of unitPath, each in its own tone: front as given,
        // top slightly lighter, right side darker. The tones are what make the flat outline read
        // as a solid box.
        p.fillPath(t.map([] {
                       QPainterPath f;
                       f.addRect(QRectF(0, 0.15, 0.75, 0.85));
                       return f;
                   }()),
                   c);
        p.fillPath(t.map([] {
                       QPainterPath f;
                       f.addPolygon(QPolygonF({QPointF(0, 0.15), QPointF(0.25, 0), QPointF(1, 0), QPointF(0.75, 0.15)}));
                       return f;
                   }()),
                   shade(c, 1.03));
        p.fillPath(t.map([] {
                       QPainterPath f;
                       f.addPolygon(QPolygonF({QPointF(0.75, 0.15), QPointF(1, 0), QPointF(1, 0.85), QPointF(0.75, 1)}));
                       return f;
                   }()),
                   shade(c, 0.9));
        p.restore();
        return;
    }
    // Dark towards both sides and lighter between them, so the body looks rounded. Handbag, mug,
    // tube and ball get nothing more than this.
    p.fillRect(box, sideShading(box.left(), box.right(), shade(c, 0.78), shade(c, 1.08), shade(c, 0.65)));
    switch (s.product) {
    case Product::bottle:
    case Product::perfume:
    case Product::jar:
        // A pale label across the middle 70% of the width, from 50% to 75% of the height.
        p.fillRect(QRectF(box.left() + 0.15 * box.width(), box.top() + 0.5 * box.height(), 0.7 * box.width(),
                          0.25 * box.height()),
                   QColor(244, 238, 226));
        // The dark band at the top is as high as the cap in the bottle's outline, 0.12 of the box.
        p.fillRect(QRectF(box.left(), box.top(), box.width(), 0.12 * box.height()), shade(c, 0.4));
        bottleHighlights(p, box);
        break;
    case Product::speaker:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 76));
        // Both radii come from the box's width, since separate fractions of width and height would
        // give ovals in a box that is not square.
        p.drawEllipse(QPointF(box.center().x(), box.top() + 0.35 * box.height()), 0.3 * box.width(), 0.3 * box.width());
        p.drawEllipse(QPointF(box.center().x(), box.top() + 0.78 * box.height()), 0.16 * box.width(), 0.16 * box.width());
        break;
    case Product::sneaker:
        p.fillRect(QRectF(box.left(), box.top() + 0.82 * box.height(), box.width(), 0.18 * box.height()),
                   QColor(60, 62, 66));
        break;
    default:
        break;
    }
    p.restore();
}

} // namespace

// Valid indices run from 0 to count() - 1.
int count()
{
    return int(kScenes.size());
}

// An index out of range is clamped, not rejected: -1 gives the first name and 99 the last.
// render() clamps the same way, so both refer to the same scene.
QString name(int index)
{
    return QString::fromLatin1(kScenes[size_t(std::clamp(index, 0, count() - 1))].name);
}

// Draws the scene at the clamped index and returns its name, the photo and the mask. The order
// matters: each layer covers the earlier ones, and the mask is filled last, once the outline is
// complete.
Scene render(int index)
{
    const SceneSetup &s = kScenes[size_t(std::clamp(index, 0, count() - 1))];
    const int w = s.width, h = s.height;
    QImage canvas = blank(w, h);
    paintSurface(canvas, s);

    double ph = s.heightFraction * h, pw = ph * aspectOf(s.product);
    // Wide products are limited to 62% of the width, with the height reduced to keep their
    // proportions. The cut-off handbag asks for 1530 px of height and so 1912 px of width; it gets
    // 1488 by 1190.
    if (pw > 0.62 * w) {
        pw = 0.62 * w;
        ph = pw / aspectOf(s.product);
    }
    // The base stands at 80% of the photo's height, whatever the product's size, and the product
    // grows upwards from there.
    QRectF box(w * (0.5 + s.offsetX) - pw / 2, 0.8 * h - ph, pw, ph);
    // The cut scenes move the box partly off the canvas and keep its size. On an 1800 px high
    // photo the base goes to 2016, so 216 px are lost; a side cut hides a quarter of the width.
    if (s.extra == Extra::cutBottom)
        box.moveBottom(1.12 * h);
    else if (s.extra == Extra::cutSide)
        box.moveRight(w + 0.25 * pw);
    // Turns a unit outline into one in pixels. simplified() also merges the overlapping parts, so
    // the glass rim follows the silhouette and not the seams inside it.
    const auto placed = [](Product product, const QRectF &r) {
        // Simplified at pixel scale, so curves are flattened finely.
        return QTransform::fromTranslate(r.left(), r.top()).scale(r.width(), r.height()).map(unitPath(product)).simplified();
    };
    QPainterPath shape = placed(s.product, box);
    // The second product of a touching pair: a jar against the first one's right side.
    SceneSetup second = s;
    // The copy is made for every scene but painted only for a touching pair. It keeps the first
    // product's row except for kind and colour.
    second.product = Product::jar;
    second.body = QColor(236, 222, 196);
    const double jarH = 0.6 * ph;
    // It stands in front, against the first one's foot.
    QPainterPath band;
    band.addRect(QRectF(box.left(), box.bottom() - 0.1 * jarH, pw, 0.1 * jarH));
    // The right edge of the first product near the floor, which can lie well inside its box. The
    // tube, 306 px wide, narrows to a cap ending at 76%, so its flank is 232.6 px from the box's
    // left side; a jar placed at the box's edge would leave a gap.
    const double flank = shape.intersected(band).boundingRect().right();
    // Starting 4% of the first product's width inside the flank makes the two outlines overlap, so
    // they really touch. Both stand on the same base line.
    const QRectF secondBox(flank - 0.04 * pw, box.bottom() - jarH, jarH * aspectOf(Product::jar), jarH);
    const QPainterPath secondShape = placed(Product::jar, secondBox);

    if (s.extra == Extra::propBehind) {
        // A plant in a pot further back, out of focus.
        QImage layer = blank(w, h);
        // Only the plant may cover the surface when the layer is drawn onto the canvas, so the
        // rest has to be transparent.
        layer.fill(Qt::transparent);
        {
            // The block ends this painter before the blur changes the layer's pixels.
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            const QRectF pot(0.12 * w, 0.48 * h, 0.14 * w, 0.16 * h);
            p.setBrush(QColor(176, 96, 64));
            p.drawRect(pot);
            // An offset from the row's seed, so the leaves do not start from the same random state
            // as the surface.
            Rng rng{s.seed + 7};
            for (int i = 0; i < 26; ++i) {
                const QPointF c(pot.center().x() + (rng.next() - 0.5) * 0.2 * w, pot.top() - rng.next() * 0.3 * h);
                p.setBrush(QColor(50 + int(rng.next() * 40), 110 + int(rng.next() * 50), 50));
                p.drawEllipse(c, 0.03 * w, 0.018 * w);
            }
        }
        // Blurring a separate layer softens the plant alone. The product is painted later and
        // stays sharp in front of it.
        blurInPlace(layer, 0.006 * w);
        QPainter p(&canvas);
        p.drawImage(0, 0, layer);
    }

    // A contact shadow under the base and a longer, softer one cast to the side.
    QPainterPath contact;
    // A flat ellipse centred on the base line and 10% wider than the product, so some of it shows
    // on both sides after the product is painted over it.
    contact.addEllipse(QRectF(box.left() - 0.05 * pw, box.bottom() - 0.05 * ph, 1.1 * pw, 0.1 * ph));
    softShadow(canvas, contact, 0.012 * h, 0.55);
    // Points pass through these steps from last to first: the middle of the base moves to the
    // origin, the height shrinks to a quarter, the shear leans it, and it moves back. The base
    // line stays in place, while the top of a 990 px product ends 247.5 px above it and 148.5 px
    // to the right.
    const QPainterPath cast = QTransform()
                                  .translate(box.left() + pw / 2, box.bottom())
                                  .shear(-0.6, 0)
                                  .scale(1, 0.25)
                                  .translate(-(box.left() + pw / 2), -box.bottom())
                                  .map(shape);
    // Wider blur and lower strength than the contact shadow. It uses the first product's outline
    // only, as the second one has not been joined to it yet.
    softShadow(canvas, cast, 0.02 * h, 0.3);

    {
        // The block ends the painter before finish() works on the same image.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        paintProduct(p, s, shape, box);
        if (s.extra == Extra::touching)
            paintProduct(p, second, secondShape, secondBox);
    }
    // The mask of a touching pair covers both products. The union waits until here because the
    // outline was also the first product's clip, and joining earlier would let its paint spill
    // over the jar's area.
    if (s.extra == Extra::touching)
        shape = shape.united(secondShape);
    // The seed also varies the first and third factors between scenes: seed 5 gives 1 + 2 * 0.02 =
    // 1.04 and 1 - 0.04 = 0.96.
    finish(canvas, 1.0 + (s.seed % 3) * 0.02, 1.0, 1.0 - (s.seed % 2) * 0.04, s.seed);

    Scene scene;
    scene.name = QString::fromLatin1(s.name);
    scene.photo = canvas.convertToFormat(QImage::Format_RGB32);
    scene.truth = QImage(w, h, QImage::Format_Grayscale8);
    // A new QImage has undefined pixels, so the background must be set to black before the outline
    // is filled.
    scene.truth.fill(0);
    {
        QPainter p(&scene.truth);
        p.setRenderHint(QPainter::Antialiasing);
        // Antialiasing leaves grey values along the edge, so the mask is not purely black and
        // white. Shadows and the plant are not in it, and whatever lies outside the canvas is cut
        // off as in the photo.
        p.fillPath(shape, Qt::white);
    }
    return scene;
}

} // namespace EvaluationScenes
