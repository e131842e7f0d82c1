/*
 * Walks the backdrop catalogue and collects one thumbnail per entry. Cached entries are taken in a
 * plain loop; the first miss hands a paint to the runner and ends the loop, and the queued result
 * resumes the walk at the next index. Thus at most one paint per walk is outstanding, and
 * thumbnails are stored on the UI thread only. A shared flag lets cancel reach tasks already
 * handed out.
 */
#include "screens/editor/BackdropThumbnailPreloader.h"

#include "data/FilterPresetCatalog.h"
#include "data/StudioBackdropPainter.h"
#include "services/StudioThumbnailCache.h"

#include <QCoreApplication>
#include <QPointer>

BackdropThumbnailPreloader::BackdropThumbnailPreloader(QObject *parent)
    : BackdropThumbnailPreloader(std::make_shared<ThreadPoolTaskRunner>(), &StudioBackdropPainter::renderBackdropImage,
                                 parent)
{
}

BackdropThumbnailPreloader::BackdropThumbnailPreloader(std::shared_ptr<EditorTaskRunner> runner, Painter painter,
                                                       QObject *parent)
    : QObject(parent), m_runner(std::move(runner)), m_painter(std::move(painter))
{
}

BackdropThumbnailPreloader::~BackdropThumbnailPreloader()
{
    cancel();
}

void BackdropThumbnailPreloader::cancel()
{
    // Tasks hold this same flag through their own shared pointer, so it stays valid for them after
    // the preloader is destroyed. A cancelled walk ends without emitting finished.
    m_cancelled->store(true);
    m_running = false;
}

void BackdropThumbnailPreloader::preload()
{
    if (m_running)
        return;
    // A fresh flag rather than a reset one: tasks of a cancelled walk keep seeing true and can't
    // join the new walk.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    m_running = true;
    visit(0);
}

void BackdropThumbnailPreloader::store(const QString &backdropId, const QImage &image)
{
    m_thumbnails.insert(backdropId, image);
    emit thumbnailsChanged();
}

void BackdropThumbnailPreloader::visit(int index)
{
    const QList<StudioBackdropPreset> &backdrops = FilterPresetCatalog::studioBackdrops();
    ThumbnailMemoryCache &cache = StudioThumbnailCache::shared().backdropCache;
    for (; index < backdrops.size(); ++index) {
        const StudioBackdropPreset &preset = backdrops[index];
        // Lets a repeated preload pass over what an earlier walk already stored.
        if (m_thumbnails.contains(preset.id))
            continue;
        if (const std::optional<QImage> cached = cache.object(preset.id)) {
            store(preset.id, *cached);
            continue;
        }
        // A miss: paint off the UI thread and carry on from the next entry when it is back.
        QPointer<BackdropThumbnailPreloader> self(this);
        m_runner->start([self, cancelled = m_cancelled, painter = m_painter, preset, index] {
            if (cancelled->load())
                return;
            const QImage image = painter(preset, kThumbnailSize);
            // Cached before the second cancel check, so a paint finished after a cancel is still
            // kept for later walks.
            StudioThumbnailCache::shared().backdropCache.setObject(preset.id, image);
            // The application is the context: the preloader may go while this is queued, and
            // the pointer is checked on the UI thread only.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, cancelled, id = preset.id, image, index] {
                if (!self || cancelled->load())
                    return;
                self->store(id, image);
                // A miss at index 2 resumes here with 3. The call arrives through the event loop,
                // so a long run of misses doesn't nest.
                self->visit(index + 1);
            }, Qt::QueuedConnection);
        });
        return;
    }
    // Reached only when the walk passes the last entry. If nothing had to be painted, finished is
    // emitted from within preload itself.
    m_running = false;
    emit finished();
}
