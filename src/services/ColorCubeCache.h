#pragma once

#include "models/DloEnums.h"
#include "models/DloFilterPreset.h"
#include "models/DloRecipe.h"
#include "platform/imagekit/ColorCube.h"
#include "services/LockedCache.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The engine's cache of built colour cubes: at most 32, least recently used
// evicted first. One lock guards the two tables and is never held while a cube
// is built, so two threads that miss on the same key may both build it (the
// later store wins; both results are equal).
class ColorCubeCache {
public:
    static constexpr int kMaxEntries = 32;

    // The cube for the preset, the effective true-colour lock and the recipe's
    // hue bands (inactive bands are ignored), from the cache or freshly built.
    imagekit::ColorCube cachedColorCubeData(const DloFilterPreset& preset, bool effectiveTrueColorLock,
                                            const QMap<HSLChannel, HSLAdjustment>& hsl);

    // "v13_<preset id>_<1|0>_<signature>"; the signature is "0" without active
    // bands, else "red:10,-5,0;blue:0,20,0" (offsets rounded half away from zero).
    static QString cacheKey(const QString& presetId, bool effectiveTrueColorLock,
                            const QMap<HSLChannel, HSLAdjustment>& hsl);

    // Keys from least to most recently used.
    QStringList lruOrder() const;
    int size() const;

private:
    LockedCache<QString, imagekit::ColorCube> m_cache{{kMaxEntries}};
};
