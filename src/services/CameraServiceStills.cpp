// The still road of the capture service: request, delivery and the off-main processing.

#include "services/CameraService.h"

#include "platform/CameraDevice.h"
#include "platform/PhotoLibrary.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/PhotoReader.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/ImageHelpers.h"
#include "services/OverlayStamper.h"
#include "services/PhotoExporter.h"
#include "services/PhotoMetadata.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/ProductCutoutCompositor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr qint64 kBudgetSlack = 2'500'000;
constexpr int kProtectionMaskEdge = 512;
constexpr double kNeutralP95 = 0.72;

qint64 areaOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The clean copy of the cropped still: at most 3200 px on the long side, but a reduction of less
// than half a percent is not worth a resample.
imagekit::Image cleanCopyOf(const imagekit::Image &cropped)
{
    const int w = cropped.width();
    const int h = cropped.height();
    const int longSide = std::max(w, h);
    if (longSide >= 1) {
        const double f = double(CameraService::kCleanCopyMaxSide) / longSide;
        if (f < 0.995)
            return imagekit::resize(cropped, QSize(std::max(int(std::floor(f * w)), 1),
                                                   std::max(int(std::floor(f * h)), 1)));
    }
    return cropped;
}

bool wantsProtectionMask(const DloRecipe &recipe)
{
    return recipe.shadowErase > 4 || (recipe.autoCrispEnabled && recipe.backdropBright > 40);
}

std::optional<QString> recordIfAnnotated(const CapturedPhotoResult &result, const DloRecipe &recipe,
                                         DloAspectRatio aspect)
{
    if (!result.assignedCode && result.textLayers.isEmpty())
        return std::nullopt;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    PhotoMetadataDatabase::shared().saveRecord(
        id, std::nullopt, result.assignedCode ? result.assignedCode->rawCode : QString(),
        result.assignedCode ? result.assignedCode->display : QString(), result.textLayers, result.thumbnailImage,
        result.editorBaseImage, Dlo::rawValue(aspect), recipe.presetId, QDateTime::currentDateTimeUtc());
    return id;
}

void stampAndFinish(CapturedPhotoResult &result, imagekit::Image &graded, const CameraService::PendingCapture &request)
{
    const std::optional<QString> codeText =
        request.productCode ? std::optional(request.productCode->display) : std::nullopt;
    // Moved in, so a 48 MP photo is stamped in place rather than copied.
    graded = OverlayStamper::renderCombinedOverlays(std::move(graded), request.watermark, codeText,
                                                    request.productCodeConfig, request.textLayers, false,
                                                    request.language);
    result.thumbnailImage = ImageHelpers::downscaleImageOffMain(graded, CameraService::kThumbnailMaxSide);
    result.thumbnailJPEGData = CameraService::thumbnailJPEG(result.thumbnailImage.bitmap());
    result.assignedCode = request.productCode;
    result.textLayers = request.textLayers;
}

} // namespace

std::optional<QByteArray> CameraService::thumbnailJPEG(const QImage &thumbnail)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QImage opaque = thumbnail.convertToFormat(QImage::Format_RGB888);
    if (!opaque.save(&buffer, "jpeg", kThumbnailJPEGQuality) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<QSize> CameraService::photoDimensionsWithinBudget(const QList<QSize> &offered, int megapixels)
{
    if (offered.isEmpty())
        return std::nullopt;
    QList<QSize> sorted = offered;
    std::stable_sort(sorted.begin(), sorted.end(), [](QSize a, QSize b) { return areaOf(a) < areaOf(b); });
    const qint64 budget = qint64(megapixels) * 1'000'000 + kBudgetSlack;
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        if (areaOf(*it) <= budget)
            return *it;
    return sorted.last();
}

void CameraService::setLastCapturedImage(const QImage &image)
{
    m_lastCapturedImage = image;
    emit lastCapturedImageChanged();
}

void CameraService::capturePhoto(const DloRecipe &recipe, DloAspectRatio aspect, bool silent,
                                 DloCaptureResolution resolution, bool saveOriginal,
                                 const std::optional<ShopWatermarkConfig> &watermark,
                                 const std::optional<AssignedProductCode> &productCode,
                                 const ProductCodeConfig &productCodeConfig, const QList<TextArtLayer> &textLayers,
                                 DloLanguage language, bool antiFlipLock,
                                 imagekit::Orientation lockedPortraitOrientation,
                                 PhotoAssetSavedHandler onPhotoAssetSaved, CaptureCompletion completion,
                                 PhotoSaveFailedHandler onPhotoSaveFailed)
{
    auto pending = std::make_shared<PendingCapture>(PendingCapture{
        recipe, aspect, saveOriginal, watermark, productCode, productCodeConfig, textLayers, language, antiFlipLock,
        lockedPortraitOrientation, std::move(onPhotoAssetSaved), std::move(completion),
        std::move(onPhotoSaveFailed)});

    if (!m_isSimulatorFallback && m_isConfigured) {
        const int megapixels = int(resolution);
        postToSession([this, megapixels, silent, pending] { requestStill(megapixels, silent, pending); });
        return;
    }

    // No camera: the sample photo goes the same road, minus every library save.
    QPointer<CameraService> self(this);
    QThreadPool::globalInstance()->start([self, pending] {
        std::optional<CapturedPhotoResult> result;
        try {
            result = processSamplePhotoOffMain(loadSimulatorSamplePhoto(), *pending);
        } catch (const std::exception &) {
            result.reset();
        }
        QMetaObject::invokeMethod(qApp, [self, pending, result = std::move(result)]() mutable {
            if (self)
                self->deliverStill(pending, std::move(result));
        }, Qt::QueuedConnection);
    });
}

void CameraService::requestStill(int megapixels, bool silent, std::shared_ptr<PendingCapture> pending)
{
    if (!m_session) {
        postToMain([this, pending] { deliverStill(pending, std::nullopt); });
        return;
    }
    if (m_videoDevice) {
        const QList<CameraFormat> formats = m_videoDevice->formats();
        const int active = m_videoDevice->activeFormatIndex();
        if (active >= 0 && active < formats.size())
            if (const std::optional<QSize> size =
                    photoDimensionsWithinBudget(formats[active].supportedMaxPhotoDimensions, megapixels))
                m_session->setMaxPhotoDimensions(*size);
    }
    const bool portraitSensor = m_videoDevice && m_videoDevice->isSensorPortraitMounted();
    const qint64 id = m_nextCaptureID++;
    {
        QMutexLocker lock(&m_captureLock);
        m_pendingCapturesByID.insert(id, std::move(pending));
    }
    // The photo may arrive on any thread, also after the service went: it only hops to the main
    // thread, where the weak reference is looked at.
    QPointer<CameraService> self(this);
    m_session->capturePhoto(silent, [self, id, portraitSensor](std::optional<QByteArray> jpeg) {
        QMetaObject::invokeMethod(qApp, [self, id, jpeg = std::move(jpeg), portraitSensor]() mutable {
            if (self)
                self->photoDelivered(id, std::move(jpeg), portraitSensor);
        }, Qt::QueuedConnection);
    });
}

void CameraService::photoDelivered(qint64 id, std::optional<QByteArray> jpeg, bool portraitMountedSensor)
{
    std::shared_ptr<PendingCapture> pending;
    {
        QMutexLocker lock(&m_captureLock);
        pending = m_pendingCapturesByID.take(id);
    }
    if (!pending)
        return;
    if (!jpeg || jpeg->isEmpty()) {
        deliverStill(pending, std::nullopt);
        return;
    }
    const bool saveFinalToPhotos = !m_isSimulatorFallback;
    QPointer<CameraService> self(this);
    QThreadPool::globalInstance()->start([self, pending, raw = std::move(*jpeg), saveFinalToPhotos,
                                          portraitMountedSensor] {
        std::optional<CapturedPhotoResult> result;
        // Nothing may leave a worker: what fails here (memory, OpenCV) is a capture not saved.
        try {
            result = processCapturedPhotoDataOffMain(raw, *pending, saveFinalToPhotos, portraitMountedSensor);
        } catch (const std::exception &) {
            result.reset();
        }
        QMetaObject::invokeMethod(qApp, [self, pending, result = std::move(result)]() mutable {
            if (self)
                self->deliverStill(pending, std::move(result));
        }, Qt::QueuedConnection);
    });
}

void CameraService::deliverStill(const std::shared_ptr<PendingCapture> &pending,
                                 std::optional<CapturedPhotoResult> result)
{
    if (result)
        setLastCapturedImage(result->thumbnailImage.bitmap());
    if (pending->completion)
        pending->completion(std::move(result));
}

std::optional<CapturedPhotoResult> CameraService::processCapturedPhotoDataOffMain(
    const QByteArray &rawData, const PendingCapture &request, bool saveFinalToPhotos, bool portraitMountedSensor,
    StillProcessingTrace *trace)
{
    if (request.saveOriginal)
        PhotoExporter::saveRawPhotoDataToLibrary(rawData); // nothing waits for it

    // Upright, with the file's orientation applied.
    imagekit::Image upright;
    {
        imagekit::PhotoReader reader(rawData);
        const QImage decoded = reader.read();
        if (decoded.isNull())
            return std::nullopt;
        upright = imagekit::Image(decoded);
    }
    if (trace)
        trace->decoded = upright.pixelSize();

    // A phone lying flat cannot tell its stills apart from landscape ones; with the lock on they
    // are turned back to portrait. A webcam's landscape stills are landscape and stay so.
    if (portraitMountedSensor && request.antiFlipLock && request.lockedPortraitOrientation == imagekit::Orientation::Up
        && upright.width() > upright.height())
        upright = ImageHelpers::normalizeOrientation(upright.withOrientation(imagekit::Orientation::Right));

    imagekit::Image graded = PhotoExporter::crop(upright, request.aspect);
    upright = {};
    const imagekit::Image clean = cleanCopyOf(graded);
    const imagekit::Image mask = !clean.isNull() && wantsProtectionMask(request.recipe)
                                     ? ProductCutoutCompositor::shared().extractFastProtectionMaskCI(clean, kProtectionMaskEdge)
                                     : imagekit::Image();
    const double p95 = request.recipe.autoCrispEnabled && !clean.isNull() ? ImageHelpers::estimateP95Luminance(clean)
                                                                          : kNeutralP95;
    if (trace) {
        trace->cropped = graded.pixelSize();
        trace->cleanCopy = clean.pixelSize();
        trace->protectionMask = !mask.isNull();
        trace->p95Luminance = p95;
    }

    graded = AutoCrispGradingEngine::shared().gradeImage(graded, request.recipe, DloRenderQuality::full, mask,
                                                         std::nullopt, 0.0f, p95);
    if (graded.isNull())
        return std::nullopt;
    graded = graded.withScale(1).withOrientation(imagekit::Orientation::Up);

    CapturedPhotoResult result;
    result.editorBaseImage = clean.isNull() ? ImageHelpers::downscaleImageOffMain(graded, kEditorBaseMaxSide) : clean;
    stampAndFinish(result, graded, request);
    if (trace)
        trace->finished = graded.pixelSize();
    result.annotationRecordID = recordIfAnnotated(result, request.recipe, request.aspect);

    if (saveFinalToPhotos) {
        result.savingToLibrary = true;
        QThreadPool::globalInstance()->start([finished = graded, rawData, recordID = result.annotationRecordID,
                                              onSaved = request.onPhotoAssetSaved,
                                              onFailed = request.onPhotoSaveFailed] {
            const PhotoSaveOutcome outcome = PhotoExporter::saveImage(PhotoLibrary::current(), finished, false,
                                                                      PhotoMetadata::fromImageData(rawData));
            if (!outcome.assetID) {
                if (onFailed)
                    onFailed(outcome);
                return;
            }
            if (recordID)
                PhotoMetadataDatabase::shared().updatePHAssetID(*recordID, *outcome.assetID);
            if (onSaved)
                onSaved(*outcome.assetID);
        });
    }
    return result;
}

CapturedPhotoResult CameraService::processSamplePhotoOffMain(const QImage &sample, const PendingCapture &request)
{
    const imagekit::Image cropped = PhotoExporter::crop(imagekit::Image(sample), request.aspect);
    CapturedPhotoResult result;
    result.editorBaseImage = ImageHelpers::downscaleImageOffMain(cropped, kEditorBaseMaxSide);
    imagekit::Image graded = AutoCrispGradingEngine::shared().renderGradedStill(cropped, request.recipe);
    if (graded.isNull())
        graded = cropped;
    stampAndFinish(result, graded, request);
    result.annotationRecordID = recordIfAnnotated(result, request.recipe, request.aspect);
    return result;
}
