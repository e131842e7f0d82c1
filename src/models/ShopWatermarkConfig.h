#pragma once

#include "models/DloEnums.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The shop watermark stamped on photos: the shop name as text, or the custom PNG logo.
struct ShopWatermarkConfig
{
    // Shown where a shop name belongs but the user has left it blank.
    static inline const QString kHouseName = QStringLiteral("DURADU ZIVERE");

    bool enabled = true;
    QString shopName = QStringLiteral("RURERA VUDIDI");
    ShopWatermarkPosition position = ShopWatermarkPosition::bottomRight;
    double opacity = 35; // percent, nominally 0 to 100
    bool useCustomLogoImage = false;
    std::optional<QByteArray> customLogoPNGData;

    // The logo bytes are written (as Base64) only when present.
    QJsonObject toJson() const;
    // Tolerant: a missing key or a null takes the default above.
    static std::optional<ShopWatermarkConfig> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const ShopWatermarkConfig &, const ShopWatermarkConfig &) = default;
};
