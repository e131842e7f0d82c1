#pragma once

#include "models/TextArtModels.h"

#include <QList>
#include <QString>

#include <optional>

// A ready-made text look offered as a chip in the editor. Style fields have the meaning and
// units of the text-art layer's fields of the same name.
struct TextArtStylePreset
{
    QString id; // stored in a layer's activePresetId
    QString nameKey;
    QString sampleLabel; // used when no localised sample applies
    TextArtFontChoice fontChoice = TextArtFontChoice::modernBold;
    QString textColorHex;
    QString strokeColorHex;
    double strokeWidth = 0;
    TextArtBackgroundStyle backgroundStyle = TextArtBackgroundStyle::none;
    QString backgroundColorHex;
    double backgroundOpacity = 0;
    double shadowRadius = 0;
    double shadowOpacity = 0;
    QString shadowColorHex;
    double kerning = 0;
    bool isUppercase = false;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    std::optional<QString> strikethroughColorHex;
    double defaultOpacity = 1.0;
    std::optional<double> presetRotation; // degrees; absent for looks that set no tilt

    bool operator==(const TextArtStylePreset &other) const = default;

    // The 13 looks in chip order.
    static const QList<TextArtStylePreset> &catalog();
    // The look with exactly this id, else the first look ("boutique_minimal").
    static const TextArtStylePreset &preset(const QString &id);
};
