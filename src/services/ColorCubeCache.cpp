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
    {
        QMutexLocker locker(&m_lock);
        const auto hit = m_cache.constFind(key);
        if (hit != m_cache.constEnd()) {
            m_order.removeOne(key);
            m_order.append(key);
            return *hit;
        }
    }
    imagekit::ColorCube cube = ColorCubeBuilder::build(preset, effectiveTrueColorLock, active);
    QMutexLocker locker(&m_lock);
    m_cache.insert(key, cube);
    m_order.removeOne(key);
    m_order.append(key);
    while (m_order.size() > kMaxEntries)
        m_cache.remove(m_order.takeFirst());
    return cube;
}

QStringList ColorCubeCache::lruOrder() const
{
    QMutexLocker locker(&m_lock);
    return m_order;
}

int ColorCubeCache::size() const
{
    QMutexLocker locker(&m_lock);
    return m_cache.size();
}
