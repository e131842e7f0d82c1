#include "services/FontCascadeCache.h"

#include <cmath>

FontCascadeCache &FontCascadeCache::shared()
{
    static FontCascadeCache cache;
    return cache;
}

QString FontCascadeCache::cacheKey(TextArtFontChoice choice, qreal effectiveSize, bool isBold, bool isItalic,
                                   DloLanguage language)
{
    const auto quarters = static_cast<long long>(std::round(effectiveSize * 4)); // halves away from zero
    return Dlo::rawValue(choice) + u'_' + QString::number(quarters) + u'_' + (isBold ? u'1' : u'0') + u'_'
           + (isItalic ? u'1' : u'0') + u'_' + Dlo::rawValue(language);
}

std::optional<ResolvedTextArtFont> FontCascadeCache::lookup(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

void FontCascadeCache::set(const QString &key, const ResolvedTextArtFont &value)
{
    QMutexLocker locker(&m_lock);
    if (m_cache.size() > kMaxEntries)
        m_cache.clear();
    m_cache.insert(key, value);
}

int FontCascadeCache::count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_cache.size());
}

bool FontCascadeCache::contains(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    return m_cache.contains(key);
}
