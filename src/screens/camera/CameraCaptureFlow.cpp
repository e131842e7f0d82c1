/*
 * Carries a shutter tap through to a photo or video recorded in the store and a toast about it. A
 * tap toggles recording, starts the countdown or goes straight to executePhotoCapture, which
 * flashes and calls sendCaptureRequest. That method gathers the settings and hands the camera
 * three callbacks sharing one CaptureLinkBox, so that library report and finished result can
 * arrive in either order. The callbacks hold the store through a QPointer and never the flow
 * itself, so they still work after the flow is destroyed.
 */
#include "screens/camera/CameraCaptureFlow.h"

#include "localization/L10n.h"
#include "services/ProductCodeFormatter.h"
#include "services/TextTemplateStore.h"
#include "ui/DloHaptics.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>

// ---- the link box -------------------------------------------------------------------------------

std::optional<QString> CaptureLinkBox::noteAssetSaved(const QString &assetID)
{
    // Storing the report and reading the item id under one lock means exactly one side sees the
    // other's value. If the item is not recorded yet, this returns nothing and noteItemRecorded
    // hands the asset id to the completion instead, so the pair is bound once and announced once.
    QMutexLocker lock(&m_lock);
    m_savedPHAssetID = assetID;
    return m_tempItemID;
}

std::optional<QString> CaptureLinkBox::noteSaveFailed(const PhotoSaveOutcome &outcome)
{
    // Works as noteAssetSaved does: an id tells the caller to announce the failure, none leaves
    // that to the completion.
    QMutexLocker lock(&m_lock);
    m_saveFailure = outcome;
    return m_tempItemID;
}

CaptureLinkBox::LibraryReport CaptureLinkBox::noteItemRecorded(const QString &itemID)
{
    // Setting the id and taking both earlier reports in one locked step leaves no gap in which a
    // report could be missed by both sides.
    QMutexLocker lock(&m_lock);
    m_tempItemID = itemID;
    return {m_savedPHAssetID, m_saveFailure};
}

// ---- reports ------------------------------------------------------------------------------------

namespace {

void announceSaved(AppStateStore &store, const std::optional<AssignedProductCode> &code)
{
    DloHaptics::notifyGen().fire();
    const DloLanguage language = store.language();
    store.showToast(code ? L10n::tf(QStringLiteral("sku.savedWithCodeToast"), language, code->display)
                         : L10n::t(QStringLiteral("editor.savedToast"), language));
}

// The photo stays in the catalogue and the index, but the user is told it is not in the library.
void announceNotSaved(AppStateStore &store, const PhotoSaveOutcome &outcome)
{
    DloHaptics::lightGen().fire();
    const DloLanguage language = store.language();
    // A denied permission comes first because it has its own message; a detail text is shown only
    // when it is not empty.
    if (outcome.permissionDenied)
        store.showToast(L10n::t(QStringLiteral("editor.saveDenied"), language));
    else if (outcome.errorDetail && !outcome.errorDetail->isEmpty())
        store.showToast(L10n::tf(QStringLiteral("editor.saveFailedDetail"), language, *outcome.errorDetail));
    else
        store.showToast(L10n::t(QStringLiteral("editor.saveFailed"), language));
}

// Worker threads hand over to the main thread, where the store is looked at.
void onMainThread(std::function<void()> task)
{
    // Queued, so the task runs from the main event loop and never inside the caller. The
    // application object is the receiver, so the task does not depend on the flow being alive.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

} // namespace

// ---- the flow -----------------------------------------------------------------------------------

CameraCaptureFlow::CameraCaptureFlow(QObject *parent) : QObject(parent) {}

CameraCaptureFlow::~CameraCaptureFlow()
{
    // The pending tick captures `this` and must not fire once the members are gone.
    m_countdownTask.cancel();
}

void CameraCaptureFlow::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    // Held in a QPointer, which turns null by itself when the store is destroyed; servicesChanged
    // is not emitted then, so methods check the pointer on use.
    m_store = store;
    emit servicesChanged();
}

void CameraCaptureFlow::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    m_camera = camera;
    emit servicesChanged();
}

void CameraCaptureFlow::setMotion(MotionLevelService *motion)
{
    if (m_motion == motion)
        return;
    m_motion = motion;
    emit servicesChanged();
}

void CameraCaptureFlow::handleShutterTap()
{
    if (!m_store || !m_camera)
        return;
    // A running recording is stopped whatever the mode has become meanwhile.
    if (m_camera->isRecording() || m_store->shootingMode() == DloShootingMode::video) {
        toggleRecording();
        return;
    }
    if (m_store->timerOption() != DloTimerOption::off) {
        // The option's integer value is the number of seconds. A further tap during the countdown
        // comes here again and starts it over.
        startCountdownCapture(int(m_store->timerOption()));
        return;
    }
    executePhotoCapture();
}

void CameraCaptureFlow::startCountdownCapture(int seconds)
{
    // Drops the pending tick first, otherwise two countdowns would run side by side and take two
    // photos.
    m_countdownTask.cancel();
    if (seconds < 1) {
        executePhotoCapture();
        return;
    }
    tick(seconds);
}

void CameraCaptureFlow::tick(int remaining)
{
    setActiveCountdown(remaining);
    DloHaptics::lightGen().fire();
    // Each tick schedules the next and replaces m_countdownTask, so cancelling that one task ends
    // the whole chain. Starting at 3, the display reads 3, 2, 1 for kTickMs each, then goes to -1
    // and the photo is taken after 3000 ms.
    m_countdownTask = Clock::current().schedule(kTickMs, this, [this, remaining] {
        if (remaining > 1) {
            tick(remaining - 1);
            return;
        }
        setActiveCountdown(-1);
        executePhotoCapture();
    });
}

void CameraCaptureFlow::cancelCountdown()
{
    m_countdownTask.cancel();
    // A number left standing would show the next time the screen is up.
    setActiveCountdown(-1);
}

void CameraCaptureFlow::executePhotoCapture()
{
    setShutterFlash(true);
    // Never cancelled: each still turns its own flash off.
    Clock::current().schedule(kFlashMs, this, [this] { setShutterFlash(false); });
    sendCaptureRequest();
}

QList<TextTemplatePreset> CameraCaptureFlow::cameraTemplates(const AppStateStore &store)
{
    return TextTemplateStore::shared().cameraTemplates(store.language(), store.currencyPreference(),
                                                       store.productCodeConfig().badgeStyle);
}

std::optional<TextTemplatePreset> CameraCaptureFlow::selectedTemplate(const AppStateStore &store)
{
    // The list is built anew on each call, so the preset is returned as a copy and reflects the
    // store's current language, currency and badge style.
    for (const TextTemplatePreset &preset : cameraTemplates(store))
        if (preset.id == store.selectedTemplateID())
            return preset;
    return std::nullopt;
}

void CameraCaptureFlow::sendCaptureRequest()
{
    if (!m_store || !m_camera)
        return;
    AppStateStore &state = *m_store;

    const std::optional<TextTemplatePreset> chosen =
        state.cameraTemplateEnabled() ? selectedTemplate(state) : std::nullopt;
    const bool stamping = state.cameraCodeStampEnabled();
    std::optional<AssignedProductCode> code;
    // A code is taken only if it will be seen, by the stamp or by a template with a live SKU. It
    // is asked for once, and the same value serves the template, the stamp, the catalogue entry
    // and the toast.
    if (stamping || (chosen && chosen->usesLiveSKU()))
        code = state.consumeNextProductCode();

    QList<TextArtLayer> layers;
    if (chosen) {
        // Without a taken code the template shows the code the next photo would get.
        const ProductCodeConfig &config = state.productCodeConfig();
        const QString sku = code ? code->display
                                 : ProductCodeFormatter::preview(config).display;
        layers = chosen->instantiateLayers(sku, true);
    }

    const ProductCodeConfig config = state.productCodeConfig();
    // Shared by the three callbacks, so the box lives until the last of them is released.
    auto box = std::make_shared<CaptureLinkBox>();
    const QPointer<AppStateStore> store(m_store);

    auto onSaved = [store, code, box](const QString &assetID) {
        // No id means the item is not recorded yet; the completion then finds this asset id in the
        // box and does the binding.
        if (const std::optional<QString> itemID = box->noteAssetSaved(assetID))
            onMainThread([store, code, itemID = *itemID, assetID] {
                if (!store)
                    return;
                store->bindCapturedMediaPHAssetID(itemID, assetID);
                announceSaved(*store, code);
            });
    };
    auto onFailed = [store, box](const PhotoSaveOutcome &outcome) {
        if (box->noteSaveFailed(outcome))
            onMainThread([store, outcome] {
                if (store)
                    announceNotSaved(*store, outcome);
            });
    };
    auto completion = [store, code, box](std::optional<CapturedPhotoResult> result) {
        if (!store)
            return;
        // The box gets no item id on this path, so a library report for this still is stored
        // without a second toast.
        if (!result) {
            announceNotSaved(*store, {});
            return;
        }
        // The code the screen took, also when it went only into the template.
        const QString itemID = store->recordCapturedMedia(
            result->editorBaseImage.bitmap(), result->thumbnailImage.bitmap(), result->thumbnailJPEGData,
            std::nullopt, code, result->annotationRecordID, result->textLayers, std::nullopt);
        // The item must exist in the store before its id enters the box, because from that moment
        // onSaved may bind an asset to it.
        const CaptureLinkBox::LibraryReport report = box->noteItemRecorded(itemID);
        if (report.savedAssetID) {
            store->bindCapturedMediaPHAssetID(itemID, *report.savedAssetID);
            announceSaved(*store, code);
        } else if (report.failure) {
            announceNotSaved(*store, *report.failure);
        } else if (!result->savingToLibrary) {
            DloHaptics::lightGen().fire();
            store->showToast(L10n::t(QStringLiteral("capture.sampleNotSavedToast"), store->language()));
        }
        // Otherwise the library's report announces the outcome.
    };

    // The camera gets the code only for stamping; one taken just for the template reaches the
    // picture through `layers`. Without a motion service the orientation is Up.
    m_camera->capturePhoto(state.activeRecipe(), state.aspectRatio(), state.silentShutter(),
                           state.captureResolution(), state.saveCleanOriginalCopy(), state.shopWatermark(),
                           stamping ? code : std::nullopt, config, layers, state.language(),
                           state.antiFlipTopView90Lock(),
                           m_motion ? m_motion->lockedOrientation() : imagekit::Orientation::Up, std::move(onSaved),
                           std::move(completion), std::move(onFailed));
}

void CameraCaptureFlow::toggleRecording()
{
    const QPointer<AppStateStore> store(m_store);
    // m_camera must not be null here; handleShutterTap has checked it. The callback uses only the
    // store and a static method, so it may run after the flow is gone.
    m_camera->toggleVideoRecording(
        [store](const QImage &firstFrame, const std::optional<QUrl> &movie, const PhotoSaveOutcome &library) {
            if (store)
                recordFinishedVideo(*store, firstFrame, movie, library);
        });
}

void CameraCaptureFlow::recordFinishedVideo(AppStateStore &store, const QImage &firstFrame,
                                            const std::optional<QUrl> &movie, const PhotoSaveOutcome &library)
{
    // Without a first frame there is no picture to show, so nothing is recorded and no toast
    // appears.
    if (firstFrame.isNull())
        return;
    // The first frame serves as both image and thumbnail. The entry is made before the outcome is
    // looked at, so it exists even when there is no movie or the library refused it.
    store.recordCapturedMedia(firstFrame, firstFrame, CameraService::thumbnailJPEG(firstFrame), movie, std::nullopt, std::nullopt, {}, std::nullopt);
    const DloLanguage language = store.language();
    if (movie && library.assetID) {
        DloHaptics::notifyGen().fire();
        store.showToast(L10n::t(QStringLiteral("editor.savedToast"), language));
        return;
    }
    DloHaptics::lightGen().fire();
    if (!movie) {
        store.showToast(L10n::t(QStringLiteral("capture.videoNotSavedToast"), language));
        return;
    }
    // The library did not take it: the temporary movie is the one copy, and the user is told where.
    const QString where = QDir::toNativeSeparators(movie->toLocalFile());
    if (library.permissionDenied)
        store.showToast(L10n::tf(QStringLiteral("capture.videoAccessRefusedToast"), language, where));
    else
        store.showToast(L10n::tf(QStringLiteral("capture.videoAddFailedToast"), language,
                                 library.errorDetail.value_or(QString()), where));
}

void CameraCaptureFlow::setActiveCountdown(int seconds)
{
    if (m_activeCountdown == seconds)
        return;
    // Stored before the signal, so that handlers reading the property get the new number.
    m_activeCountdown = seconds;
    emit activeCountdownChanged();
}

void CameraCaptureFlow::setShutterFlash(bool on)
{
    if (m_shutterFlash == on)
        return;
    m_shutterFlash = on;
    emit shutterFlashChanged();
}
