#include "screens/batch/BatchExportService.h"

#include "localization/L10n.h"
#include "state/AppStateStore.h"
#include "platform/BackgroundTask.h"
#include "platform/PhotoLibrary.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/GradedVideoExporter.h"
#include "services/OverlayStamper.h"
#include "services/PhotoExporter.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/ProductCutoutCompositor.h"
#include "ui/DloHaptics.h"
#include "screens/batch/BatchCatalogLoader.h"

#include "platform/imagekit/BufferPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QScopeGuard>
#include <QUuid>

#include <deque>
#include <exception>
#include <future>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

BatchExportService *g_current = nullptr;

// Hands the heap's free pages back to the system. A 12 MP photo passes through buffers of tens of
// megabytes on many threads; freed, they stay in the allocator's per-thread arenas, and the
// next photo's land elsewhere.
void givePagesBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Runs `work` on `pool` and gives its result (or its exception) through the future.
template <typename Work>
auto onPool(QThreadPool *pool, Work work) -> std::future<decltype(work())>
{
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
    auto result = task->get_future();
    BackgroundTask::start(pool, [task] { (*task)(); });
    return result;
}

} // namespace

BatchExportJob BatchExportJob::snapshot(AppStateStore &store)
{
    BatchExportJob job;
    for (const CatalogMediaItem &item : store.catalogItems()) {
        if (!item.isSelected)
            continue;
        job.items.append(item);
        const QImage capture = store.latestCapturedFullImageByItemID().value(item.id);
        if (!capture.isNull())
            job.recentCaptures.insert(item.id, capture);
    }
    job.recipe = store.activeRecipe();
    job.aspectRatio = store.aspectRatio();
    job.shopWatermark = store.shopWatermark();
    job.applyBackdrop = store.batchApplyStudioBackdrop();
    job.autoProductCode = store.batchAutoProductCode();
    job.productCodeConfig = store.productCodeConfig();
    job.backdropConfig = store.backdropConfig();
    job.customBackdrop = store.customBackdropImage();
    job.language = store.language();
    if (job.autoProductCode)
        for (const CatalogMediaItem &item : std::as_const(job.items))
            if (!item.isVideo)
                job.codes.insert(item.id, store.consumeNextProductCode());
    return job;
}

BatchExportService::BatchExportService(AppStateStore *store, PhotoLibrary *library, PhotoMetadataDatabase *index,
                                       QObject *parent)
    : QObject(parent), m_store(store), m_library(library), m_index(index)
{
    m_pool.setMaxThreadCount(1);
    m_decodePool.setMaxThreadCount(1);
    m_savePool.setMaxThreadCount(1);
}

BatchExportService::~BatchExportService()
{
    m_pool.waitForDone();
    if (m_store)
        m_store->releaseMovieFiles(m_heldMovies);
    if (g_current == this)
        g_current = nullptr;
}

BatchExportService *BatchExportService::current()
{
    return g_current;
}

void BatchExportService::setCurrent(BatchExportService *service)
{
    g_current = service;
}

QSize BatchExportService::exportCanvas(DloAspectRatio aspect)
{
    return ProductCutoutCompositor::compositeCanvasSize(kExportLongEdge, aspect);
}

QString BatchExportService::nothingSavedText(DloLanguage language, bool permissionDenied)
{
    if (!permissionDenied)
        return L10n::t(QStringLiteral("batch.exportFailed"), language);
    return language == DloLanguage::vi
        ? QStringLiteral("Chưa thể xuất — vui lòng cấp quyền Thư viện Ảnh trong Cài đặt")
        : QStringLiteral("Unable to export — please allow Photos library access in Settings");
}

QString BatchExportService::finishedText(DloLanguage language, const BatchExportTally &tally)
{
    if (tally.saved < 1)
        return nothingSavedText(language, tally.permissionDenied);
    if (tally.failed > 0)
        return L10n::tn(QStringLiteral("batch.exportSomeFailed"), language, {tally.saved, tally.failed});
    return L10n::tn(QStringLiteral("batch.exportDone"), language, {tally.saved});
}

bool BatchExportService::exportSelectedItems()
{
    if (!m_store || m_exporting || m_store->selectedCatalogCount() == 0)
        return false;
    return start(BatchExportJob::snapshot(*m_store));
}

bool BatchExportService::start(BatchExportJob job)
{
    if (m_exporting || job.items.isEmpty())
        return false;
    m_exporting = true;
    m_progress = 0;
    m_total = int(job.items.size());
    // The catalogue may drop a picked movie while the export runs; its copy must stay until then.
    m_heldMovies.clear();
    for (const CatalogMediaItem &item : std::as_const(job.items))
        if (item.isVideo && item.videoFileURLString)
            m_heldMovies.append(*item.videoFileURLString);
    if (m_store)
        m_store->holdMovieFiles(m_heldMovies);
    emit exportingChanged();
    emit progressChanged();
    const quint64 generation = ++m_generation;
    BackgroundTask::run(
        &m_pool, this, [this, job = std::move(job)] { return run(job); },
        [this, generation](const BatchExportTally &tally) {
            if (generation == m_generation && m_exporting)
                finish(tally);
        });
    return true;
}

struct BatchExportService::GradedPhoto
{
    imagekit::Image image;
    bool transparent = false;
    const AssignedProductCode *code = nullptr; // in the job's codes; none without the code switch
};

BatchExportTally BatchExportService::run(const BatchExportJob &job)
{
    // Stills come one after another: their large buffers wait for the next photo instead of being
    // unmapped and faulted in again.
    const imagekit::BufferPool::Hold stills;
    PhotoMetadataDatabase &index = m_index ? *m_index : PhotoMetadataDatabase::shared();
    BatchExportTally tally;
    std::deque<std::future<BatchCatalogLoader::Loaded>> decoded; // the next photos, in order
    std::deque<std::future<void>> saving;                        // graded photos, in order
    // Every stage started is over before the loop leaves, also when it leaves by an exception.
    const auto drain = qScopeGuard([&] {
        for (auto &pending : decoded)
            pending.wait();
        for (auto &pending : saving)
            pending.wait();
    });
    qsizetype nextToDecode = 0;
    int notExported = 0; // counted here, apart from the save stage's own count
    // With the backdrop, no photo waits decoded while the network looks at one (the look takes the
    // room of several photos): the next one is decoded while this one is graded.
    const std::size_t ahead = job.applyBackdrop ? 1 : std::size_t(kQueueDepth);
    const auto decodeAhead = [&](std::size_t depth) {
        while (decoded.size() < depth && nextToDecode < job.items.size()) {
            const CatalogMediaItem &item = job.items[nextToDecode++];
            if (item.isVideo)
                continue;
            const QImage capture = job.recentCaptures.value(item.id);
            decoded.push_back(onPool(&m_decodePool, [&item, capture, &index] {
                return BatchCatalogLoader::loadFullResolutionImage(item, capture, index);
            }));
        }
    };
    const auto saveAll = [&] {
        while (!saving.empty()) {
            saving.front().get();
            saving.pop_front();
        }
    };

    for (const CatalogMediaItem &item : job.items) {
        if (item.isVideo) {
            saveAll();
            const QString movie = BatchCatalogLoader::loadMovieFile(item);
            bool saved = false;
            if (!movie.isEmpty()) {
                PhotoLibrary &library = m_library ? *m_library : PhotoLibrary::current();
                const auto outcome = GradedVideoExporter::exportGradedVideo(movie, job.recipe, library);
                saved = outcome.saved;
                tally.permissionDenied |= outcome.permissionDenied;
            }
            tally.saved += saved ? 1 : 0;
            tally.failed += saved ? 0 : 1;
            publishProgress(tally.saved);
            continue;
        }
        // Nothing may leave the worker: a photo that cannot be loaded, or whose render or stamp
        // fails (memory, OpenCV), is not saved, counts as failed, and the batch goes on.
        std::shared_ptr<GradedPhoto> graded;
        try {
            decodeAhead(1);
            std::future<BatchCatalogLoader::Loaded> next = std::move(decoded.front());
            decoded.pop_front();
            if (!job.applyBackdrop)
                decodeAhead(ahead);
            BatchCatalogLoader::Loaded loaded = next.get();
            if (!loaded.image.isNull())
                graded = std::make_shared<GradedPhoto>(
                    gradePhoto(job, item, std::move(loaded.image), [&] { decodeAhead(ahead); }));
            else
                decodeAhead(ahead);
        } catch (const std::exception &) {
            graded.reset();
        }
        if (!graded) {
            ++notExported;
            continue;
        }
        givePagesBack();
        if (saving.size() >= std::size_t(kQueueDepth)) {
            saving.front().get();
            saving.pop_front();
        }
        saving.push_back(onPool(&m_savePool, [this, &job, graded, &tally] {
            try {
                savePhoto(job, *graded, tally);
            } catch (const std::exception &) {
                ++tally.failed;
            }
        }));
    }
    saveAll();
    tally.failed += notExported;
    givePagesBack();
    return tally;
}

BatchExportService::GradedPhoto BatchExportService::gradePhoto(const BatchExportJob &job, const CatalogMediaItem &item,
                                                               imagekit::Image loaded,
                                                               const std::function<void()> &masked)
{
    std::optional<CutoutMaskSession> mask;
    if (job.applyBackdrop) {
        // The network's full pass needs more than the last grade's waiting buffers would save
        // (they kept a batch with backdrop some 180 MB over its budget).
        imagekit::BufferPool::dropWaiting();
        mask = ProductCutoutCompositor::shared().createMaskSession(loaded, false);
    }
    masked();
    GradedPhoto photo;
    photo.image = AutoCrispGradingEngine::shared().renderGradedStill(loaded, job.recipe);
    loaded = {};
    // The grade's waiting buffers would be dropped before the next photo's look anyway; the
    // compositing needs the room now.
    if (job.applyBackdrop)
        imagekit::BufferPool::dropWaiting();
    if (job.applyBackdrop)
        photo.image = ProductCutoutCompositor::shared().composite(photo.image, {}, mask ? &*mask : nullptr,
                                                                  job.backdropConfig, imagekit::Image(job.customBackdrop),
                                                                  exportCanvas(job.aspectRatio));
    const auto code = job.codes.constFind(item.id);
    photo.code = code != job.codes.constEnd() ? &*code : nullptr;
    photo.transparent = job.applyBackdrop && job.backdropConfig.sourceType == BackdropSourceType::transparentPNG;
    if (!photo.transparent) {
        photo.image = PhotoExporter::crop(photo.image, job.aspectRatio);
        photo.image = OverlayStamper::renderCombinedOverlays(
            std::move(photo.image), job.shopWatermark,
            photo.code ? std::optional<QString>(photo.code->display) : std::nullopt, job.productCodeConfig, {}, false,
            job.language);
    }
    return photo;
}

void BatchExportService::savePhoto(const BatchExportJob &job, const GradedPhoto &photo, BatchExportTally &tally)
{
    PhotoMetadataDatabase &index = m_index ? *m_index : PhotoMetadataDatabase::shared();
    PhotoLibrary &library = m_library ? *m_library : PhotoLibrary::current();
    const PhotoSaveOutcome saved = PhotoExporter::saveImage(library, photo.image, photo.transparent, {});
    tally.permissionDenied |= saved.permissionDenied;
    // Written whether or not the save worked: the code is spent and stays findable.
    if (photo.code)
        index.saveRecord(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), saved.assetID,
                         photo.code->rawCode, photo.code->display, {}, photo.image, {}, Dlo::rawValue(job.aspectRatio),
                         job.recipe.presetId, QDateTime::currentDateTimeUtc());
    if (saved.assetID)
        ++tally.saved;
    else
        ++tally.failed;
    publishProgress(tally.saved);
}

void BatchExportService::publishProgress(int saved)
{
    // The loop's thread; the service outlives it (its destructor waits for the loop).
    const QPointer<BatchExportService> self(this);
    BackgroundTask::handBack(self, [self, saved] {
        if (self->m_progress == saved)
            return;
        self->m_progress = saved;
        emit self->progressChanged();
    });
}

void BatchExportService::finish(const BatchExportTally &tally)
{
    m_exporting = false;
    emit exportingChanged();
    if (m_store) {
        m_store->releaseMovieFiles(std::exchange(m_heldMovies, {}));
        m_store->refreshAnnotationCount();
        if (tally.saved < 1)
            DloHaptics::lightGen().fire();
        else
            DloHaptics::notifyGen().fire();
        m_store->showToast(finishedText(m_store->language(), tally));
    }
    emit finished(tally.saved);
}
