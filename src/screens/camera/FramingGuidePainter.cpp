/*
 * Draws the framing guides with QPainter. paint() runs draw() twice over the same geometry, first
 * as a shadow pass and then in colour, so the lines lie on top of their shadow; paintLines() does
 * the coloured pass alone. draw() builds the paths for the chosen guide and passes them to
 * Pass::stroke, which decides colour, opacity and pen. Main positions scale with the area, while
 * insets, corner radii, dash lengths and pen widths are fixed, and both entry points restore the
 * painter's state.
 */
#include "screens/camera/FramingGuidePainter.h"

#include "ui/DloTheme.h"

#include <QPainterPath>

#include <algorithm>

namespace FramingGuidePainter {
namespace {

enum class Stroke { dashed, solid, dotted };

struct Pass
{
    QPainter &painter;
    double opacity;
    // Shadow passes draw the same paths in black, moved down a point and widened a little.
    bool shadow = false;

    // `faint` is for helper lines, which kFaintFactor scales against the main outline. The shadow
    // multiplies alpha by 0.225, so an opacity of 0.88 gives about 0.2 for a main line.
    void stroke(const QPainterPath &path, Stroke style, bool faint) const
    {
        QColor color = shadow ? QColor(Qt::black) : DloTheme::emeraldLock();
        double alpha = faint ? opacity * kFaintFactor : opacity;
        if (shadow)
            alpha *= 0.45 * 0.5;
        color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));

        double width = 1.6;
        QList<qreal> dashes;
        Qt::PenJoinStyle join = Qt::MiterJoin;
        switch (style) {
        case Stroke::dashed:
            width = 1.4;
            dashes = {6, 5};
            break;
        case Stroke::solid:
            join = Qt::RoundJoin;
            break;
        case Stroke::dotted:
            width = 1.0;
            dashes = {3, 4};
            break;
        }
        QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, join);
        pen.setMiterLimit(10);
        if (!dashes.isEmpty()) {
            // QPen measures dashes in pen widths; the guide's lengths are in points.
            for (qreal &d : dashes)
                d /= width;
            // The pattern is now in pen widths: a dashed stroke of 6 on and 5 off at width 1.4
            // becomes about 4.29 and 3.57.
            pen.setDashPattern(dashes);
            pen.setDashOffset(0);
        }
        if (shadow) {
            // Two wider strokes laid over each other give a soft edge, darker in the middle,
            // without a blur.
            for (const double spread : {1.0, 3.0}) {
                QPen soft = pen;
                soft.setWidthF(width + spread);
                if (!dashes.isEmpty()) {
                    // A wider pen would stretch the dashes, so they are rescaled to keep their
                    // length and stay beneath the coloured ones. With spread 1 the pen is 2.4 wide
                    // and 6 points become 2.5 units.
                    QList<qreal> scaled;
                    for (const qreal d : dashes)
                        scaled << d * width / (width + spread);
                    soft.setDashPattern(scaled);
                }
                painter.strokePath(path.translated(0, 1), soft);
            }
            return;
        }
        painter.strokePath(path, pen);
    }
};

QPainterPath roundedRect(double x, double y, double w, double h, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return path;
}

QPainterPath circle(double cx, double cy, double r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath segment(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

void draw(const Pass &pass, QSizeF size, FramingGuideType guide, bool levelAligned)
{
    const double W = size.width();
    const double H = size.height();
    // Circles and the bottle's width are sized from the shorter side, so they keep their
    // proportions in portrait and landscape.
    const double M = std::min(W, H);
    const double cx = 0.5 * W;
    const double cy = 0.5 * H;

    switch (guide) {
    case FramingGuideType::cosmeticBottle: {
        pass.stroke(roundedRect(0.14 * W, 0.12 * H, 0.72 * W, 0.76 * H, 14), Stroke::dashed, true);
        QPainterPath cross = segment({cx, 0.12 * H + 10}, {cx, 0.88 * H - 10});
        cross.moveTo(0.14 * W + 12, 0.78 * H);
        cross.lineTo(0.86 * W - 12, 0.78 * H);
        pass.stroke(cross, Stroke::dotted, true);
        const double R = 0.3 * M;
        // Neck, then body, with a gap of 3 between them. At H = 1000 the neck spans 280 to 380 and
        // the body 383 to 780, so the bottle stands on the dotted line at 0.78 H.
        QPainterPath bottle = roundedRect(cx - 0.19 * R, 0.28 * H, 0.38 * R, 0.1 * H, 5);
        bottle.addPath(roundedRect(cx - 0.5 * R, 0.38 * H + 3, R, 0.4 * H - 3, 14));
        pass.stroke(bottle, Stroke::dashed, false);
        break;
    }
    case FramingGuideType::apparelBag45: {
        const double left = 0.12 * W, top = 0.12 * H, right = 0.88 * W, bottom = 0.88 * H, arm = 18;
        // Four corner brackets in one path; each moveTo lifts the pen so the corners are not
        // joined.
        QPainterPath brackets({left, top + arm});
        brackets.lineTo(left, top);
        brackets.lineTo(left + arm, top);
        brackets.moveTo(right - arm, top);
        brackets.lineTo(right, top);
        brackets.lineTo(right, top + arm);
        brackets.moveTo(left, bottom - arm);
        brackets.lineTo(left, bottom);
        brackets.lineTo(left + arm, bottom);
        brackets.moveTo(right - arm, bottom);
        brackets.lineTo(right, bottom);
        brackets.lineTo(right, bottom - arm);
        pass.stroke(brackets, Stroke::solid, false);
        pass.stroke(segment({0.14 * W, 0.84 * H}, {0.86 * W, 0.16 * H}), Stroke::dotted, true);
        const double bodyTop = 0.5 * H - 0.1152 * H;
        QPainterPath bag = roundedRect(0.25 * W, bodyTop, 0.5 * W, 0.36 * H, 16);
        const double r = 0.12 * W;
        // Starts exactly where the arc begins, otherwise arcTo would add a connecting line. The
        // sweep of -180 from the left end runs clockwise over the top, so the handle rises above
        // the bag's upper edge.
        bag.moveTo(cx - r, bodyTop);
        bag.arcTo(QRectF(cx - r, bodyTop - r, 2 * r, 2 * r), 180, -180);
        pass.stroke(bag, Stroke::dashed, false);
        break;
    }
    case FramingGuideType::jewelryMacro2x: {
        const double R = 0.3 * M, r = 0.14 * M;
        pass.stroke(circle(cx, cy, R), Stroke::dashed, false);
        pass.stroke(circle(cx, cy, r), Stroke::solid, false);
        // Four ticks that cross the outer ring and stop 6 short of the inner one. With M = 400 the
        // radii are 120 and 56, and each tick runs from 134 to 62 from the centre.
        QPainterPath ticks = segment({cx - R - 14, cy}, {cx - r - 6, cy});
        ticks.moveTo(cx + r + 6, cy);
        ticks.lineTo(cx + R + 14, cy);
        ticks.moveTo(cx, cy - R - 14);
        ticks.lineTo(cx, cy - r - 6);
        ticks.moveTo(cx, cy + r + 6);
        ticks.lineTo(cx, cy + R + 14);
        pass.stroke(ticks, Stroke::solid, false);
        break;
    }
    case FramingGuideType::flatlay90Lock: {
        QPainterPath grid = segment({W / 3, 0.08 * H}, {W / 3, 0.92 * H});
        grid.moveTo(0.08 * W, H / 3);
        grid.lineTo(0.92 * W, H / 3);
        grid.moveTo(2 * W / 3, 0.08 * H);
        grid.lineTo(2 * W / 3, 0.92 * H);
        grid.moveTo(0.08 * W, 2 * H / 3);
        grid.lineTo(0.92 * W, 2 * H / 3);
        pass.stroke(grid, Stroke::dotted, true);
        // Being level shows in shape as well as in size: a solid ring of 22 replaces the dashed
        // one of 26. Neither scales with the area.
        if (levelAligned)
            pass.stroke(circle(cx, cy, 22), Stroke::solid, false);
        else
            pass.stroke(circle(cx, cy, 26), Stroke::dashed, false);
        QPainterPath crosshair = segment({cx - 10, cy}, {cx + 10, cy});
        crosshair.moveTo(cx, cy - 10);
        crosshair.lineTo(cx, cy + 10);
        pass.stroke(crosshair, Stroke::solid, false);
        break;
    }
    case FramingGuideType::foodCafeLFrame: {
        // One stroke down the left side and along the bottom; the top and right stay open.
        QPainterPath frame({0.14 * W, 0.16 * H});
        frame.lineTo(0.14 * W, 0.84 * H);
        frame.lineTo(0.86 * W, 0.84 * H);
        pass.stroke(frame, Stroke::solid, true);
        pass.stroke(circle(0.44 * W, 0.6 * H, 0.24 * M), Stroke::dashed, false);
        pass.stroke(circle(0.72 * W, 0.34 * H, 0.14 * M), Stroke::dashed, false);
        break;
    }
    // Nothing is stroked, so both entry points leave the picture untouched.
    case FramingGuideType::guideOff:
        break;
    }
}

} // namespace

void paintLines(QPainter &painter, QSizeF size, FramingGuideType guide, bool levelAligned, double lineOpacity)
{
    // Save and restore keep the antialiasing hint from leaking into what the caller draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    draw(Pass{painter, lineOpacity}, size, guide, levelAligned);
    painter.restore();
}

void paint(QPainter &painter, QSizeF size, FramingGuideType guide, bool levelAligned, double lineOpacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow has to come first; drawn second, it would darken the coloured lines.
    draw(Pass{painter, lineOpacity, true}, size, guide, levelAligned);
    draw(Pass{painter, lineOpacity}, size, guide, levelAligned);
    painter.restore();
}

} // namespace FramingGuidePainter
