#pragma once

#include "models/DloEnums.h"
#include "models/DloFilterPreset.h"
#include "models/DloRecipe.h"
#include "platform/imagekit/ColorCube.h"

#include <QMap>

// Turns a preset's numbers into its 33-point colour cube: channel gains, shadow
// lift, tone curve and contrast on luminance, OKLab chroma work with the
// category's hue rules, split toning, a highlight shoulder, gamut compression and
// the recipe's hue bands. A pure function of its arguments; thread-safe.
class ColorCubeBuilder {
public:
    static constexpr int kDimension = 33;

    // Only the active bands (ColorCubeBuilder::activeBands) affect the cube.
    static imagekit::ColorCube build(const DloFilterPreset& preset, bool effectiveTrueColorLock,
                                     const QMap<HSLChannel, HSLAdjustment>& activeHSL);

    // The bands with an offset of at least 0.5 in size.
    static QMap<HSLChannel, HSLAdjustment> activeBands(const QMap<HSLChannel, HSLAdjustment>& hsl);

    // Centre of a band in degrees of HSL hue.
    static double hueCentre(HSLChannel channel);
};
