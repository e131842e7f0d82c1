#pragma once

#include "models/DloEnums.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// Hue, saturation and luminance offsets of one hue band; 0 is no change.
struct HSLAdjustment
{
    double hue = 0;        // degrees
    double saturation = 0; // percent
    double luminance = 0;  // percent

    // A band whose three values are all below 0.5 in size changes nothing.
    bool hasEffect() const;

    QJsonObject toJson() const;
    static std::optional<HSLAdjustment> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const HSLAdjustment &, const HSLAdjustment &) = default;
};

size_t qHash(const HSLAdjustment &adjustment, size_t seed = 0) noexcept;

// The complete look applied to live frames, stills, videos, edits and exports. Values are kept
// as given; the screens and the link decoder keep them in range.
struct DloRecipe
{
    QString id;
    QString name;
    QString presetId;
    double strength = 0; // percent
    bool autoCrispEnabled = false;
    bool trueColorLock = false;
    double backdropBright = 0; // the five Auto Crisp sliders, percent
    double crispClarity = 0;
    double smoothPolish = 0;
    double deYellow = 0;
    double shadowErase = 0;
    double exposure = 0; // EV
    double warmth = 0;   // positive is warmer
    QMap<HSLChannel, HSLAdjustment> hsl;
    QDateTime createdAt;

    // Built once per process on first use; createdAt is that moment.
    static const DloRecipe &defaultProductRecipe();
    static const DloRecipe &defaultFoodRecipe();

    // "hsl" is a flat array alternating band raw value and adjustment object.
    QJsonObject toJson() const;
    static std::optional<DloRecipe> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const DloRecipe &, const DloRecipe &) = default;
};

size_t qHash(const DloRecipe &recipe, size_t seed = 0) noexcept;

template <>
struct std::hash<HSLAdjustment>
{
    size_t operator()(const HSLAdjustment &v) const noexcept { return qHash(v); }
};

template <>
struct std::hash<DloRecipe>
{
    size_t operator()(const DloRecipe &v) const noexcept { return qHash(v); }
};
