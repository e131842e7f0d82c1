#include "services/StudioThumbnailCache.h"

#include <QMutexLocker>

ThumbnailMemoryCache::ThumbnailMemoryCache(int countLimit)
    : m_cache(countLimit)
    , m_limit(countLimit)
{
}

std::optional<QImage> ThumbnailMemoryCache::object(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    if (const QImage *image = m_cache.object(key))
        return *image;
    return std::nullopt;
}

void ThumbnailMemoryCache::setObject(const QString &key, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    m_cache.insert(key, new QImage(image));
}

void ThumbnailMemoryCache::removeAllObjects()
{
    QMutexLocker lock(&m_mutex);
    m_cache.clear();
}

int ThumbnailMemoryCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_cache.count());
}

StudioThumbnailCache &StudioThumbnailCache::shared()
{
    static StudioThumbnailCache instance;
    return instance;
}
