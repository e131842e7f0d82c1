/*
 * Forwards the editor's imaging calls to the grading engine, the cut-out compositor, the image
 * helpers, the exporter and the photo database, and supplies the worker pool and the cancellable
 * sleep for background jobs. A session from createMaskSession can be handed on to extractCutout,
 * trimCutout, toggleInstance and prepareStudio, and what prepareStudio returns is what composite
 * places. The engine class keeps no state of its own; what lasts between calls sits in the shared
 * services.
 */
#include "screens/editor/EditorImagingEngine.h"

#include "data/FilterPresetCatalog.h"
#include "data/StudioBackdropPainter.h"
#include "platform/BackgroundTask.h"
#include "platform/PhotoLibrary.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/ImageHelpers.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/ProductCutoutCompositor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

imagekit::Image RealEditorImagingEngine::downscale(const imagekit::Image &image, int maxPixelSize)
{
    return ImageHelpers::downscaleImageOffMain(image, maxPixelSize);
}

std::optional<imagekit::Image> RealEditorImagingEngine::decodeDownsampled(const QByteArray &data, int maxPixelSize)
{
    return ImageHelpers::decodeDownsampledImage(data, maxPixelSize);
}

std::optional<imagekit::Image> RealEditorImagingEngine::gradePreview(const imagekit::Image &image,
                                                                     const DloRecipe &recipe,
                                                                     const imagekit::Image &subjectMask)
{
    // A null image gives nothing before the grading engine is asked, so callers must be ready for
    // an empty result.
    if (image.isNull())
        return std::nullopt;
    return AutoCrispGradingEngine::shared().gradeImage(image, recipe, DloRenderQuality::preview, subjectMask,
                                                       std::nullopt, 0, 0.72);
}

imagekit::Image RealEditorImagingEngine::renderGradedStill(const imagekit::Image &image, const DloRecipe &recipe,
                                                           const imagekit::Image &subjectMask)
{
    return AutoCrispGradingEngine::shared().renderGradedStill(image, recipe, subjectMask);
}

imagekit::Image RealEditorImagingEngine::heal(const imagekit::Image &image, const QList<QPointF> &points)
{
    return ImageHelpers::applySpotCleanHealer(image, points);
}

imagekit::Image RealEditorImagingEngine::crop(const imagekit::Image &image, DloAspectRatio aspect)
{
    return PhotoExporter::crop(image, aspect);
}

std::optional<CutoutMaskSession> RealEditorImagingEngine::createMaskSession(const imagekit::Image &image,
                                                                            bool previewMode,
                                                                            const CutoutMaskSession *shown)
{
    const ProductCutoutCompositor &compositor = ProductCutoutCompositor::shared();
    // A null `shown` selects the overload without a reference session; it is dereferenced only
    // when set.
    return shown ? compositor.createMaskSession(image, previewMode, *shown) : compositor.createMaskSession(image, previewMode);
}

void RealEditorImagingEngine::releaseMaskMemory()
{
    // The memory belongs to the shared compositor and not to this object, so the call affects
    // whoever else uses that compositor.
    ProductCutoutCompositor::shared().releaseMaskMemory();
}

imagekit::Image RealEditorImagingEngine::fastProtectionMask(const imagekit::Image &image, int maxEdge)
{
    return ProductCutoutCompositor::shared().extractFastProtectionMaskCI(image, maxEdge);
}

imagekit::Image RealEditorImagingEngine::extractCutout(const imagekit::Image &graded, double shrink, double feather,
                                                       const CutoutMaskSession *session)
{
    return ProductCutoutCompositor::shared().extractForegroundCutout(graded, shrink, feather, session);
}

imagekit::Image RealEditorImagingEngine::trimCutout(const imagekit::Image &cutout, const CutoutMaskSession *session)
{
    if (session) {
        // The session's own bounds are tried first. Without a session, or when this crop gives
        // nothing, control falls through to trimToOpaqueBounds, which gets only the cut-out.
        if (auto cropped = ProductCutoutCompositor::cropUsingNormalizedBounds(cutout, session->opaqueBoundsNormalized))
            return *cropped;
    }
    return ProductCutoutCompositor::trimToOpaqueBounds(cutout);
}

imagekit::Image RealEditorImagingEngine::renderBackdrop(const QString &presetId, QSize size)
{
    // The painter takes a backdrop description, not an id, so the preset is looked up in the
    // catalog first.
    return imagekit::Image(StudioBackdropPainter::renderBackdropImage(FilterPresetCatalog::backdrop(presetId), size));
}

imagekit::Image RealEditorImagingEngine::aspectFill(const imagekit::Image &image, QSize size)
{
    return ProductCutoutCompositor::aspectFillImage(image, size);
}

double RealEditorImagingEngine::estimateWarmth(const imagekit::Image &image)
{
    return ProductCutoutCompositor::estimateWarmthOffset(image);
}

imagekit::Image RealEditorImagingEngine::lightMatch(const imagekit::Image &cutout, double warmth, double strength)
{
    return ProductCutoutCompositor::applyLightAndWarmthMatch(cutout, warmth, strength);
}

StudioSubject RealEditorImagingEngine::prepareStudio(const imagekit::Image &source, const imagekit::Image &cachedCutout,
                                                    const CutoutMaskSession *session,
                                                    const BackdropCompositeConfig &config,
                                                    const imagekit::Image &customBackdrop, QSize canvas,
                                                    const imagekit::Image &backdrop, const imagekit::Image &matched)
{
    return ProductCutoutCompositor::shared().prepareStudioSubject(source, cachedCutout, session, config,
                                                                  customBackdrop, canvas, backdrop, matched);
}

imagekit::Image RealEditorImagingEngine::composite(const StudioSubject &studio, const BackdropCompositeConfig &config)
{
    // Needs only the studio and the config, so one prepared studio can be composed again for each
    // new placement without repeating prepareStudio.
    return ProductCutoutCompositor::composite(studio, config);
}

std::optional<CutoutMaskSession> RealEditorImagingEngine::toggleInstance(QPointF point,
                                                                         const CutoutMaskSession &session,
                                                                         const imagekit::Image &source)
{
    return ProductCutoutCompositor::shared().toggleInstance(point, session, source);
}

PhotoSaveOutcome RealEditorImagingEngine::saveToLibrary(const imagekit::Image &image, bool asPNG)
{
    // The library is asked for at each save instead of being kept, and the outcome goes back to
    // the caller unchanged.
    return PhotoExporter::saveImage(PhotoLibrary::current(), image, asPNG, {});
}

QString RealEditorImagingEngine::saveRecord(const QString &id, const std::optional<QString> &assetID,
                                            const QString &codeRaw, const QString &codeDisplay,
                                            const QList<TextArtLayer> &layers, const imagekit::Image &thumbnail,
                                            const imagekit::Image &cleanSource, const QString &aspect,
                                            const QString &presetId)
{
    // The record's time is taken here, when the save runs, not when it was requested. The id
    // returned is read from the stored record and not from the argument, so callers should go on
    // with the returned one.
    return PhotoMetadataDatabase::shared()
        .saveRecord(id, assetID, codeRaw, codeDisplay, layers, thumbnail, cleanSource, aspect, presetId,
                    QDateTime::currentDateTime())
        .id;
}

// A pool of the editor's own: the engines fan their work out on the global pool and wait for
// it, which would starve if editor jobs filled that pool. Never destroyed, so jobs outlive screens.
static QThreadPool &editorPool()
{
    // The initializer runs once even if several threads get here first, as C++ guarantees for
    // function-local statics.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // At most four of the pool's threads are active at a time, and a job waiting in sleepFor
        // still holds one of them.
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}

void ThreadPoolTaskRunner::start(std::function<void()> job)
{
    // The runner takes no cancel token: a job that can be cancelled must capture its own and read
    // it between steps.
    BackgroundTask::start(&editorPool(), std::move(job));
}

void ThreadPoolTaskRunner::sleepFor(int milliseconds, const std::atomic_bool &cancelled)
{
    QElapsedTimer timer;
    timer.start();
    // Sleeps in slices of at most 2 ms so that a cancel is noticed about one slice later. The rest
    // is worked out from the timer each round, so slices that overrun do not add up: for 5 ms,
    // with 2 ms elapsed 3 are left and it sleeps 2, then with 4 elapsed it sleeps the last 1. Zero
    // or negative durations return at once, and since `left` is above zero inside the loop the
    // cast to unsigned cannot wrap. `cancelled` is held by reference, so the caller must keep the
    // flag alive throughout.
    for (qint64 left = milliseconds; left > 0 && !cancelled.load(); left = milliseconds - timer.elapsed())
        QThread::msleep(ulong(std::min<qint64>(left, 2)));
}
