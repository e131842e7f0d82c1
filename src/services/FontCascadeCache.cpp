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
    return m_cache.object(key);
}

void FontCascadeCache::set(const QString &key, const ResolvedTextArtFont &value)
{
    m_cache.insert(key, value);
}

int FontCascadeCache::count() const
{
    return int(m_cache.count());
}

bool FontCascadeCache::contains(const QString &key) const
{
    return m_cache.contains(key);
}
