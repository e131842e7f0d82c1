#pragma once

#include "models/TextArtModels.h"
#include "models/TextArtStyle.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

struct ShopWatermarkConfig;

// One overlay item on a product photo: a styled text, the shop logo or a product-code badge.
// Geometry is in a logical canvas whose short side is 360 units; the centre is normalised
// to the canvas from the top-left corner, y down; positive rotations turn clockwise.
struct TextArtLayer : TextArtStyle
{
    static constexpr double kMinScale = 0.35;
    static constexpr double kMaxScale = 3.5;

    QUuid id = QUuid::createUuid();
    CanvasLayerKind kind = CanvasLayerKind::text;
    std::optional<QUuid> groupId;
    QString text;
    double normalizedX = 0.5;
    double normalizedY = 0.5;
    double fontSizeRatio = 0.072; // font size / 360 logical units
    double scale = 1.0;           // kept within kMinScale…kMaxScale
    double rotationDegrees = 0;
    TextArtAlignment alignment = TextArtAlignment::center;
    double opacity = 1.0;
    // The user typed this text; applying a style preset keeps it instead of the sample text.
    bool isCustomUserText = true;
    std::optional<QString> activePresetId;
    bool bindsLiveSKU = false;
    ProductCodeBadgeStyle skuBadgeStyle = ProductCodeBadgeStyle::darkGlass;
    std::optional<QByteArray> customLogoPNGData;
    double logoBaseWidthRatio = 0.26; // logo width / 360 logical units

    bool operator==(const TextArtLayer &other) const = default;

    // Every key optional (defaults above, scale clamped); fails for a non-object, or a present
    // value of the wrong type, an unparsable UUID or Base64 text, or an unknown enumeration value.
    static std::optional<TextArtLayer> fromJson(const QJsonValue &json, QString *error = nullptr);
    QJsonObject toJson() const;

    // A logo layer carrying the shop name (or the custom logo image) of the watermark settings.
    static TextArtLayer makeLogoDecoration(const ShopWatermarkConfig &watermark,
                                           double normalizedX, double normalizedY);
};

size_t qHash(const TextArtLayer &layer, size_t seed = 0);
