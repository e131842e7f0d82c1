#pragma once

#include "models/DloEnums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Cut-out studio settings. Values are kept as given; the compositor and the cut-out extraction
// clamp where they use them.
struct BackdropCompositeConfig
{
    BackdropSourceType sourceType = BackdropSourceType::studioPodium;
    QString presetId = QStringLiteral("studio_marble_podium");
    double contactShadow = 74;    // percent
    double lightMatch = 86;       // percent
    double mirrorReflection = 30; // percent
    double subjectScale = 1;
    double subjectOffsetX = 0; // fraction of the canvas width
    double subjectOffsetY = 0; // fraction of the canvas height
    bool snapToCenter = true;
    double edgeShrink = 1.0;
    double edgeFeather = 0.8;

    QJsonObject toJson() const;
    // Tolerant: a missing key or a null takes the default above.
    static std::optional<BackdropCompositeConfig> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const BackdropCompositeConfig &, const BackdropCompositeConfig &) = default;
};
