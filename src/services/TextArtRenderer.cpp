/*
 * Turns text, logo and product-code layers into pixels, either on a whole canvas or as a
 * stand-alone badge picture. A layer is first measured into metrics centred on the origin, then
 * drawn from those same metrics, so measuring has to come before drawing and both must use the
 * same fonts and paragraph settings. Text is laid out at 72 dpi, converted to glyph outlines and
 * filled as paths; shadows are blurred masks made in device space. On a raster canvas several
 * layers are drawn in parallel into pictures of their own and laid down in list order. The state
 * that outlives a call is two thread pools and an outline cache per thread.
 */
#include "services/TextArtRenderer.h"

#include "models/DloHexColor.h"
#include "models/DloPalette.h"
#include "models/ShopWatermarkConfig.h"
#include "services/LockedCache.h"
#include "services/TextArtScriptHelper.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace TextArtRenderer {
namespace {

const QColor kCoral = DloPalette::color(DloPalette::coral);

qreal clampScale(qreal s) { return std::max(std::min(s, TextArtLayer::kMaxScale), TextArtLayer::kMinScale); }

QColor hexColor(const QString &hex, qreal alpha = 1)
{
    QColor c = DloHexColor::toColor(hex);
    // Replaces whatever alpha the parsed colour had, so opacity comes from the argument alone.
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor rgba(int r, int g, int b, qreal a) { return QColor(r, g, b, qRound(std::clamp(a, 0.0, 1.0) * 255)); }
QColor rgba(QRgb rgb, qreal a) { return rgba(qRed(rgb), qGreen(rgb), qBlue(rgb), a); }

QString layerString(const TextArtLayer &layer)
{
    return layer.isUppercase ? layer.text.toUpper() : layer.text;
}

QString badgeString(const TextArtLayer &layer)
{
    // Badge text is upper-cased whatever the layer's isUppercase says, and blank text becomes the
    // house name. Measuring and drawing both call this, so the box fits the words that are drawn.
    const QString trimmed = layer.text.trimmed();
    return (trimmed.isEmpty() ? ShopWatermarkConfig::kHouseName : trimmed).toUpper();
}

QFont withKern(QFont font, qreal kern)
{
    // A kern of practically zero leaves the font untouched rather than setting an explicit spacing
    // of nothing.
    if (std::abs(kern) > 0.001)
        font.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    return font;
}

// ---- Text layout ---------------------------------------------------------------------------

struct LaidOutLine
{
    QRectF used; // the line's inked extent in container coordinates
    qreal y = 0;
    qreal ascent = 0; // of the line as laid out, fallback fonts included
    QList<QGlyphRun> runs;
};

struct LaidOutText
{
    std::vector<LaidOutLine> lines;
    QRectF used;
};

LaidOutText layoutText(const QString &text, const QFont &font, const TextArtParagraph &paragraph, qreal width,
                       qreal maxHeight)
{
    // Empty text gives no lines and a null extent, which callers must handle. Line rectangles and
    // glyph positions are relative to the layout's own top left corner; the caller adds the place
    // on the layer.
    LaidOutText result;
    if (text.isEmpty())
        return result;
    // QTextLayout breaks lines only at U+2028; typed line breaks must end lines too.
    QString lines = text;
    // The pair has to go first. Replaced one character at a time, "\r\n" would become two
    // separators and leave a blank line between the two lines.
    lines.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::ParagraphSeparator)})
        lines.replace(c, QChar::LineSeparator);
    QTextLayout layout(lines, font, TextArtFonts::layoutDevice());
    QTextOption option;
    Qt::Alignment align = paragraph.alignment == TextArtAlignment::left    ? Qt::AlignLeft
                          : paragraph.alignment == TextArtAlignment::right ? Qt::AlignRight
                                                                           : Qt::AlignHCenter;
    // Without AlignAbsolute Qt mirrors left and right for right-to-left text, and a layer set to
    // the left would end up on the right.
    option.setAlignment(align | Qt::AlignAbsolute);
    option.setWrapMode(paragraph.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(paragraph.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Makes line.height() include the font's leading, which then counts both in the step to
        // the next line and in the height check below.
        line.setLeadingIncluded(true);
        if (paragraph.wraps)
            line.setLineWidth(width);
        else
            line.setNumColumns(lines.size());
        // Lines that do not fit in the container's height are not laid out.
        if (y + line.height() > maxHeight + 0.001)
            break;
        line.setPosition(QPointF(0, y));
        LaidOutLine out;
        out.used = line.naturalTextRect();
        out.y = y;
        out.ascent = line.ascent();
        out.runs = line.glyphRuns();
        result.used = result.used.isNull() ? out.used : result.used.united(out.used);
        result.lines.push_back(std::move(out));
        // The extra spacing is added after a line's rectangle has been recorded, so the gap below
        // the last line never counts in the used height.
        y += line.height() + paragraph.lineSpacing;
    }
    layout.endLayout();
    return result;
}

// One glyph's outline at the run's size. Outlines are taken from a 16 times larger face, so the
// hinting FreeType applies at small layout sizes does not show when stamps scale them up; each
// thread keeps what it has extracted (shapes never change while the application runs).
QPainterPath glyphOutline(const QRawFont &raw, quint32 glyph)
{
    constexpr qreal kOversize = 16;
    // Plain paths only: font engines must not outlive the application object at thread exit.
    thread_local LockedCache<QString, QPainterPath> outlines{
        {8192, std::numeric_limits<qint64>::max(), LockedCache<QString, QPainterPath>::Overflow::clearAll}};
    // A glyph index means something only within one face, so the key names the face as closely as
    // it can: family, style, weight, slant and pixel size. Dropping one of them could return the
    // shape of another face's glyph.
    const QString key = raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.weight()) + u'|'
                        + QString::number(int(raw.style())) + u'|' + QString::number(raw.pixelSize(), 'g', 10)
                        + u'#' + QString::number(glyph);
    if (std::optional<QPainterPath> known = outlines.object(key))
        return *known;
    QRawFont big = raw;
    big.setPixelSize(raw.pixelSize() * kOversize);
    // A run at 20 pixels is extracted at 320 and shrunk by 1/16. If the enlarged face is not
    // valid, the outline at layout size serves instead.
    const QPainterPath path = big.isValid()
                                  ? QTransform::fromScale(1 / kOversize, 1 / kOversize).map(big.pathForGlyph(glyph))
                                  : raw.pathForGlyph(glyph);
    // Empty outlines, such as those of spaces, are stored as well, so they are not extracted
    // again.
    outlines.insert(key, path);
    return path;
}

// The glyph outlines of laid-out text placed at `origin`, slanted about each baseline.
QPainterPath glyphPath(const LaidOutText &text, QPointF origin, qreal oblique)
{
    QPainterPath path;
    // Neighbouring glyphs can overlap when they are kerned tightly or joined. With the default
    // odd-even rule the overlap would become a hole; winding keeps it solid.
    path.setFillRule(Qt::WindingFill);
    for (const LaidOutLine &line : text.lines) {
        for (const QGlyphRun &run : line.runs) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const QPainterPath g = glyphOutline(raw, glyphs[i]);
                if (g.isEmpty())
                    continue;
                const QPointF at = origin + positions[i];
                // Shears about the baseline, where the glyph's y is 0, and then moves the glyph
                // into place. Heights above the baseline are negative, so they move right: at an
                // oblique of 0.2126 a point 10 units up shifts by 2.126.
                QTransform t(1, 0, -oblique, 1, at.x(), at.y());
                path.addPath(t.map(g));
            }
        }
    }
    return path;
}

// ---- Shadows -------------------------------------------------------------------------------

// Three box passes approximate a Gaussian of the given sigma on one alpha plane. Both directions
// walk rows, so the vertical pass keeps one running sum per column instead of striding.
void boxBlur(std::vector<uint8_t> &a, int w, int h, qreal sigma)
{
    // A box of radius r has variance r(r + 1) / 3, so three passes add up to r(r + 1). Setting
    // that equal to sigma squared and solving for r gives this formula. A sigma of 4 gives 3.53,
    // rounded to 4, and a window of 9 samples.
    const int r = std::max(1, int(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5)));
    const int div = 2 * r + 1;
    std::vector<uint8_t> row(w);
    std::vector<int> sums(w);
    std::vector<uint8_t> out(a.size());
    auto at = [&](int x, int y) { return a[size_t(y) * w + x]; };
    for (int iteration = 0; iteration < 3; ++iteration) {
        for (int y = 0; y < h; ++y) {
            uint8_t *line = a.data() + size_t(y) * w;
            // The sum starts as the window around x = 0, with the edge sample repeated for
            // positions outside the row. Each step then adds the sample entering on the right and
            // drops the one leaving on the left, so the cost does not depend on the radius.
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += line[std::clamp(i, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                // Adding half the divisor rounds to the nearest value instead of darkening or
                // thinning the mask a little on each pass. Results go to a separate row because
                // the unblurred samples are still needed when they leave the window.
                row[x] = uint8_t((sum + div / 2) / div);
                sum += line[std::min(x + r + 1, w - 1)] - line[std::max(x - r, 0)];
            }
            std::copy(row.begin(), row.end(), line);
        }
        // The vertical pass works the same way with one sum per column. It reads from one plane
        // and writes to the other, and the swap makes the result the input of the next iteration.
        std::fill(sums.begin(), sums.end(), 0);
        for (int i = -r; i <= r; ++i)
            for (int x = 0; x < w; ++x)
                sums[x] += at(x, std::clamp(i, 0, h - 1));
        for (int y = 0; y < h; ++y) {
            uint8_t *dst = out.data() + size_t(y) * w;
            const uint8_t *add = a.data() + size_t(std::min(y + r + 1, h - 1)) * w;
            const uint8_t *sub = a.data() + size_t(std::max(y - r, 0)) * w;
            for (int x = 0; x < w; ++x) {
                dst[x] = uint8_t((sums[x] + div / 2) / div);
                sums[x] += add[x] - sub[x];
            }
        }
        a.swap(out);
    }
}

struct Shadow
{
    QColor color;
    qreal blur = 0;    // device pixels
    qreal offsetY = 0; // device pixels, downwards on the device
};

// Paints `paint` with a drop shadow cast in device space: the content is rendered into a device-
// aligned mask, blurred, tinted and laid down at a straight-down offset, then painted normally.
// Wide blurs are computed at a reduced resolution; the result is smooth either way.
// `area` is where drawing can land, in device pixels of the painter's device (null: anywhere).
void paintWithShadow(QPainter &p, const Shadow &shadow, const QRectF &logicalBounds, const QRect &area,
                     const std::function<void(QPainter &)> &paint)
{
    QPaintDevice *device = p.device();
    const QTransform toDevice = p.deviceTransform();
    // The blur value is twice the sigma, so 1.5 times the blur reaches three sigmas, where a
    // Gaussian has practically faded out. A smaller margin would cut the shadow off in a visible
    // straight edge.
    const int margin = int(std::ceil(shadow.blur * 1.5)) + 2;
    QRect bounds = toDevice.mapRect(logicalBounds).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    // The mask is laid down offsetY lower than it is computed, so the useful region is the device
    // area moved up by that much. The margin is added again because content just outside the area
    // can still blur into it.
    if (!area.isNull())
        bounds &= area.translated(0, -qRound(shadow.offsetY)).adjusted(-margin, -margin, margin, margin);
    // An empty region or a fully transparent colour skips only the shadow; the content itself is
    // still painted at the end.
    if (bounds.width() > 0 && bounds.height() > 0 && shadow.color.alpha() > 0) {
        const qreal sigma = shadow.blur / 2;
        // The mask shrinks by k so that the blur radius stays small. A blur of 12 has sigma 6,
        // giving k = 4 and a sigma of 1.5 within the mask; a blur of 30 has sigma 15, and k stops
        // at 8.
        const int k = std::clamp(int(sigma / 1.5), 1, 8);
        QImage mask((bounds.width() + k - 1) / k, (bounds.height() + k - 1) / k, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            // This painter has to end before the mask's pixels are read, hence the inner scope. It
            // does not take over the opacity of `p`, which applies when the mask is drawn; taking
            // it over would apply it twice.
            QPainter mp(&mask);
            mp.setRenderHints(p.renderHints());
            // Logical coordinates go to device pixels, then to the mask's corner, then to its
            // reduced size. The order matters, because the corner is given in full-size device
            // pixels.
            mp.setTransform(toDevice * QTransform::fromTranslate(-bounds.x(), -bounds.y())
                            * QTransform::fromScale(1.0 / k, 1.0 / k));
            paint(mp);
        }
        const int w = mask.width(), h = mask.height();
        // Only coverage is kept. The content's own colours play no part, so the same paint
        // function serves for the mask and for the visible drawing.
        std::vector<uint8_t> alpha(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
            for (int x = 0; x < w; ++x)
                alpha[size_t(y) * w + x] = uint8_t(qAlpha(row[x]));
        }
        if (shadow.blur > 0.5)
            boxBlur(alpha, w, h, sigma / k);
        const QRgb c = shadow.color.rgba();
        const int ca = qAlpha(c), cr = qRed(c), cg = qGreen(c), cb = qBlue(c);
        for (int y = 0; y < h; ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(mask.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // The mask format is premultiplied, so the colour channels are scaled by the final
                // alpha and cannot exceed it. Coverage 128 with a shadow alpha of 191 gives an
                // alpha of 95.
                const int a = alpha[size_t(y) * w + x] * ca / 255;
                row[x] = qRgba(cr * a / 255, cg * a / 255, cb * a / 255, a);
            }
        }
        const qreal dpr = device ? device->devicePixelRatioF() : 1;
        p.save();
        p.resetTransform();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // With its transform reset the painter still works in device-independent units, so device
        // pixels are divided by the ratio. The target is w * k wide rather than the width of the
        // bounds, because the mask size was rounded up: 101 pixels at k = 4 give 26 columns
        // covering 104. Using 101 would squeeze the shadow.
        p.drawImage(QRectF(bounds.x() / dpr, (bounds.y() + shadow.offsetY) / dpr, w * k / dpr, h * k / dpr), mask);
        p.restore();
    }
    paint(p);
}

QRect deviceArea(const QPainter &p)
{
    const QPaintDevice *device = p.device();
    // A null rectangle means that the extent is unknown: paintWithShadow then does not clip its
    // mask, and drawLayers draws the layers one after another.
    if (!device)
        return {};
    return QRect(0, 0, device->width() * device->devicePixelRatio(), device->height() * device->devicePixelRatio());
}

// Layers and the bands of one fill run on pools of their own: a layer waits for its bands, and a
// caller on the global pool waits for its layers, so neither may wait for a thread it occupies.
// Their threads end with the application object, as the global pool's do: a thread that has laid
// out text must not outlive it.
QThreadPool &layerPool()
{
    // Built on first use, with the language guaranteeing a single initialisation across threads.
    // The pool object is never deleted, so it still exists when the post routine waits for its
    // threads.
    static QThreadPool *pool = [] {
        qAddPostRoutine([] { layerPool().waitForDone(); });
        return new QThreadPool;
    }();
    return *pool;
}

QThreadPool &bandPool()
{
    static QThreadPool *pool = [] {
        qAddPostRoutine([] { bandPool().waitForDone(); });
        return new QThreadPool;
    }();
    return *pool;
}

// The image behind a painter that other painters may fill directly: raster, unclipped, source-over.
QImage *bandTarget(const QPainter &p)
{
    QPaintDevice *device = p.device();
    const QPaintEngine *engine = p.paintEngine();
    // Painters that write to the pixels directly know nothing of this painter's clip or blend
    // mode, so either one rules the image out. Callers take null as the sign to use the painter in
    // the ordinary way.
    if (!device || device->devType() != QInternal::Image || !engine || engine->type() != QPaintEngine::Raster
        || p.hasClipping() || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return static_cast<QImage *>(device);
}

// The closed pieces of a path with their device extents.
struct PathPiece
{
    QPainterPath path;
    QRectF reach;
};

std::vector<PathPiece> pathPieces(const QPainterPath &path, const QTransform &toDevice)
{
    std::vector<PathPiece> pieces;
    int start = 0;
    // Closes off the piece that runs from `start` up to `end`. A lone move without a segment
    // covers nothing and is dropped.
    auto flush = [&](int end) {
        if (end - start < 2)
            return;
        PathPiece piece;
        for (int i = start; i < end; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement: piece.path.moveTo(e); break;
            case QPainterPath::LineToElement: piece.path.lineTo(e); break;
            case QPainterPath::CurveToElement:
                // A cubic curve takes three consecutive elements, the first control point and two
                // data elements. All three are consumed here, so the loop skips the two it has
                // already used.
                piece.path.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                i += 2;
                break;
            case QPainterPath::CurveToDataElement: break;
            }
        }
        // The control points enclose the curve, so this extent may be too large but never too
        // small. Too large only means that a column gets a piece it did not need.
        piece.reach = toDevice.mapRect(piece.path.controlPointRect());
        pieces.push_back(std::move(piece));
    };
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).type == QPainterPath::MoveToElement) {
            flush(i);
            start = i;
        }
    flush(path.elementCount());
    return pieces;
}

// Fills a path on the painter's image in columns side by side, each with only the pieces that
// reach it: wide glyph outlines are slow to rasterise in one go. Each pixel gets the coverage a
// single fill would give it.
void fillInBands(QPainter &p, QImage &image, const QPainterPath &path, const QTransform &toDevice,
                 const QColor &color)
{
    const QRect area = toDevice.mapRect(path.controlPointRect()).toAlignedRect().adjusted(-2, -2, 2, 2) & image.rect();
    if (area.isEmpty())
        return;
    // One column for each full 64 pixels of width, from 1 to 12: 300 pixels give 4 columns and
    // 1000 pixels give 12.
    const int bands = std::clamp(area.width() / 64, 1, 12);
    const std::vector<PathPiece> pieces = pathPieces(path, toDevice);
    // The pixel pointer is fetched once, before the work is split, because bits() may detach the
    // image and must not be called from several threads at a time.
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int depth = image.depth() / 8;
    std::vector<int> index(bands);
    std::iota(index.begin(), index.end(), 0);
    QtConcurrent::blockingMap(&bandPool(), index, [&](int i) {
        // Each column ends by the same formula by which the next one begins, so they neither
        // overlap nor leave a gap: 200 pixels in 3 columns split at 66 and 133. That is also why
        // the threads need no lock, as no two write the same pixel.
        const int x0 = area.left() + area.width() * i / bands;
        const int x1 = area.left() + area.width() * (i + 1) / bands;
        QPainterPath own;
        own.setFillRule(path.fillRule());
        // A closed piece wholly to the left or right of the column adds no winding inside it, so
        // leaving it out does not change the fill. The 2 pixels of slack allow for antialiased
        // edges.
        for (const PathPiece &piece : pieces)
            if (piece.reach.right() + 2 >= x0 && piece.reach.left() - 2 <= x1)
                own.addPath(piece.path);
        if (own.isEmpty())
            return;
        // Wraps the column's pixels in place without copying. The stride stays that of the full
        // image, so each row begins one full image row below the last.
        QImage band(bits + x0 * depth, x1 - x0, image.height(), stride, image.format());
        QPainter q(&band);
        // These painters start from defaults, so hints and opacity are carried over from the
        // layer's painter; the transform moves the column's left edge to 0.
        q.setRenderHints(p.renderHints());
        q.setOpacity(p.opacity());
        q.setTransform(toDevice * QTransform::fromTranslate(-x0, 0));
        q.fillPath(own, color);
    });
}

// Rotation and uniform scale only, so a stroke can be outlined on the device instead.
bool isSimilarity(const QTransform &t)
{
    // A turn with uniform scale has equal diagonal terms and opposite off-diagonal ones. A stretch
    // or a mirroring breaks this, and a determinant near zero means that the shape has collapsed.
    return t.type() <= QTransform::TxRotate && qFuzzyCompare(t.m11(), t.m22()) && qFuzzyCompare(t.m12(), -t.m21())
           && std::abs(t.determinant()) > 1e-9;
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    // The radius is capped at half the shorter side, so an oversized value gives full round ends
    // and not a distorted outline.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

// ---- Measuring -----------------------------------------------------------------------------

qreal badgeFontSize(double ratio)
{
    return ratio >= 0.028 ? ratio * 360 : 0.028 * 360; // also catches NaN
}

CanonicalLayerMetrics measureTextLayer(const TextArtLayer &layer, const QSizeF &logical, DloLanguage language)
{
    CanonicalLayerMetrics m;
    const QString text = layerString(layer);
    // Sizes are fractions of 360 units: a ratio of 0.1 gives 36. Nothing goes below 10, and the
    // paddings, spacing and corner radii below all follow this size.
    const qreal f = std::max(layer.fontSizeRatio * 360, 10.0);
    m.resolvedFont = TextArtFonts::resolvedFont(layer.fontChoice, f, layer.isBold, layer.isItalic, language);
    const bool slanted = m.resolvedFont.syntheticOblique > 0.01;
    const qreal slantExtra = slanted ? 0.16 * f : 0;
    const bool arabic = TextArtScriptHelper::containsArabicScript(text);
    // The stored kerning applies as it is at a size of 26 and grows in proportion: 2 becomes about
    // 2.77 at 36. Arabic letters join up, and extra spacing would tear the joins apart, so they
    // get none.
    m.kern = arabic ? 0 : f / 26 * layer.kerning;
    m.drawFont = withKern(m.resolvedFont.font, m.kern);
    m.paragraph.alignment = layer.alignment;
    m.paragraph.wraps = true;
    m.paragraph.lineSpacing = 0.14 * f;
    m.paragraph.rightToLeft = language == DloLanguage::ar || arabic;

    // Text wraps at 84 percent of the canvas width, 302.4 units on a canvas 360 wide, and lines
    // beyond 85 percent of its height are left out.
    const LaidOutText laid = layoutText(text, m.drawFont, m.paragraph, std::max(0.84 * logical.width(), 48.0),
                                        0.85 * logical.height());
    // Drawing lays the text out again inside this rectangle, so it is rounded up: a width even
    // slightly below the widest line could break that line in another place. A synthetic slant
    // gets extra width for its lean.
    const qreal textH = std::max(std::ceil(laid.used.height()), 12.0);
    const qreal textW = std::max(std::ceil(laid.used.width()) + slantExtra, 12.0);

    qreal padX = 0, padY = 0, radius = 0;
    switch (layer.backgroundStyle) {
    case TextArtBackgroundStyle::none: padX = 0.18 * f; padY = 0.10 * f; break;
    // The radius is half the box height, since the box adds 0.28 f above and below the text; this
    // makes the ends semicircles.
    case TextArtBackgroundStyle::roundedPill: padX = 0.60 * f; padY = 0.28 * f; radius = (textH + 0.56 * f) / 2; break;
    case TextArtBackgroundStyle::frostedDark: padX = 0.50 * f; padY = 0.26 * f; radius = 0.34 * f; break;
    case TextArtBackgroundStyle::editorialBox: padX = 0.46 * f; padY = 0.24 * f; radius = 0.16 * f; break;
    case TextArtBackgroundStyle::highlightStrip: padX = 0.42 * f; padY = 0.18 * f; radius = 0.20 * f; break;
    }
    m.boxSize = QSizeF(textW + 2 * padX, textH + 2 * padY);
    // The box is centred on the origin, so rotating and scaling the painter turns and grows the
    // layer about its own middle.
    m.boxRect = QRectF(-m.boxSize.width() / 2, -m.boxSize.height() / 2, m.boxSize.width(), m.boxSize.height());
    m.textRect = QRectF(-textW / 2, -textH / 2, textW, textH);
    m.cornerRadius = radius;
    // Uses the same opacity threshold and the same size-scaled radius as the drawing code. If one
    // side changes, the other has to follow, or badge pictures cut off the shadow.
    m.shadowPadding = layer.shadowOpacity > 0.02 ? f / 26 * std::max(layer.shadowRadius, 0.0) * 1.45 : 0;
    // Half the slant's extra width plus 1.35 times the outline that drawLocalTextLayer draws. At
    // size 28 a stroke width of 4 needs 5.4 units.
    m.strokePadding = slantExtra / 2 + f / 28 * std::min(std::max(layer.strokeWidth, 0.0), 12.0) * 1.35;
    m.baseFontSize = f;
    return m;
}

QSizeF singleLineSize(const QString &text, const QFont &font, const TextArtParagraph &paragraph)
{
    // The limits are too large to matter, so nothing wraps or is dropped. Empty text still gets
    // the height of a line, which keeps its badge from collapsing.
    const LaidOutText laid = layoutText(text, font, paragraph, 1e6, 1e9);
    if (laid.lines.empty())
        return {0, QFontMetricsF(font, TextArtFonts::layoutDevice()).height()};
    return laid.used.size();
}

// A badge: a mark (the logo's star, the code's dot), a gap, then one line of text, all in
// multiples of the font size.
struct BadgeShape
{
    qreal padX, mark, gap, padY;
};

// The box, the text and the mark of a badge whose text is w x h.
void layOutBadge(CanonicalLayerMetrics &m, const BadgeShape &b, qreal f, qreal w, qreal h)
{
    // With f = 10, the logo's proportions and text of 50 x 12, the width is 14.4 + 8.5 + 4.2 + 50
    // = 77.1 and the height 8.4 + 12 = 20.4. The taller of mark and text decides the height, and
    // both are centred on y = 0.
    const QSizeF box(2 * b.padX * f + b.mark * f + b.gap * f + w, 2 * b.padY * f + std::max(b.mark * f, h));
    m.boxSize = box;
    m.boxRect = QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    m.textRect = QRectF(m.boxRect.left() + b.padX * f + b.mark * f + b.gap * f, -h / 2, w, h);
    m.markerRect = QRectF(m.boxRect.left() + b.padX * f, m.boxRect.center().y() - b.mark * f / 2, b.mark * f,
                          b.mark * f);
}

CanonicalLayerMetrics measureLogoLayer(const TextArtLayer &layer, const QSizeF &, DloLanguage language)
{
    CanonicalLayerMetrics m;
    const qreal f = badgeFontSize(layer.fontSizeRatio);
    m.resolvedFont = TextArtFonts::resolvedFont(TextArtFontChoice::geometricClean, f, true, false, language);
    m.paragraph.alignment = TextArtAlignment::center;
    m.paragraph.wraps = false;
    m.baseFontSize = f;

    QImage picture;
    if (layer.customLogoPNGData)
        picture = QImage::fromData(*layer.customLogoPNGData);
    const QSizeF pictureSize = picture.deviceIndependentSize();
    if (!picture.isNull() && pictureSize.width() > 4 && pictureSize.height() > 4) {
        // The width limit is 12 to 55 percent of 360 units, and the height is 0.58 of that limit.
        // A ratio of 0.3 allows 108 units: a square picture becomes 62.64 on each side, while one
        // of 400 x 100 would be about 250 wide and is reduced to 108 x 27. The aspect ratio is
        // kept in both cases.
        const qreal maxW = std::min(std::max(layer.logoBaseWidthRatio, 0.12), 0.55) * 360;
        const qreal a = pictureSize.width() / pictureSize.height();
        qreal w = 0.58 * maxW * a, h = 0.58 * maxW;
        if (w > maxW) {
            w = maxW;
            h = maxW / std::max(a, 0.1);
        }
        m.boxSize = QSizeF(w, h);
        m.boxRect = QRectF(-w / 2, -h / 2, w, h);
        m.textRect = m.boxRect;
        m.drawFont = m.resolvedFont.font;
        m.shadowPadding = 8;
        m.strokePadding = 2;
        return m;
    }
    const QString text = badgeString(layer);
    m.kern = TextArtScriptHelper::containsArabicScript(text) ? 0 : 0.12 * f;
    m.paragraph.rightToLeft = TextArtScriptHelper::containsArabicScript(text);
    m.drawFont = withKern(TextArtFonts::systemFont(f, QFont::DemiBold, language), m.kern);
    const QSizeF size = singleLineSize(text, m.drawFont, m.paragraph);
    const qreal w = std::ceil(size.width()), h = std::ceil(size.height());
    layOutBadge(m, {0.72, 0.85, 0.42, 0.42}, f, w, h);
    m.cornerRadius = m.boxSize.height() / 2;
    m.shadowPadding = 10;
    m.strokePadding = 2;
    return m;
}

CanonicalLayerMetrics measureSKULayer(const TextArtLayer &layer, const QSizeF &, DloLanguage language)
{
    CanonicalLayerMetrics m;
    const qreal f = badgeFontSize(layer.fontSizeRatio);
    const QString text = layer.text.trimmed();
    const bool arabic = TextArtScriptHelper::containsArabicScript(text);
    m.kern = arabic ? 0 : 0.03 * f;
    const QFont font = TextArtFonts::systemFont(f, QFont::Bold, language);
    // Product codes use the bold interface font as it is, with no synthetic slant or weight, and
    // keep the letter case that was typed.
    m.resolvedFont = ResolvedTextArtFont{font, 0, 0};
    m.drawFont = withKern(font, m.kern);
    m.paragraph.alignment = TextArtAlignment::left;
    m.paragraph.wraps = false;
    m.paragraph.rightToLeft = arabic;
    const QSizeF size = singleLineSize(text, m.drawFont, m.paragraph);
    const qreal w = std::ceil(size.width()), h = std::ceil(size.height());
    layOutBadge(m, {0.68, 0.36, 0.42, 0.40}, f, w, h);
    m.cornerRadius = 0.28 * m.boxSize.height();
    m.shadowPadding = 10;
    m.strokePadding = 2;
    m.baseFontSize = f;
    return m;
}

// ---- Drawing -------------------------------------------------------------------------------

void drawLocalTextLayer(const TextArtLayer &layer, const CanonicalLayerMetrics &m, QPainter &p, qreal R,
                         const QRect &area)
{
    const qreal f = m.baseFontSize;
    const QString text = layerString(layer);
    const QPainterPath plate = roundedRect(m.boxRect, m.cornerRadius);
    const bool hasPlate = layer.backgroundStyle != TextArtBackgroundStyle::none;
    if (hasPlate) {
        // The plate never fades out altogether: its opacity is held at 0.05 or more.
        const QColor fill = hexColor(layer.backgroundColorHex, std::clamp(layer.backgroundOpacity, 0.05, 1.0));
        auto fillPlate = [&](QPainter &q) { q.fillPath(plate, fill); };
        if (layer.shadowOpacity > 0.02 && layer.shadowRadius > 0.5) {
            // The blur is worked out in layer units; multiplying by R turns it into the device
            // pixels that Shadow expects.
            const qreal b = f / 26 * layer.shadowRadius;
            paintWithShadow(p, {hexColor(layer.shadowColorHex, std::min(0.75 * layer.shadowOpacity, 1.0)), b * R,
                                0.28 * b * R},
                            m.boxRect, area, fillPlate);
        } else {
            fillPlate(p);
        }
        if (layer.backgroundStyle == TextArtBackgroundStyle::frostedDark)
            p.strokePath(plate, QPen(rgba(255, 255, 255, 0.24), std::max(0.04 * f, 0.8)));
    }

    const qreal b = f / 26 * std::max(layer.shadowRadius, 0.0);
    // When there is a plate, it alone casts the shadow; text casts one only when it stands free.
    const bool textShadow = !hasPlate && layer.shadowOpacity > 0.02 && b > 0.5;
    const Shadow shadow{hexColor(layer.shadowColorHex, layer.shadowOpacity), b * R, 0.24 * b * R};
    // The outline reaches this far outside the glyph edge. The pen is twice as wide because it is
    // centred on the edge, and the fill painted afterwards covers the inner half.
    const qreal o = f / 28 * std::min(std::max(layer.strokeWidth, 0.0), 12.0);

    // Repeats the layout made while measuring, with one font size of extra height so that rounding
    // cannot drop the last line.
    const LaidOutText laid = layoutText(text, m.drawFont, m.paragraph, m.textRect.width(), m.textRect.height() + f);
    const QPainterPath glyphs = glyphPath(laid, m.textRect.topLeft(),
                                          m.resolvedFont.syntheticOblique > 0.01 ? m.resolvedFont.syntheticOblique : 0);
    // Text without visible ink ends here, so spaces alone get no underline or strikethrough
    // either.
    if (glyphs.isEmpty())
        return;
    const QRectF inkBounds = glyphs.boundingRect().adjusted(-o - f * 0.05, -o - f * 0.05, o + f * 0.05, o + f * 0.05);
    const QColor textColor = hexColor(layer.textColorHex);

    const bool outlined = o > 0.2;
    if (outlined) {
        // Bevelled joins: round ones cost several times as much on large stamps and miters grow
        // spikes on letters such as W.
        const QPen outline(hexColor(layer.strokeColorHex), 2 * o, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
        auto strokeGlyphs = [&](QPainter &q) {
            const QTransform t = q.deviceTransform();
            // Only the layer's own painter may take the direct route. A shadow mask's painter is
            // another object and strokes in the ordinary way.
            QImage *image = &q == &p ? bandTarget(q) : nullptr;
            if (!image || !isSimilarity(t))
                return q.strokePath(glyphs, outline);
            // Outlined on the device, where the stroker flattens curves as finely as the painter's own.
            QPainterPathStroker stroker(outline);
            // The root of the determinant is the uniform scale: at 3 the determinant is 9 and the
            // pen becomes 3 times as wide. The path is already in device pixels by then, so the
            // identity transform goes to fillInBands; passing the painter's transform would scale
            // it twice.
            stroker.setWidth(outline.widthF() * std::sqrt(std::abs(t.determinant())));
            fillInBands(q, *image, stroker.createStroke(t.map(glyphs)), QTransform(), outline.color());
        };
        if (textShadow)
            paintWithShadow(p, shadow, inkBounds, area, strokeGlyphs);
        else
            strokeGlyphs(p);
    }
    // An outline already thickens the letters, so the imitation of bold is used only without one.
    const bool syntheticBold = !outlined && m.resolvedFont.syntheticBoldStrokeBoost > 0.2;
    auto fillGlyphs = [&](QPainter &q) {
        if (QImage *image = &q == &p ? bandTarget(q) : nullptr)
            fillInBands(q, *image, glyphs, q.deviceTransform(), textColor);
        else
            q.fillPath(glyphs, textColor);
        if (syntheticBold)
            q.strokePath(glyphs, QPen(textColor, 0.032 * f, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    };
    // The shadow is cast once, by whichever of outline and fill is painted first. Casting it again
    // here would lay a dark blur over the finished outline.
    if (textShadow && !outlined)
        paintWithShadow(p, shadow, inkBounds, area, fillGlyphs);
    else
        fillGlyphs(p);

    if (layer.isUnderline || layer.isStrikethrough) {
        const QFontMetricsF fm(m.drawFont, TextArtFonts::layoutDevice());
        const QColor strikeColor = layer.strikethroughColorHex ? hexColor(*layer.strikethroughColorHex) : textColor;
        for (const LaidOutLine &line : laid.lines) {
            // Blank lines have next to no width and would otherwise show a dot from the round pen
            // caps.
            if (line.used.width() <= 1)
                continue;
            const qreal x0 = m.textRect.left() + line.used.left();
            const qreal x1 = m.textRect.left() + line.used.right();
            // The line's own ascent: fallback faces (Arabic, Thai) sit lower than the primary's.
            const qreal baseline = m.textRect.top() + line.y + std::max(line.ascent, fm.ascent());
            if (layer.isUnderline) {
                // The offset and thickness grow with the text but have a floor so they stay
                // visible. At size 20 the underline lies 2.2 units below the baseline and is 1.4
                // thick.
                const qreal y = baseline + std::max(0.11 * f, 1.6);
                p.setPen(QPen(textColor, std::max(0.068 * f, 1.4), Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(x0, y), QPointF(x1, y));
            }
            if (layer.isStrikethrough) {
                const qreal w = std::max(0.082 * f, 1.6);
                // Placed a little above the middle of the lower-case letters, measured from the
                // primary font's x-height. The line runs slightly past the text at both ends.
                const qreal y = baseline - 0.54 * fm.xHeight();
                p.setPen(QPen(strikeColor, w, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(x0 - 0.35 * w, y), QPointF(x1 + 0.35 * w, y));
            }
        }
    }
}

void drawSingleLine(const QString &text, const CanonicalLayerMetrics &m, QPainter &p, const QColor &ink)
{
    // Uses the same unlimited space as singleLineSize, so the line has exactly the measured
    // extent.
    const LaidOutText laid = layoutText(text, m.drawFont, m.paragraph, 1e6, 1e9);
    // One unwrapped line starts at the layout's left edge whatever the direction.
    const QPointF origin = m.textRect.topLeft() - QPointF(laid.used.left(), 0);
    p.fillPath(glyphPath(laid, origin, 0), ink);
}

QPainterPath starPath(QPointF centre, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int k = 0; k < 8; ++k) {
        // Starts at the top, since y grows downwards, and goes round in steps of 45 degrees. Even
        // points lie on the outer radius and odd ones on the inner, which makes a star with four
        // tips.
        const qreal angle = (-90 + 45 * k) * M_PI / 180;
        const qreal r = k % 2 == 0 ? outer : inner;
        const QPointF pt(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        k == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void drawLocalLogoLayer(const TextArtLayer &layer, const CanonicalLayerMetrics &m, QPainter &p, qreal R,
                         const QRect &area)
{
    if (layer.customLogoPNGData) {
        const QImage picture = QImage::fromData(*layer.customLogoPNGData);
        // A picture replaces the whole badge: no pill, star, shadow or text. Bytes that do not
        // decode fall through to the text badge, which is what measureLogoLayer has measured in
        // that case.
        if (!picture.isNull()) {
            p.drawImage(m.boxRect, picture);
            return;
        }
    }
    const qreal f = m.baseFontSize;
    const QPainterPath pill = roundedRect(m.boxRect, m.cornerRadius);
    paintWithShadow(p, {rgba(0, 0, 0, 0.24), 4 * R, 1.6 * R}, m.boxRect, area,
                    [&](QPainter &q) { q.fillPath(pill, rgba(DloPalette::cameraBg, 0.74)); });
    p.strokePath(pill, QPen(rgba(255, 255, 255, 0.4), std::max(0.06 * f, 0.8)));
    p.fillPath(starPath(QPointF(m.markerRect.center().x(), m.boxRect.center().y()), m.markerRect.width() / 2,
                        0.153 * f),
               kCoral);
    drawSingleLine(badgeString(layer), m, p, Qt::white);
}

void drawLocalSKULayer(const TextArtLayer &layer, const CanonicalLayerMetrics &m, QPainter &p, qreal R,
                        const QRect &area)
{
    const QString text = layer.text.trimmed();
    // Measuring accepts blank text, but a badge holding only a dot is never drawn.
    if (text.isEmpty())
        return;
    const qreal f = m.baseFontSize;
    QColor fill, border, dot, ink;
    switch (layer.skuBadgeStyle) {
    case ProductCodeBadgeStyle::darkGlass:
        fill = rgba(DloPalette::badgeDark, 0.86); border = rgba(255, 255, 255, 0.28); dot = kCoral; ink = Qt::white;
        break;
    case ProductCodeBadgeStyle::cleanWhite:
        fill = rgba(255, 255, 255, 0.94); border = rgba(DloPalette::badgeOutline, 0.9); dot = kCoral;
        ink = DloPalette::color(DloPalette::inkPrimary);
        break;
    case ProductCodeBadgeStyle::coralTag:
        fill = rgba(DloPalette::coral, 0.95); border = rgba(255, 255, 255, 0.35); dot = Qt::white; ink = Qt::white;
        break;
    }
    const QPainterPath badge = roundedRect(m.boxRect, m.cornerRadius);
    paintWithShadow(p, {rgba(0, 0, 0, 0.24), std::max(0.26 * f, 3.0) * R, std::max(0.12 * f, 1.4) * R}, m.boxRect,
                    area, [&](QPainter &q) { q.fillPath(badge, fill); });
    p.strokePath(badge, QPen(border, std::max(0.05 * f, 0.8)));
    QPainterPath dotPath;
    dotPath.addEllipse(m.markerRect);
    p.fillPath(dotPath, dot);
    drawSingleLine(text, m, p, ink);
}

void drawLocalLayerIn(const TextArtLayer &layer, const CanonicalLayerMetrics &metrics, QPainter &painter,
                      qreal devicePixelScale, const QRect &area)
{
    // Hints, pens and other painter state set while drawing a layer are undone at the end, so one
    // layer cannot affect the next.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    switch (layer.kind) {
    case CanvasLayerKind::text: drawLocalTextLayer(layer, metrics, painter, devicePixelScale, area); break;
    case CanvasLayerKind::logoDecoration: drawLocalLogoLayer(layer, metrics, painter, devicePixelScale, area); break;
    case CanvasLayerKind::skuDecoration: drawLocalSKULayer(layer, metrics, painter, devicePixelScale, area); break;
    }
    painter.restore();
}

// A layer ready to be drawn on its own: where it lands on the device and how.
struct PlacedLayer
{
    // Points into the caller's list. This is valid because drawLayers waits for its workers before
    // it returns.
    const TextArtLayer *layer = nullptr;
    CanonicalLayerMetrics metrics;
    QTransform toDevice;
    qreal opacity = 1;
    qreal devicePixelScale = 1;
    QRect tile; // device pixels the layer can touch, within the device
    QImage image;
};

// Everything a layer draws — ink, outline, plate, shadow with its blur and offset — lies within
// this device rectangle.
QRect deviceReach(const PlacedLayer &placed)
{
    const CanonicalLayerMetrics &m = placed.metrics;
    const TextArtLayer &layer = *placed.layer;
    const qreal f = m.baseFontSize;
    // Allows for ink outside the box, such as the outline, long strokes or a slant, before the box
    // is mapped to the device.
    const qreal e = m.strokePadding + 0.5 * f + 4;
    const QRect ink = placed.toDevice.mapRect(m.boxRect.adjusted(-e, -e, e, e)).toAlignedRect();
    // Takes the widest blur that any kind of layer uses: the text's own radius, 0.26 f for product
    // codes, or 4 for the logo. A new or wider shadow has to be added here, or it is cut off at
    // the tile's edge.
    const qreal blur = placed.devicePixelScale
                       * std::max({f / 26 * std::max(layer.shadowRadius, 0.0), 0.26 * f, 4.0});
    // A shadow spreads 1.5 times its blur and also moves down. For a text plate the move is 0.28
    // of the blur, 1.78 in total, which the factor of 1.8 covers.
    const int margin = int(std::ceil(1.8 * blur)) + 12;
    return ink.adjusted(-margin, -margin, margin, margin);
}

} // namespace

bool isRenderable(const TextArtLayer &layer)
{
    // A logo with picture bytes counts as renderable whether or not they decode. Without them a
    // logo needs text like the other kinds, so a blank one is skipped.
    if (layer.kind == CanvasLayerKind::logoDecoration && layer.customLogoPNGData)
        return true;
    return !layer.text.trimmed().isEmpty();
}

CanonicalLayerMetrics measure(const TextArtLayer &layer, const QSizeF &logicalCanvasSize, DloLanguage language)
{
    switch (layer.kind) {
    case CanvasLayerKind::logoDecoration: return measureLogoLayer(layer, logicalCanvasSize, language);
    case CanvasLayerKind::skuDecoration: return measureSKULayer(layer, logicalCanvasSize, language);
    case CanvasLayerKind::text: break;
    }
    return measureTextLayer(layer, logicalCanvasSize, language);
}

void drawLocalLayer(const TextArtLayer &layer, const CanonicalLayerMetrics &metrics, QPainter &painter,
                    qreal devicePixelScale, DloLanguage)
{
    // The caller must have put the origin at the layer's centre. The device scale only sizes the
    // shadows, so it has to agree with the painter's real scale, device pixel ratio included.
    drawLocalLayerIn(layer, metrics, painter, devicePixelScale, deviceArea(painter));
}

void drawLayers(const QList<TextArtLayer> &layers, QPainter &painter, const QSizeF &canvasSize, qreal formatScale,
                DloLanguage language)
{
    QList<const TextArtLayer *> kept;
    for (const TextArtLayer &layer : layers)
        if (isRenderable(layer))
            kept.append(&layer);
    if (kept.isEmpty())
        return;
    const QRect area = deviceArea(painter);
    // Layers are drawn side by side into pictures of their own device extent and laid down in
    // order; source-over is associative, so the result is the one of drawing them in turn.
    const QPaintEngine *engine = painter.paintEngine();
    // A single layer gains nothing from a picture of its own. Other engines, an unknown device
    // extent or another blend mode also need the layers drawn directly and in turn.
    const bool separately = kept.size() > 1 && engine && engine->type() == QPaintEngine::Raster && !area.isEmpty()
                            && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Makes the shorter side 360 units: a canvas of 1080 x 1440 has a unit of 3 and a logical size
    // of 360 x 480. The floor of 1 prevents a division by zero on an empty canvas.
    const qreal unit = std::max(std::min(canvasSize.width(), canvasSize.height()), 1.0) / 360;
    painter.scale(unit, unit);
    const QSizeF logical(canvasSize.width() / unit, canvasSize.height() / unit);
    // Keeps a layer's centre at least 2 percent inside the canvas, so it cannot be lost outside;
    // NaN goes to 0.98.
    auto position = [](double v) { return std::isnan(v) ? 0.98 : std::clamp(v, 0.02, 0.98); };
    std::vector<PlacedLayer> placed;
    for (const TextArtLayer *layer : std::as_const(kept)) {
        PlacedLayer one;
        one.layer = layer;
        one.metrics = measure(*layer, logical, language);
        painter.save();
        // Multiplies the painter's own opacity and never goes below a tenth of it, so a layer set
        // to 0 still shows faintly.
        painter.setOpacity(painter.opacity() * std::max(std::min(layer->opacity, 1.0), 0.1));
        // The order is fixed: move, then turn, then scale. Scaling or turning first would also
        // change the distance to the layer's place.
        painter.translate(position(layer->normalizedX) * logical.width(), position(layer->normalizedY) * logical.height());
        painter.rotate(layer->rotationDegrees);
        const qreal s = clampScale(layer->scale);
        painter.scale(s, s);
        one.devicePixelScale = unit * formatScale * s;
        if (separately) {
            // Has to be read before restore() below, while the layer's placement is still in
            // force. Opacity and transform are all the worker needs from this painter, which it
            // must not touch.
            one.toDevice = painter.deviceTransform();
            one.opacity = painter.opacity();
            one.tile = deviceReach(one) & area;
            if (!one.tile.isEmpty())
                placed.push_back(std::move(one));
        } else {
            drawLocalLayerIn(*layer, one.metrics, painter, one.devicePixelScale, area);
        }
        painter.restore();
    }
    if (!placed.empty()) {
        // Each worker writes only to its own entry, and the call returns when all are done. A
        // picture that cannot be allocated stays null and is skipped when the layers are laid
        // down.
        QtConcurrent::blockingMap(&layerPool(), placed, [&area](PlacedLayer &one) {
            one.image = QImage(one.tile.size(), QImage::Format_ARGB32_Premultiplied);
            if (one.image.isNull())
                return;
            one.image.fill(Qt::transparent);
            QPainter q(&one.image);
            q.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            q.setOpacity(one.opacity);
            // Shifts the device so that the tile's corner becomes 0, 0. The device area is shifted
            // alike, so shadows are bounded by the same region as in direct drawing.
            q.setTransform(one.toDevice * QTransform::fromTranslate(-one.tile.x(), -one.tile.y()));
            drawLocalLayerIn(*one.layer, one.metrics, q, one.devicePixelScale, area.translated(-one.tile.topLeft()));
        });
        const qreal dpr = painter.device()->devicePixelRatioF();
        // The tiles already hold position, scale and opacity, so the painter's own are reset;
        // keeping them would apply them a second time.
        painter.resetTransform();
        painter.setOpacity(1);
        for (PlacedLayer &one : placed) {
            if (one.image.isNull())
                continue;
            // Giving the tile the device's ratio maps its pixels one to one. Without it the
            // picture would be enlarged and softened on a device with a ratio above 1.
            one.image.setDevicePixelRatio(dpr);
            painter.drawImage(QPointF(one.tile.x() / dpr, one.tile.y() / dpr), one.image);
        }
    }
    painter.restore();
}

void drawLayers(const QList<TextArtLayer> &layers, QImage &image, DloLanguage language)
{
    if (image.isNull())
        return;
    QPainter painter(&image);
    // A picture of 2160 pixels with a ratio of 2 is treated as a canvas of 1080 units, and the
    // ratio goes in as the format scale so that shadows still come out in real pixels.
    drawLayers(layers, painter, image.deviceIndependentSize(), image.devicePixelRatio(), language);
}

std::optional<CachedLayerBadge> rasterizeLayerBadge(const TextArtLayer &layer, const QSizeF &logicalCanvasSize,
                                                    qreal rasterScale, DloLanguage language)
{
    if (!isRenderable(layer))
        return std::nullopt;
    // The layer's position, rotation, scale and opacity are left out here; whoever shows the badge
    // applies them.
    const CanonicalLayerMetrics metrics = measure(layer, logicalCanvasSize, language);
    // Room for shadow and outline plus 6 units on each side. A text of size 26 with a shadow
    // radius of 8 and no outline or slant needs 11.6 + 6, rounded up to 18.
    const qreal pad = std::ceil(std::max(metrics.shadowPadding + metrics.strokePadding + 6, 6.0));
    const QSizeF size(metrics.boxSize.width() + 2 * pad, metrics.boxSize.height() + 2 * pad);
    // Written as negated comparisons so that a NaN size is refused too.
    if (!(size.width() > 2) || !(size.height() > 2))
        return std::nullopt;
    // Limits the picture to between 1 and 6 pixels per unit. The limited value is returned with
    // the badge, as it may differ from the one asked for.
    const qreal scale = std::max(std::min(rasterScale, 6.0), 1.0);
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Puts the origin in the middle of the picture, where the centred metrics expect it.
        painter.translate(size.width() / 2, size.height() / 2);
        drawLocalLayer(layer, metrics, painter, scale, language);
    }
    // The box size leaves out the padding; the picture extends beyond the box by `pad` units on
    // each side.
    return CachedLayerBadge{image, metrics.boxSize, pad, scale};
}

} // namespace TextArtRenderer
