#pragma once

#include "models/TextArtLayer.h"

#include <QHash>

// One item of a text template: a layer's look and place without its identity or editing state,
// with a group tag in place of a group identity.
struct TextTemplateItem : TextArtStyle
{
    QUuid id = QUuid::createUuid();
    CanvasLayerKind kind = CanvasLayerKind::text;
    std::optional<QString> groupTag;
    QString text; // may hold kSkuPlaceholder
    bool bindsLiveSKU = false;
    double normalizedX = 0.5;
    double normalizedY = 0.5;
    double fontSizeRatio = 0.072;
    double scale = 1.0; // clamped only when materialised
    double rotationDegrees = 0;
    TextArtAlignment alignment = TextArtAlignment::center;
    double opacity = 1.0;
    ProductCodeBadgeStyle skuBadgeStyle = ProductCodeBadgeStyle::darkGlass;
    std::optional<QByteArray> customLogoPNGData;
    double logoBaseWidthRatio = 0.26;

    static inline const QString kSkuPlaceholder = QStringLiteral("{{SKU}}");

    bool operator==(const TextTemplateItem &other) const = default;

    // The item a canvas layer becomes when saved into a template.
    static TextTemplateItem fromLayer(const TextArtLayer &layer,
                                      const std::optional<QString> &groupTag);

    // A fresh layer with the product code put in; the group comes from the tag map, else the
    // fallback group (which may be absent).
    TextArtLayer materialize(const QString &resolvedSKU,
                             const QHash<QString, QUuid> &groupUUIDMap,
                             const std::optional<QUuid> &fallbackGroupID) const;

    // Whether this item shows the live product code.
    bool needsLiveSKU() const;

    // Strict: every key but the three optional ones is required.
    static std::optional<TextTemplateItem> fromJson(const QJsonValue &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

size_t qHash(const TextTemplateItem &item, size_t seed = 0);
