#include "services/OverlayStamper.h"

#include "models/DloPalette.h"
#include "services/ImageHelpers.h"
#include "services/TextArtRenderer.h"
#include "services/TextArtScriptHelper.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

using imagekit::Image;

namespace {

constexpr QImage::Format kFormat = QImage::Format_RGBA8888_Premultiplied;

const QColor kPlate = DloPalette::color(DloPalette::cameraBg);
const QColor kDarkBadge = DloPalette::color(DloPalette::badgeDark);
const QColor kWhiteBadgeInk = DloPalette::color(DloPalette::inkPrimary);
const QColor kWhiteBadgeOutline = DloPalette::color(DloPalette::badgeOutline);
const QColor kCoral = DloPalette::color(DloPalette::coral);

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

// Every canvas is measured and drawn at the resolution of one reference image, so a font's
// size in points is its size in canvas points whatever density a decoded photo carried.
const QImage& referenceDevice()
{
    static const QImage device(1, 1, kFormat);
    return device;
}

void matchReferenceDensity(QImage& canvas)
{
    canvas.setDotsPerMeterX(referenceDevice().dotsPerMeterX());
    canvas.setDotsPerMeterY(referenceDevice().dotsPerMeterY());
}

QFont systemFont(double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(size * 72.0 / referenceDevice().logicalDpiY());
    font.setWeight(weight);
    // Unhinted outlines at fractional positions: the stamp scales with the photo.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

bool enabledWatermark(const std::optional<ShopWatermarkConfig>& watermark)
{
    return watermark.has_value() && watermark->enabled;
}

void setUpGlyphs(QPainter& painter, double unit)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(unit, unit);
}

// The stamp canvas: the (upright) image's bitmap, written in place when no one else shares it, made
// opaque (over black, as an opaque renderer would) unless the result keeps transparency.
QImage takeCanvas(Image& image, bool opaque)
{
    QImage canvas = image.bitmap();
    image = Image();
    if (opaque && canvas.hasAlphaChannel()) {
        // Premultiplied colour over black is the colour itself: only alpha changes.
        const int width = canvas.width();
        for (int y = 0; y < canvas.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(canvas.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] |= qToLittleEndian(quint32(0xFF000000));
        }
    }
    matchReferenceDensity(canvas);
    return canvas;
}

// A soft drop shadow of `shape` (logical units under the painter's transform), offset and
// blurred in device pixels. Only the part that can land on the device is made: a shape far
// larger than the photo (a very long code) costs no more than the photo does.
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& colour, QPointF deviceOffset,
                double deviceBlur)
{
    const QTransform toDevice = painter.worldTransform();
    const double sigma = std::max(deviceBlur / 2.0, 0.0);
    const int pad = int(std::ceil(3 * sigma)) + 2;
    QRect bounds = toDevice.map(shape).boundingRect().toAlignedRect().adjusted(-pad, -pad, pad, pad);
    if (const QPaintDevice* device = painter.device())
        bounds &= QRect(0, 0, device->width(), device->height())
                      .translated(-deviceOffset.toPoint())
                      .adjusted(-pad, -pad, pad, pad);
    if (bounds.isEmpty())
        return;
    QImage shadow(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter shadowPainter(&shadow);
        shadowPainter.setRenderHint(QPainter::Antialiasing);
        shadowPainter.setTransform(toDevice * QTransform::fromTranslate(-bounds.x(), -bounds.y()));
        shadowPainter.fillPath(shape, colour);
    }
    if (sigma > 0.1) {
        cv::Mat pixels(shadow.height(), shadow.width(), CV_8UC4, shadow.bits(), size_t(shadow.bytesPerLine()));
        cv::GaussianBlur(pixels, pixels, cv::Size(), sigma, sigma, cv::BORDER_CONSTANT);
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(bounds.x() + deviceOffset.x(), bounds.y() + deviceOffset.y()), shadow);
    painter.restore();
}

} // namespace

double OverlayStamper::unitFor(QSizeF canvasSize)
{
    return std::max(std::min(canvasSize.width(), canvasSize.height()), 1.0) / kLogicalShortSide;
}

QPointF OverlayStamper::place(ShopWatermarkPosition position, QSizeF box, QSizeF logical)
{
    const double W = logical.width(), H = logical.height(), bw = box.width(), bh = box.height();
    switch (position) {
    case ShopWatermarkPosition::bottomRight:
        return {W - bw - kMargin, H - bh - kMargin};
    case ShopWatermarkPosition::bottomLeft:
        return {kMargin, H - bh - kMargin};
    case ShopWatermarkPosition::topLeft:
        return {kMargin, kMargin};
    case ShopWatermarkPosition::topRight:
        return {W - bw - kMargin, kMargin};
    case ShopWatermarkPosition::bottomCenter:
        return {(W - bw) / 2, H - bh - kMargin};
    }
    return {kMargin, kMargin};
}

std::optional<OverlayStamper::WatermarkLayout> OverlayStamper::layoutWatermark(const ShopWatermarkConfig& config,
                                                                               QSizeF canvasSize)
{
    const double unit = unitFor(canvasSize);
    const QSizeF logical(canvasSize.width() / unit, canvasSize.height() / unit);
    WatermarkLayout layout;
    layout.alpha = std::clamp(config.opacity / 100.0, 0.1, 0.95);

    if (config.useCustomLogoImage && config.customLogoPNGData) {
        const QImage logo = QImage::fromData(*config.customLogoPNGData);
        if (!logo.isNull() && logo.width() > 4 && logo.height() > 4) {
            const double aspect = double(logo.width()) / logo.height();
            double height = 0.1 * kLogicalShortSide;
            double width = height * aspect;
            if (width > 0.28 * kLogicalShortSide) {
                width = 0.28 * kLogicalShortSide;
                height = width / std::max(aspect, 0.1);
            }
            layout.logo = logo;
            layout.box = QRectF(place(config.position, {width, height}, logical), QSizeF(width, height));
            return layout;
        }
    }

    const QString name = config.shopName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    layout.text = name.toUpper();
    const double F = 0.028 * kLogicalShortSide;
    layout.font = systemFont(F, QFont::DemiBold);
    if (!TextArtScriptHelper::containsArabicScript(layout.text))
        layout.font.setLetterSpacing(QFont::AbsoluteSpacing, 0.12 * F);
    const QFontMetricsF metrics(layout.font, &referenceDevice());
    layout.textWidth = metrics.horizontalAdvance(layout.text);
    layout.textHeight = metrics.height();
    const double bh = std::max(layout.textHeight, 0.85 * F) + 2 * 0.42 * F;
    const double bw = layout.textWidth + 2 * 0.72 * F + 0.85 * F + 0.42 * F;
    layout.box = QRectF(place(config.position, {bw, bh}, logical), QSizeF(bw, bh));
    return layout;
}

OverlayStamper::BadgeLayout OverlayStamper::layoutProductCodeStamp(
    const QString& codeText, const ProductCodeConfig& config, const std::optional<ShopWatermarkConfig>& avoidWatermark,
    QSizeF canvasSize)
{
    const double unit = unitFor(canvasSize);
    const QSizeF logical(canvasSize.width() / unit, canvasSize.height() / unit);
    BadgeLayout layout;
    layout.text = codeText;
    const double s = config.sizeScale / 100.0;
    const double F = s < 1.4 ? std::max(s, 0.7) * 0.032 * kLogicalShortSide : 1.4 * 0.032 * kLogicalShortSide;
    layout.fontSize = F;
    layout.font = systemFont(F, QFont::Bold);
    if (!TextArtScriptHelper::containsArabicScript(codeText))
        layout.font.setLetterSpacing(QFont::AbsoluteSpacing, 0.03 * F);
    const QFontMetricsF metrics(layout.font, &referenceDevice());
    layout.textWidth = metrics.horizontalAdvance(codeText);
    layout.textHeight = metrics.height();

    const double padX = 0.68 * F, gap = 0.42 * F, dot = 0.36 * F;
    const double bh = 2 * 0.4 * F + std::max(layout.textHeight, dot);
    const double bw = layout.textWidth + 2 * padX + dot + gap;
    QPointF at = place(config.position, {bw, bh}, logical);
    if (enabledWatermark(avoidWatermark) && avoidWatermark->position == config.position) {
        const double shift = bh + 0.018 * kLogicalShortSide;
        if (config.position == ShopWatermarkPosition::topLeft || config.position == ShopWatermarkPosition::topRight)
            at.setY(std::min(at.y() + shift, logical.height() - bh - kMargin));
        else
            at.setY(std::max(at.y() - shift, kMargin));
    }
    layout.box = QRectF(at, QSizeF(bw, bh));
    return layout;
}

void OverlayStamper::drawWatermark(const ShopWatermarkConfig& config, QPainter& painter, QSizeF canvasSize, double,
                                   [[maybe_unused]] DloLanguage language)
{
    // Qt 6.4 takes no language tag for text; shaping follows the script of the text itself.
    const std::optional<WatermarkLayout> layout = layoutWatermark(config, canvasSize);
    if (!layout)
        return;
    painter.save();
    setUpGlyphs(painter, unitFor(canvasSize));
    if (!layout->logo.isNull()) {
        painter.setOpacity(layout->alpha);
        painter.drawImage(layout->box, layout->logo);
        painter.restore();
        return;
    }
    const double alpha = layout->alpha;
    const double F = 0.028 * kLogicalShortSide;
    const QRectF& box = layout->box;
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    capsule.setFillRule(Qt::WindingFill);
    painter.fillPath(capsule, withAlpha(kPlate, 0.72 * alpha));
    painter.strokePath(capsule, QPen(withAlpha(Qt::white, 0.45 * alpha), 0.7));

    const QColor ink = withAlpha(Qt::white, std::min(alpha + 0.35, 1.0));
    const QPointF centre(box.left() + 0.72 * F + 0.425 * F, box.center().y());
    const double outer = 0.425 * F, inner = 0.36 * outer;
    QPolygonF star;
    for (int i = 0; i < 8; ++i) {
        const double angle = (-90.0 + 45.0 * i) * std::numbers::pi / 180.0;
        const double r = i % 2 == 0 ? outer : inner;
        star << centre + QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    QPainterPath starPath;
    starPath.addPolygon(star);
    starPath.closeSubpath();
    painter.fillPath(starPath, withAlpha(kCoral, std::min(alpha + 0.35, 1.0)));

    painter.setFont(layout->font);
    painter.setPen(ink);
    const QFontMetricsF metrics(layout->font, &referenceDevice());
    const double top = box.center().y() - layout->textHeight / 2;
    painter.drawText(QPointF(box.left() + 0.72 * F + 0.85 * F + 0.42 * F, top + metrics.ascent()), layout->text);
    painter.restore();
}

void OverlayStamper::drawProductCodeStamp(const QString& codeText, const ProductCodeConfig& config,
                                          const std::optional<ShopWatermarkConfig>& avoidWatermark, QPainter& painter,
                                          QSizeF canvasSize, double formatScale,
                                          [[maybe_unused]] DloLanguage language)
{
    const BadgeLayout layout = layoutProductCodeStamp(codeText, config, avoidWatermark, canvasSize);
    const double F = layout.fontSize;
    QColor text, fill, outline, dotColour;
    switch (config.badgeStyle) {
    case ProductCodeBadgeStyle::darkGlass:
        text = Qt::white, fill = withAlpha(kDarkBadge, 0.84), outline = withAlpha(Qt::white, 0.28), dotColour = kCoral;
        break;
    case ProductCodeBadgeStyle::cleanWhite:
        text = kWhiteBadgeInk, fill = withAlpha(Qt::white, 0.92), outline = withAlpha(kWhiteBadgeOutline, 0.9),
        dotColour = kCoral;
        break;
    case ProductCodeBadgeStyle::coralTag:
        text = Qt::white, fill = withAlpha(kCoral, 0.94), outline = withAlpha(Qt::white, 0.35), dotColour = Qt::white;
        break;
    }

    const double unit = unitFor(canvasSize);
    painter.save();
    setUpGlyphs(painter, unit);
    const QRectF& box = layout.box;
    QPainterPath shape;
    shape.addRoundedRect(box, 0.28 * box.height(), 0.28 * box.height());
    shape.setFillRule(Qt::WindingFill);

    // Only the fill casts the shadow.
    drawShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.24f), QPointF(0, unit * formatScale * 0.12 * F),
               unit * formatScale * 0.26 * F);
    painter.fillPath(shape, fill);

    painter.strokePath(shape, QPen(outline, std::max(0.05 * F, 0.7)));
    const double padX = 0.68 * F, gap = 0.42 * F, dot = 0.36 * F;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColour);
    painter.drawEllipse(QRectF(box.left() + padX, box.center().y() - dot / 2, dot, dot));

    painter.setFont(layout.font);
    painter.setPen(text);
    const QFontMetricsF metrics(layout.font, &referenceDevice());
    const double top = box.center().y() - layout.textHeight / 2;
    painter.drawText(QPointF(box.left() + padX + dot + gap, top + metrics.ascent()), codeText);
    painter.restore();
}

Image OverlayStamper::renderCombinedOverlays(Image image, const std::optional<ShopWatermarkConfig>& watermark,
                                             const std::optional<QString>& productCodeText,
                                             const ProductCodeConfig& productCodeConfig,
                                             const QList<TextArtLayer>& textLayers, bool isTransparentPNG,
                                             DloLanguage language)
{
    QList<TextArtLayer> layers;
    bool hasLogoLayer = false, hasCodeLayer = false;
    for (const TextArtLayer& layer : textLayers) {
        if (!TextArtRenderer::isRenderable(layer))
            continue;
        layers.append(layer);
        hasLogoLayer = hasLogoLayer || layer.kind == CanvasLayerKind::logoDecoration;
        hasCodeLayer = hasCodeLayer || layer.kind == CanvasLayerKind::skuDecoration;
    }
    std::optional<ShopWatermarkConfig> effectiveWatermark;
    if (enabledWatermark(watermark) && !hasLogoLayer && !isTransparentPNG)
        effectiveWatermark = watermark;
    QString code;
    if (productCodeText && !hasCodeLayer && !isTransparentPNG)
        code = productCodeText->trimmed();

    if (layers.isEmpty() && !effectiveWatermark && code.isEmpty())
        return image;
    image = ImageHelpers::normalizeOrientation(image);
    const QSizeF size = image.pointSize();
    if (size.width() <= kMinimumSide || size.height() <= kMinimumSide)
        return image;

    QImage canvas = takeCanvas(image, !isTransparentPNG);
    {
        QPainter painter(&canvas);
        if (effectiveWatermark)
            drawWatermark(*effectiveWatermark, painter, size, 1, language);
        if (!code.isEmpty())
            drawProductCodeStamp(code, productCodeConfig, effectiveWatermark, painter, size, 1, language);
        TextArtRenderer::drawLayers(layers, painter, size, 1, language);
    }
    return Image(canvas);
}

std::optional<Image> OverlayStamper::renderCornerStampsOverlay(QSizeF canvasSize,
                                                               const std::optional<ShopWatermarkConfig>& watermark,
                                                               const std::optional<QString>& productCodeText,
                                                               const ProductCodeConfig& productCodeConfig,
                                                               double screenScale, DloLanguage language)
{
    if (canvasSize.width() <= kMinimumSide || canvasSize.height() <= kMinimumSide)
        return std::nullopt;
    const std::optional<ShopWatermarkConfig> effectiveWatermark =
        enabledWatermark(watermark) ? watermark : std::nullopt;
    const QString code = productCodeText ? productCodeText->trimmed() : QString();
    if (!effectiveWatermark && code.isEmpty())
        return std::nullopt;

    const double scale = screenScale > 0 ? screenScale : 1.0;
    QImage canvas(std::max(1, int(std::ceil(canvasSize.width() * scale - 1e-6))),
                  std::max(1, int(std::ceil(canvasSize.height() * scale - 1e-6))), kFormat);
    canvas.fill(Qt::transparent);
    matchReferenceDensity(canvas);
    {
        QPainter painter(&canvas);
        painter.scale(scale, scale);
        if (effectiveWatermark)
            drawWatermark(*effectiveWatermark, painter, canvasSize, scale, language);
        if (!code.isEmpty())
            drawProductCodeStamp(code, productCodeConfig, effectiveWatermark, painter, canvasSize, scale, language);
    }
    return Image(canvas, scale);
}

Image OverlayStamper::applyWatermark(Image image, const ShopWatermarkConfig& config, DloLanguage language)
{
    if (!config.enabled)
        return image;
    return renderCombinedOverlays(std::move(image), config, std::nullopt, ProductCodeConfig{}, {}, false, language);
}

Image OverlayStamper::applyProductCodeStamp(Image image, const QString& codeText,
                                            const ProductCodeConfig& config,
                                            const std::optional<ShopWatermarkConfig>& avoidWatermark,
                                            DloLanguage language)
{
    const QString code = codeText.trimmed();
    if (code.isEmpty())
        return image;
    image = ImageHelpers::normalizeOrientation(image);
    const QSizeF size = image.pointSize();
    if (size.width() <= kMinimumSide || size.height() <= kMinimumSide)
        return image;
    QImage canvas = takeCanvas(image, false);
    {
        QPainter painter(&canvas);
        drawProductCodeStamp(code, config, avoidWatermark, painter, size, 1, language);
    }
    return Image(canvas);
}
