#pragma once

#include "models/DloEnums.h"
#include "models/ProductCodeConfig.h"
#include "models/ShopWatermarkConfig.h"
#include "models/TextArtLayer.h"
#include "platform/imagekit/Image.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

// Stamps the shop watermark, the product-code badge and text-art layers onto finished stills
// (the grading engine's stamping side). Both stamps are laid out in the logical canvas whose short
// side is 360 units, y growing downwards. Nothing is cached and nothing survives a call: any
// thread may call everything, several at once.
class OverlayStamper {
public:
    static constexpr double kLogicalShortSide = 360;
    static constexpr double kMargin = 0.036 * kLogicalShortSide; // 12.96 units
    // Images of this many points or fewer on a side are too small to stamp.
    static constexpr double kMinimumSide = 16;

    // The one stamping step of every finished still: watermark, badge, then the renderable layers,
    // in that order. A logo layer replaces the watermark, a product-code layer the badge, and a
    // transparent PNG result carries neither. With nothing to draw the very input comes back;
    // otherwise the result is upright at scale 1 (opaque unless isTransparentPNG). An image moved
    // in is stamped in place instead of copied.
    static imagekit::Image renderCombinedOverlays(imagekit::Image image,
                                                  const std::optional<ShopWatermarkConfig>& watermark,
                                                  const std::optional<QString>& productCodeText,
                                                  const ProductCodeConfig& productCodeConfig,
                                                  const QList<TextArtLayer>& textLayers, bool isTransparentPNG,
                                                  DloLanguage language);

    // A transparent image of canvasSize points at screenScale holding only the watermark and the
    // badge; nothing when neither would be drawn or the canvas is too small.
    static std::optional<imagekit::Image> renderCornerStampsOverlay(QSizeF canvasSize,
                                                                    const std::optional<ShopWatermarkConfig>& watermark,
                                                                    const std::optional<QString>& productCodeText,
                                                                    const ProductCodeConfig& productCodeConfig,
                                                                    double screenScale, DloLanguage language);

    static imagekit::Image applyWatermark(imagekit::Image image, const ShopWatermarkConfig& config,
                                          DloLanguage language);
    static imagekit::Image applyProductCodeStamp(imagekit::Image image, const QString& codeText,
                                                 const ProductCodeConfig& config,
                                                 const std::optional<ShopWatermarkConfig>& avoidWatermark,
                                                 DloLanguage language);

    // Where and how a stamp is drawn, in logical units of a canvas of `canvasSize` points.
    struct WatermarkLayout {
        QRectF box;          // the logo's box or the capsule
        double alpha = 0;    // the watermark's opacity, 0.1 ... 0.95
        QImage logo;         // set when the logo is drawn instead of the capsule
        QString text;        // the upper-cased shop name of the capsule
        QFont font;
        double textWidth = 0;
        double textHeight = 0;
    };
    struct BadgeLayout {
        QRectF box;
        double fontSize = 0;
        QString text;
        QFont font;
        double textWidth = 0;
        double textHeight = 0;
    };
    // Nothing when the watermark draws nothing (blank name, no usable logo).
    static std::optional<WatermarkLayout> layoutWatermark(const ShopWatermarkConfig& config, QSizeF canvasSize);
    static BadgeLayout layoutProductCodeStamp(const QString& codeText, const ProductCodeConfig& config,
                                              const std::optional<ShopWatermarkConfig>& avoidWatermark,
                                              QSizeF canvasSize);
    // The top-left corner of a box of boxSize in a logical canvas of logicalSize by position.
    static QPointF place(ShopWatermarkPosition position, QSizeF boxSize, QSizeF logicalSize);
    // Points per logical unit: the short side is 360 units.
    static double unitFor(QSizeF canvasSize);

private:
    static void drawWatermark(const ShopWatermarkConfig& config, QPainter& painter, QSizeF canvasSize,
                              double formatScale, DloLanguage language);
    static void drawProductCodeStamp(const QString& codeText, const ProductCodeConfig& config,
                                     const std::optional<ShopWatermarkConfig>& avoidWatermark, QPainter& painter,
                                     QSizeF canvasSize, double formatScale, DloLanguage language);
};
