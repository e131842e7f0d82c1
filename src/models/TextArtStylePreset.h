#pragma once

#include "models/TextArtLayer.h"
#include "models/TextArtModels.h"
#include "models/TextArtStyle.h"

#include <QList>
#include <QString>

#include <optional>

// A ready-made text look offered as a chip in the editor. Style fields have the meaning and
// units of the text-art layer's fields of the same name.
struct TextArtStylePreset : TextArtStyle
{
    QString id; // stored in a layer's activePresetId
    QString nameKey;
    QString sampleLabel; // used when no localised sample applies
    double defaultOpacity = 1.0;
    std::optional<double> presetRotation; // degrees; absent for looks that set no tilt

    bool operator==(const TextArtStylePreset &other) const = default;

    // The 13 looks in chip order.
    static const QList<TextArtStylePreset> &catalog();
    // The look with exactly this id, else the first look ("boutique_minimal").
    static const TextArtStylePreset &preset(const QString &id);

    // Gives `layer` this look: the style, the default opacity and the tilt (none: upright).
    void applyTo(TextArtLayer &layer) const;
};
