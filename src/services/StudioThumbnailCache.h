#pragma once

#include "services/LockedCache.h"

#include <QImage>
#include <QString>

#include <optional>

// A count-limited memory cache of rendered thumbnails by string key. Safe to use from any
// thread: callers need no lock of their own. Older entries are dropped beyond the limit and
// are then rendered again by whoever asks next.
class ThumbnailMemoryCache
{
public:
    explicit ThumbnailMemoryCache(int countLimit);

    std::optional<QImage> object(const QString &key) const;
    void setObject(const QString &key, const QImage &image);
    void removeAllObjects();

    int countLimit() const { return m_limit; }
    int count() const;

private:
    mutable LockedCache<QString, QImage> m_cache; // lookups refresh recency
    int m_limit;
};

// Rendered previews kept for the life of the process, so that reopening the filter deck or
// the backdrop panel shows them at once. Renders nothing itself.
class StudioThumbnailCache
{
public:
    static StudioThumbnailCache &shared();

    // Colour preset id -> its sample photo graded at preview quality.
    ThumbnailMemoryCache filterCache{80};
    // Studio backdrop id -> its painted thumbnail.
    ThumbnailMemoryCache backdropCache{24};
};
