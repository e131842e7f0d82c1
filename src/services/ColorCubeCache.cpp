#include "services/ColorCubeCache.h"

#include "services/ColorCubeBuilder.h"

#include <cmath>

namespace {

QString rounded(double v)
{
    // std::round rounds halves away from zero.
    return QString::number(static_cast<long long>(std::round(v)));
}

} // namespace

QString ColorCubeCache::cacheKey(const QString& presetId, bool effectiveTrueColorLock,
                                 const QMap<HSLChannel, HSLAdjustment>& hsl)
{
    // QMap iterates in HSLChannel order, which the signature follows.
    QStringList bands;
    const QMap<HSLChannel, HSLAdjustment> active = ColorCubeBuilder::activeBands(hsl);
    for (auto it = active.begin(); it != active.end(); ++it)
        bands << Dlo::rawValue(it.key()) + QLatin1Char(':') + rounded(it->hue) + QLatin1Char(',')
                + rounded(it->saturation) + QLatin1Char(',') + rounded(it->luminance);
    const QString signature = bands.isEmpty() ? QStringLiteral("0") : bands.join(QLatin1Char(';'));
    return QStringLiteral("v13_") + presetId + (effectiveTrueColorLock ? QStringLiteral("_1_") : QStringLiteral("_0_"))
        + signature;
}

imagekit::ColorCube ColorCubeCache::cachedColorCubeData(const DloFilterPreset& preset, bool effectiveTrueColorLock,
                                                        const QMap<HSLChannel, HSLAdjustment>& hsl)
{
    const QMap<HSLChannel, HSLAdjustment> active = ColorCubeBuilder::activeBands(hsl);
    const QString key = cacheKey(preset.id, effectiveTrueColorLock, active);
    return m_cache.objectOr(key, [&] { return ColorCubeBuilder::build(preset, effectiveTrueColorLock, active); });
}

QStringList ColorCubeCache::lruOrder() const
{
    return m_cache.keysLeastRecentFirst();
}

int ColorCubeCache::size() const
{
    return int(m_cache.count());
}
