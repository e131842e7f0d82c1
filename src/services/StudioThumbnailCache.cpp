/*
 * Passes lookups, inserts and clearing of thumbnails straight to a count-limited store, which
 * evicts by itself, and holds the one process-wide instance, built on first use.
 */
#include "services/StudioThumbnailCache.h"


ThumbnailMemoryCache::ThumbnailMemoryCache(int countLimit)
    : m_cache({countLimit})
    , m_limit(countLimit)
{
}

std::optional<QImage> ThumbnailMemoryCache::object(const QString &key) const
{
    return m_cache.object(key);
}

void ThumbnailMemoryCache::setObject(const QString &key, const QImage &image)
{
    m_cache.insert(key, image);
}

void ThumbnailMemoryCache::removeAllObjects()
{
    m_cache.clear();
}

int ThumbnailMemoryCache::count() const
{
    return int(m_cache.count());
}

StudioThumbnailCache &StudioThumbnailCache::shared()
{
    static StudioThumbnailCache instance;
    return instance;
}
