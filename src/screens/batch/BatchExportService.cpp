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

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

#include <exception>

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

BatchExportTally BatchExportService::run(const BatchExportJob &job)
{
    BatchExportTally tally;
    for (const CatalogMediaItem &item : job.items) {
        if (item.isVideo) {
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
        bool exported = false;
        // Nothing may leave the worker: a photo whose render or stamp fails (memory, OpenCV) is
        // not saved, and the batch goes on.
        try {
            exported = exportPhoto(job, item, tally);
        } catch (const std::exception &) {
            exported = false;
        }
        if (exported)
            publishProgress(tally.saved);
        else
            ++tally.failed;
        givePagesBack();
    }
    givePagesBack();
    return tally;
}

bool BatchExportService::exportPhoto(const BatchExportJob &job, const CatalogMediaItem &item, BatchExportTally &tally)
{
    PhotoMetadataDatabase &index = m_index ? *m_index : PhotoMetadataDatabase::shared();
    const BatchCatalogLoader::Loaded loaded =
        BatchCatalogLoader::loadFullResolutionImage(item, job.recentCaptures.value(item.id), index);
    if (loaded.image.isNull())
        return false;
    std::optional<CutoutMaskSession> mask;
    if (job.applyBackdrop)
        mask = ProductCutoutCompositor::shared().createMaskSession(loaded.image, false);
    imagekit::Image working = AutoCrispGradingEngine::shared().renderGradedStill(loaded.image, job.recipe);
    if (job.applyBackdrop)
        working = ProductCutoutCompositor::shared().composite(working, {}, mask ? &*mask : nullptr, job.backdropConfig,
                                                             imagekit::Image(job.customBackdrop),
                                                             exportCanvas(job.aspectRatio));
    const auto code = job.codes.constFind(item.id);
    const bool hasCode = code != job.codes.constEnd();
    const bool transparent = job.applyBackdrop && job.backdropConfig.sourceType == BackdropSourceType::transparentPNG;
    if (!transparent) {
        working = PhotoExporter::crop(working, job.aspectRatio);
        working = OverlayStamper::renderCombinedOverlays(
            std::move(working), job.shopWatermark, hasCode ? std::optional<QString>(code->display) : std::nullopt,
            job.productCodeConfig, {}, false, job.language);
    }
    PhotoLibrary &library = m_library ? *m_library : PhotoLibrary::current();
    const PhotoSaveOutcome saved = PhotoExporter::saveImage(library, working, transparent, {});
    tally.permissionDenied |= saved.permissionDenied;
    // Written whether or not the save worked: the code is spent and stays findable.
    if (hasCode)
        index.saveRecord(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), saved.assetID, code->rawCode,
                         code->display, {}, working, {}, Dlo::rawValue(job.aspectRatio), job.recipe.presetId,
                         QDateTime::currentDateTimeUtc());
    if (saved.assetID)
        ++tally.saved;
    else
        ++tally.failed;
    return true;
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
