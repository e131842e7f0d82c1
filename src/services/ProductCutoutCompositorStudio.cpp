// Studio compositing: the cut-out on a backdrop with light match, reflection and shadows.
#include "services/ProductCutoutCompositor.h"

#include "data/FilterPresetCatalog.h"
#include "data/StudioBackdropPainter.h"
#include "platform/imagekit/ColorFilters.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/SpatialFilters.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

using imagekit::FloatImage;
using imagekit::Image;

namespace {

// Shared by the canvas in composite and the layer in drawMirrorReflection. Both need the alpha
// channel: one for transparent output, the other for the fade of the reflection.
constexpr QImage::Format kCanvasFormat = QImage::Format_ARGB32_Premultiplied;

// The pixels of an image drawn, stretched, into a cleared w x h bitmap.
QImage probe(const Image &image, int w, int h)
{
    // Callers index the scan lines as four bytes per pixel with alpha in byte 3, so another bitmap
    // format would break their arithmetic.
    return imagekit::resize(image, QSize(w, h)).bitmap();
}

void drawScaled(QPainter &p, const Image &image, const QRectF &target)
{
    p.drawImage(target, image.bitmap(), QRectF(0, 0, image.width(), image.height()));
}

// The silhouette blurred by `radius`, with transparent room of ceil(2.5 radius) on every side.
// Empty when the rectangle is degenerate.
QImage makeBlurredSilhouette(const QImage &silhouette, const QRectF &rect, double blurRadius, int *padding)
{
    // The finite test comes first because NaN would pass the size comparisons and then reach the
    // integer conversions below.
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()) || rect.width() <= 1 || rect.height() <= 1)
        return {};
    // The padding is derived from the clamped radius, not the requested one. Code that works out
    // the padding itself, as the contact shadow does, must therefore pass a radius already within
    // 1 to 20.
    const double r = std::clamp(blurRadius, 1.0, 20.0);
    const int p = int(std::ceil(2.5 * r));
    // The rectangle may be fractional. A strip at y = 236.8 with height 19.2 widens to rows 236 to
    // 255, so no partly covered row is lost.
    const QRect cut = rect.toAlignedRect().intersected(silhouette.rect());
    if (cut.isEmpty())
        return {};
    // The room on each side holds the blur's spread, which would otherwise be cut off in a hard
    // edge at the bitmap's border.
    QImage padded(int(std::ceil(rect.width())) + 2 * p, int(std::ceil(rect.height())) + 2 * p,
                  QImage::Format_RGBA8888_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        // The offset puts back the fraction that rounding to whole pixels took away: with y =
        // 236.8 and cut.y() = 236 the piece is drawn at p - 0.8, so the rectangle's own corner
        // lands exactly on (p, p).
        painter.drawImage(QPointF(p + cut.x() - rect.x(), p + cut.y() - rect.y()), silhouette.copy(cut));
    }
    const FloatImage blurred = imagekit::gaussianBlur(FloatImage::fromImage(Image(padded)), r);
    *padding = p;
    return blurred.toImage().bitmap();
}

// The opaque bounds of a cut-out with a little room, or nothing when it has none worth a crop.
std::optional<QRect> opaqueTrimRect(const Image &image)
{
    if (image.isNull() || image.width() <= 8 || image.height() <= 8)
        return std::nullopt;
    const int W = image.width(), H = image.height();
    const int shortSide = std::min(W, H);
    // Only every k-th pixel in each direction is sampled to keep large images cheap. A short side
    // of 1000 gives k = 2, and one of 2100 gives k = 5.
    const int k = shortSide < 420 ? 1 : shortSide / 420;
    const imagekit::ConstRgba8View px = image.view();
    int minX = W, minY = H, maxX = -1, maxY = -1;
    for (int y = 0; y < H; y += k) {
        for (int x = 0; x < W; x += k) {
            // Fainter pixels count as empty, so a soft haze around the subject does not widen the
            // crop.
            if (px.pixel(x, y)[3] < 19)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Also catches the case of no hit at all, where maxX is still -1 and minX is still W.
    if (!(maxX - minX > 8 && maxY - minY > 8))
        return std::nullopt;
    // At least two sampling steps of room, because the scan can miss up to k - 1 opaque pixels
    // beyond the last hit. With k = 5 the room is 10 pixels and at most 4 can be missed.
    const int p = std::max(2 * k, 4);
    const int x = std::max(minX - p, 0), y = std::max(minY - p, 0);
    // The far sides are limited to the image, so the rectangle never reaches outside it.
    const int w = std::min(maxX - minX + 2 * p, W - x), h = std::min(maxY - minY + 2 * p, H - y);
    return QRect(x, y, w, h);
}

// Falls back to the uncropped image both without a rectangle and when the crop comes back null, so
// callers do not have to handle a failed trim.
Image cropOrKeep(const Image &image, const std::optional<QRect> &rect)
{
    if (!rect)
        return image;
    const Image cropped = imagekit::crop(image, *rect);
    return cropped.isNull() ? image : cropped;
}

} // namespace

QSize ProductCutoutCompositor::compositeCanvasSize(int longSide, DloAspectRatio aspect)
{
    // The ratio is width over height. With longSide 1600 and a ratio of 0.75 the short side is
    // 1200 and the canvas 1200 x 1600; a ratio of 4/3 gives 1600 x 1200.
    const double r = ratioValue(aspect);
    const double shortToLong = r < 1 ? r : 1 / r;
    // The floor of 64 matches the minimum that prepareStudioSubject, composite and paintStudio
    // apply to each canvas side. A square canvas does not use this value.
    const int shortSide = std::max(64, int(std::lround(longSide * shortToLong)));
    return r < 1 ? QSize(shortSide, longSide) : (r > 1 ? QSize(longSide, shortSide) : QSize(longSide, longSide));
}

Image ProductCutoutCompositor::trimToOpaqueBounds(const Image &image)
{
    return cropOrKeep(image, opaqueTrimRect(image));
}

std::optional<Image> ProductCutoutCompositor::cropUsingNormalizedBounds(const Image &image, const QRectF &bounds)
{
    if (image.isNull())
        return std::nullopt;
    const int W = image.width(), H = image.height();
    // The origin rounds down and the size rounds up, so fractional bounds lose no edge pixels. For
    // W = 1000, x = 0.1234 gives column 123 and a width of 0.5001 gives 501 pixels.
    const int x = std::max(int(std::floor(bounds.x() * W)), 0);
    const int y = std::max(int(std::floor(bounds.y() * H)), 0);
    // The width is cut at the right edge of the image, then raised to at least 8 pixels so that
    // tiny bounds still give a usable request.
    const int w = std::max(std::min(int(std::ceil(bounds.width() * W)), W - int(std::floor(bounds.x() * W))), 8);
    const int h = std::max(std::min(int(std::ceil(bounds.height() * H)), H - int(std::floor(bounds.y() * H))), 8);
    const Image cropped = imagekit::crop(image, QRect(x, y, w, h));
    // Nothing is returned here, unlike in cropOrKeep, so that prepareStudioSubject can fall back
    // to trimming by alpha.
    if (cropped.isNull())
        return std::nullopt;
    return cropped;
}

Image ProductCutoutCompositor::aspectFillImage(const Image &image, QSize targetSize)
{
    // Keeps the bitmap valid and the ratio below free of a division by zero when a target side is
    // zero or negative.
    const int TW = std::max(targetSize.width(), 1), TH = std::max(targetSize.height(), 1);
    QImage canvas(TW, TH, QImage::Format_RGB32);
    // Black is what remains for a null image, and it also lies behind any transparent parts of the
    // photo.
    canvas.fill(Qt::black);
    if (!image.isNull()) {
        const double a = image.height() < 1 ? image.width() : double(image.width()) / image.height();
        QRectF target;
        // The side that would fall short is matched and the other overflows evenly. A 400 x 200
        // image on a 100 x 100 target has a = 2, so it is drawn 200 wide from x = -50 and loses 50
        // pixels on each side.
        if (a > double(TW) / TH) {
            const double w = a * TH;
            target = QRectF((TW - w) / 2, 0, w, TH);
        } else {
            // The lower bound on the ratio keeps an extremely narrow image from producing an
            // unbounded height.
            const double h = TW / std::max(a, 0.01);
            target = QRectF(0, (TH - h) / 2, TW, h);
        }
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        drawScaled(p, image, target);
    }
    return Image(canvas);
}

double ProductCutoutCompositor::estimateWarmthOffset(const Image &image)
{
    if (image.isNull())
        return 0;
    // Shrinking to 24 x 24 lets the resize do most of the averaging, leaving 576 pixels to sum.
    const QImage small = probe(image, 24, 24);
    double sum = 0;
    for (int y = 0; y < 24; ++y) {
        const uchar *line = small.constScanLine(y);
        for (int x = 0; x < 24; ++x)
            sum += double(line[4 * x]) - double(line[4 * x + 2]);
    }
    // Six times the mean difference between byte 0 and byte 2 of the pixels. A mean of 20 gives
    // 120; the limits are reached at means of -50 and 60.
    return std::clamp(6.0 * sum / 576.0, -300.0, 360.0);
}

Image ProductCutoutCompositor::applyLightAndWarmthMatch(const Image &image, double warmthKelvinOffset, double strength)
{
    // Matches too weak to matter return the input untouched and skip the float round trip. The
    // condition is written as a negated "greater than", so a NaN in either value also ends here.
    if (image.isNull() || !(strength > 0.02 && std::abs(warmthKelvinOffset) > 15))
        return image;
    FloatImage f = FloatImage::fromImage(image);
    // A warmth offset of 200 at strength 0.5 gives 6500 - 65 = 6435 against the fixed 6500. A zero
    // offset would give equal values and thus no shift.
    f = imagekit::temperatureAndTint(std::move(f), 6500 - 0.65 * warmthKelvinOffset * strength, 0, 6500, 0);
    f = imagekit::colorClamp(std::move(f));
    // The source's scale is carried over, so the matched image can stand in for the original.
    const Image out = f.toImage(image.scale());
    return out.isNull() ? image : out;
}

ProductCutoutCompositor::BottomContact ProductCutoutCompositor::analyzeCutoutBottomContact(const Image &cutout)
{
    BottomContact neutral;
    if (cutout.isNull())
        return neutral;
    // The cut-out is stretched to a square, so rows and columns here are fractions of its height
    // and width whatever its shape.
    const QImage small = probe(cutout, 96, 96);
    int base = -1;
    // Scans upwards and stops at the first row with a sufficiently opaque pixel, which is the
    // subject's lowest visible row.
    for (int y = 95; y >= 0 && base < 0; --y) {
        const uchar *line = small.constScanLine(y);
        for (int x = 0; x < 96; ++x)
            if (line[4 * x + 3] >= 33) {
                base = y;
                break;
            }
    }
    // Covers both no hit (base is -1) and a subject confined to the top five rows, where no
    // meaningful foot can be measured.
    if (base <= 4)
        return neutral;
    int minX = 96, maxX = -1;
    // The edges come from up to seven rows ending at the foot, so a single narrow bottom row does
    // not decide the contact width alone.
    for (int y = std::max(base - 6, 0); y <= base; ++y) {
        const uchar *line = small.constScanLine(y);
        for (int x = 0; x < 96; ++x)
            if (line[4 * x + 3] >= 33) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    }
    BottomContact out;
    // Base row 95 gives 1.0 and row 71 gives 0.75. The lower limit of 0.5 keeps the ground line in
    // the lower half of the subject rectangle, and makeShadowSilhouettes relies on it to leave
    // room for its strip.
    out.bottomRatio = std::clamp((base + 1) / 96.0, 0.5, 1.0);
    if (maxX >= 0) {
        out.leftEdge = minX / 96.0;
        out.rightEdge = (maxX + 1) / 96.0;
    }
    return out;
}

void ProductCutoutCompositor::drawMirrorReflection(QPainter &painter, const Image &cutout, const QRectF &subjectRect,
                                                   double strength)
{
    // Starts 2 pixels above the subject's bottom so that no gap shows between the two; the subject
    // is painted over the overlap later.
    const QRectF box(subjectRect.left(), subjectRect.bottom() - 2, subjectRect.width(), 0.42 * subjectRect.height());
    if (box.width() <= 4 || box.height() <= 4)
        return;
    QImage layer(int(std::ceil(box.width())), int(std::ceil(box.height())), kCanvasFormat);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The two transforms together map y to height - y. The cut-out's bottom row lands at the
        // top of the layer, and whatever lies beyond the layer's height is clipped away.
        p.translate(0, subjectRect.height());
        p.scale(1, -1);
        drawScaled(p, cutout, QRectF(0, 0, subjectRect.width(), subjectRect.height()));
        // The fade is laid out in layer coordinates. Under the flip it would run the wrong way.
        p.resetTransform();
        // Keeps the colours already drawn and multiplies them by the gradient's alpha. At strength
        // 0.5 the reflection starts at 0.2, drops to 0.06 at 45 percent and ends at zero.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, box.height());
        fade.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(0.4 * strength)));
        fade.setColorAt(0.45, QColor::fromRgbF(1, 1, 1, float(0.12 * strength)));
        fade.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        p.fillRect(QRectF(0, 0, box.width(), box.height()), fade);
    }
    // The layer was rounded up to whole pixels, so only the fractional box is taken from it and
    // the reflection is drawn without rescaling.
    painter.drawImage(box, layer, QRectF(0, 0, box.width(), box.height()));
}

ProductCutoutCompositor::ShadowSilhouettes ProductCutoutCompositor::makeShadowSilhouettes(const Image &cutout)
{
    ShadowSilhouettes out;
    if (cutout.isNull())
        return out;
    out.contact = analyzeCutoutBottomContact(cutout);

    // A small black silhouette; a tiny subject sits at the bottom-left of its 16 x 16 minimum.
    const double k = std::min(256.0 / std::max(cutout.width(), cutout.height()), 1.0);
    // A 1024 x 512 cut-out has k = 0.25 and becomes 256 x 128. Smaller images are not enlarged,
    // and each side keeps at least one pixel.
    const int sw = std::max(int(std::floor(cutout.width() * k)), 1);
    const int sh = std::max(int(std::floor(cutout.height() * k)), 1);
    const int gw = std::max(sw, 16), gh = std::max(sh, 16);
    QImage silhouette(gw, gh, QImage::Format_RGBA8888_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        const QImage scaled = imagekit::resize(cutout, QSize(sw, sh)).bitmap();
        QPainter p(&silhouette);
        p.drawImage(QPointF(0, gh - sh), scaled);
        // Replaces each colour with black but keeps the alpha, so only the shape remains.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(silhouette.rect(), Qt::black);
    }
    out.room = QSize(gw, gh);
    const double M = std::max(gw, gh);
    const QRectF whole(0, 0, gw, gh);
    // With M = 256 the wide radius is 17.4, capped at 16, and the narrow one about 8.2. With M =
    // 16 the minimums 6 and 2.5 apply.
    out.wide = makeBlurredSilhouette(silhouette, whole, std::clamp(0.068 * M, 6.0, 16.0), &out.widePadding);
    out.narrow = makeBlurredSilhouette(silhouette, whole, std::max(std::min(0.032 * M, 9.5), 2.5), &out.narrowPadding);

    // The contact strip: a thin band just above the silhouette's foot.
    const double start = std::max((1 - out.contact.bottomRatio) * gh, 0.0);
    // For gh = 256 and a foot at the very bottom the strip is 19.2 pixels high. It may not be
    // taller than the part of the silhouette above the foot.
    const double stripHeight = std::min(std::max(0.075 * gh, 3.0), gh - start);
    // Kept in the result because the drawing step derives the strip's padding from it. The range
    // of 2.2 to 6 lies inside makeBlurredSilhouette's own clamp, so both sides reach the same
    // ceil(2.5 radius).
    out.footBlur = std::clamp(0.02 * M, 2.2, 6.0);
    int footPadding = 0;
    out.foot = makeBlurredSilhouette(silhouette, QRectF(0, gh - start - stripHeight, gw, stripHeight), out.footBlur,
                                     &footPadding);
    return out;
}

void ProductCutoutCompositor::drawSilhouetteProjectedShadow(QPainter &painter, const ShadowSilhouettes &shadow,
                                                            const QRectF &subjectRect, QSize canvasSize,
                                                            double strength, const QString &style)
{
    if (shadow.room.isEmpty() || subjectRect.width() <= 8 || subjectRect.height() <= 8)
        return;
    const double W = canvasSize.width(), H = canvasSize.height();
    const double w = subjectRect.width(), h = subjectRect.height();
    const double midX = subjectRect.center().x();
    // The shadows are anchored to the subject's measured foot, not to the bottom of its rectangle.
    const double ground = subjectRect.top() + shadow.contact.bottomRatio * h;
    const int gw = shadow.room.width(), gh = shadow.room.height();

    const bool clip = style == QLatin1String("marble_podium") || style == QLatin1String("travertine");
    const double shear = style == QLatin1String("sunlit_window") ? 0.24 : 0.15;
    // Given in fractions of the canvas, so it stays in place when the subject is moved or scaled.
    // On a 1000 x 1000 canvas it spans x 130 to 870 and y 715 to 840.
    const QRectF podiumTop(0.13 * W, 0.715 * H, 0.74 * W, 0.125 * H);
    const auto clipToPodium = [&] {
        if (!clip)
            return;
        QPainterPath ellipse;
        ellipse.addEllipse(podiumTop);
        // The clip stays on the painter, so each use sits between save and restore; otherwise the
        // subject painted afterwards would be clipped too. Intersecting also respects a clip the
        // caller has set.
        painter.setClipPath(ellipse, Qt::IntersectClip);
    };

    // The padded silhouette placed so that its unpadded foot lies on y = 0, centred on x = 0.
    const auto drawProjected = [&](const QImage &blurred, int p, double alpha, double offset, double shearFactor,
                                   double squash) {
        if (blurred.isNull())
            return;
        painter.save();
        painter.setOpacity(alpha);
        painter.translate(midX, ground + offset * h);
        // Combined with the translation, so shear and squash act around the foot at the origin.
        // Points above it have negative y and lean right: for a 400 pixel subject, the wide shadow
        // at a shear of 0.15 puts the top 69 pixels to the right and 125 above the ground point.
        painter.setTransform(QTransform(1, 0, -shearFactor * shear, squash, 0, 0), true);
        const double halfW = w * (double(p) / gw + 0.5);
        // The padding is scaled like the silhouette itself. The whole bitmap spans h * (1 + 2p /
        // gh) in height, which leaves the unpadded part exactly w by h.
        const QRectF target(-halfW, -h * (double(p) / gh + 1), 2 * halfW, h * (double(p) / gh + 1) + h * p / gh);
        painter.drawImage(target, blurred, QRectF(blurred.rect()));
        painter.restore();
    };

    painter.save();
    clipToPodium();
    // Black multiplied in at partial opacity darkens the backdrop instead of covering it: the wide
    // shadow at full strength takes at most 18 percent, so texture stays visible.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    drawProjected(shadow.wide, shadow.widePadding, 0.18 * strength, 0.022, 1.15, 0.3125);
    drawProjected(shadow.narrow, shadow.narrowPadding, 0.24 * strength, 0.012, 0.65, 0.18);
    painter.restore();

    // Contact shadow: the strip above the foot, blurred and spread.
    if (shadow.foot.isNull())
        return;
    const double N = shadow.footBlur;
    // The padding must follow the formula in makeBlurredSilhouette, because the strip's padding is
    // not stored. For N = 5.12 it is 13, so with gw = 256 the strip is drawn about 1.1 times as
    // wide as the subject.
    const double drawW = w * (2.0 * std::ceil(2.5 * N) / gw + 1);
    const double drawH = std::max(0.068 * h, 10.0);
    painter.save();
    clipToPodium();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setOpacity(0.5 * strength);
    // About a third of the band lies above the ground line and the rest below. At h = 400 it is
    // 27.2 pixels high and starts 9.2 above the ground.
    painter.drawImage(QRectF(midX - drawW / 2, ground - 0.34 * drawH, drawW, drawH), shadow.foot,
                      QRectF(shadow.foot.rect()));
    painter.restore();
}

Image ProductCutoutCompositor::composite(const Image &sourceImage, const Image &cachedCutout,
                                         const CutoutMaskSession *maskSession, const BackdropCompositeConfig &config,
                                         const Image &customBackdrop, QSize canvasSize) const
{
    // Both steps in one call. Callers that change only placement, scale, reflection or shadow
    // strength can keep the prepared subject and repeat just the second step.
    return composite(prepareStudioSubject(sourceImage, cachedCutout, maskSession, config, customBackdrop, canvasSize),
                     config);
}

ProductCutoutCompositor::StudioSubject ProductCutoutCompositor::prepareStudioSubject(
    const Image &sourceImage, const Image &cachedCutout, const CutoutMaskSession *maskSession,
    const BackdropCompositeConfig &config, const Image &customBackdrop, QSize canvasSize, const Image &readyBackdrop,
    const Image &readyMatched) const
{
    StudioSubject out;
    const int W = std::max(canvasSize.width(), 64), H = std::max(canvasSize.height(), 64);
    out.canvas = QSize(W, H);
    out.transparent = config.sourceType == BackdropSourceType::transparentPNG;

    std::optional<QRect> trim;
    if (!cachedCutout.isNull()) {
        // The trim is remembered because the ready matched image below must be cropped by the same
        // rectangle.
        trim = opaqueTrimRect(cachedCutout);
        out.subject = cropOrKeep(cachedCutout, trim);
    } else {
        // The source image and mask session matter only on this path; a cached cut-out replaces
        // both.
        const Image cut = extractForegroundCutout(sourceImage, config.edgeShrink, config.edgeFeather, maskSession);
        if (maskSession) {
            const std::optional<Image> cropped = cropUsingNormalizedBounds(cut, maskSession->opaqueBoundsNormalized);
            out.subject = cropped ? *cropped : trimToOpaqueBounds(cut);
        } else {
            out.subject = trimToOpaqueBounds(cut);
        }
    }
    // Transparent output needs no backdrop, matched cut-out or shadow, and paintStudio draws only
    // the subject in that case.
    if (out.transparent)
        return out;

    // A ready backdrop is taken only at the exact canvas size; otherwise it is rendered anew.
    const bool backdropReady = readyBackdrop.width() == W && readyBackdrop.height() == H;
    // Stays null only for a custom photo that is really there. A custom source without a photo
    // falls back to the configured preset.
    const StudioBackdropPreset *preset = nullptr;
    if (config.sourceType == BackdropSourceType::pureWhite) {
        preset = &FilterPresetCatalog::backdrop(QStringLiteral("studio_pure_white"));
    } else if (config.sourceType != BackdropSourceType::customPhoto || customBackdrop.isNull()) {
        preset = &FilterPresetCatalog::backdrop(config.presetId);
    }
    if (backdropReady)
        out.backdrop = readyBackdrop;
    else if (preset)
        out.backdrop = Image(StudioBackdropPainter::renderBackdropImage(*preset, QSize(W, H)));
    else
        out.backdrop = aspectFillImage(customBackdrop, QSize(W, H));
    out.shadowStyle = preset ? preset->styleKind : QString();

    // The caller's matched cut-out has the same alpha as cachedCutout, so the same trim fits it.
    if (!cachedCutout.isNull() && readyMatched.width() == cachedCutout.width()
        && readyMatched.height() == cachedCutout.height()) {
        out.matched = cropOrKeep(readyMatched, trim);
    } else {
        // Must run after the backdrop is chosen, since a custom photo's warmth is measured from
        // it. Pure white uses zero, which leaves the subject unchanged.
        const double warmth = preset
            ? (config.sourceType == BackdropSourceType::pureWhite ? 0.0 : preset->warmthKelvinOffset)
            : estimateWarmthOffset(out.backdrop);
        out.matched = applyLightAndWarmthMatch(out.subject, warmth, std::clamp(config.lightMatch / 100.0, 0.0, 1.0));
    }
    // The silhouettes come from the matched image, the one that paintStudio puts on the backdrop.
    if (!out.subject.isNull())
        out.shadow = makeShadowSilhouettes(out.matched);
    return out;
}

Image ProductCutoutCompositor::composite(const StudioSubject &studio, const BackdropCompositeConfig &config)
{
    const int W = std::max(studio.canvas.width(), 64), H = std::max(studio.canvas.height(), 64);
    QImage canvas(W, H, kCanvasFormat);
    canvas.fill(studio.transparent ? Qt::transparent : Qt::white);
    {
        // The inner scope ends the painter before the canvas is read or converted.
        QPainter p(&canvas);
        paintStudio(p, studio, config);
    }
    // An opaque composite drops its alpha channel; only transparent output keeps it.
    return studio.transparent ? Image(canvas) : Image(canvas.convertToFormat(QImage::Format_RGB32));
}

void ProductCutoutCompositor::paintStudio(QPainter &p, const StudioSubject &studio, const BackdropCompositeConfig &config)
{
    // Repeats the minimum used for the canvas, so layout and bitmap agree even for a subject that
    // was not prepared.
    const int W = std::max(studio.canvas.width(), 64), H = std::max(studio.canvas.height(), 64);
    const Image &subject = studio.subject;
    const double sw = subject.width(), sh = subject.height();
    // A null subject has zero height and gets 0.1 here, which keeps the divisions below defined.
    const double aspect = std::max(sh < 1 ? sw : sw / sh, 0.1);
    double bw = 0.68 * W, bh = 0.66 * H;
    // Fits the subject inside 68 by 66 percent of the canvas. At 1000 x 1000 an aspect of 2 gives
    // 680 x 340 and an aspect of 0.5 gives 330 x 660.
    if (aspect > bw / bh)
        bh = bw / aspect;
    else
        bw = bh * aspect;
    // Applied after the fit, so a scale above 1 may exceed that box.
    const double scale = std::clamp(config.subjectScale, 0.6, 1.45);
    bw *= scale;
    bh *= scale;
    const double tx = W * std::clamp(config.subjectOffsetX, -0.35, 0.35);
    const double ty = H * std::clamp(config.subjectOffsetY, -0.35, 0.35);

    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (studio.transparent) {
        if (!subject.isNull())
            drawScaled(p, subject, QRectF(tx + (W - bw) / 2, ty + (H - bh) / 2, bw, bh));
        p.restore();
        return;
    }

    // Without an offset the subject's bottom stays at 78.5 percent of the canvas height at any
    // scale, so resizing makes it grow upwards from the same ground.
    const QRectF subjectRect(W / 2.0 + tx - bw / 2, 0.785 * H + ty - bh, bw, bh);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, W, H), Qt::white);
    drawScaled(p, studio.backdrop, QRectF(0, 0, W, H));
    if (!subject.isNull()) {
        const double reflection = std::clamp(config.mirrorReflection / 100.0, 0.0, 1.0);
        // Painting order matters: the reflection and shadows go down first so that the subject
        // covers them where they meet its foot.
        if (reflection > 0.01)
            drawMirrorReflection(p, studio.matched, subjectRect, reflection);
        const double shadow = std::clamp(config.contactShadow / 100.0, 0.0, 1.0);
        // A custom photo has no preset: its shadow takes the plain shear and no podium clip.
        if (shadow > 0.01)
            drawSilhouetteProjectedShadow(p, studio.shadow, subjectRect, QSize(W, H), shadow, studio.shadowStyle);
        drawScaled(p, studio.matched, subjectRect);
    }
    p.restore();
}
