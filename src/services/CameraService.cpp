#include "services/CameraService.h"

#include "platform/CameraDevice.h"
#include "platform/MicrophoneSource.h"
#include "services/GradedVideoRecorder.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

QList<CameraLensType> lensPreference(CameraService::CameraPosition position)
{
    // On the back a virtual multi-lens camera comes first: its ultra-wide lens serves zoom below 1x.
    if (position == CameraService::CameraPosition::front)
        return {CameraLensType::TrueDepthCamera, CameraLensType::WideAngleCamera};
    return {CameraLensType::TripleCamera, CameraLensType::DualWideCamera, CameraLensType::WideAngleCamera};
}

CameraFacing facingOf(CameraService::CameraPosition position)
{
    return position == CameraService::CameraPosition::front ? CameraFacing::Front : CameraFacing::Back;
}

// The first format that runs at 60 fps at full HD or more and can take stills.
std::optional<int> highFrameRateFormat(const QList<CameraFormat> &formats)
{
    for (int i = 0; i < formats.size(); ++i) {
        const CameraFormat &format = formats[i];
        const bool fast = std::any_of(format.frameRateRanges.begin(), format.frameRateRanges.end(),
                                      [](const CameraFrameRateRange &range) { return range.maximum >= 59.5; });
        if (fast && format.videoDimensions.width() >= 1920 && format.videoDimensions.height() >= 1080
            && !format.supportedMaxPhotoDimensions.isEmpty())
            return i;
    }
    return std::nullopt;
}

// The largest by area; the first of equal areas wins.
std::optional<QSize> largestPhotoDimensions(const QList<QSize> &sizes)
{
    std::optional<QSize> best;
    for (const QSize &size : sizes)
        if (!best || qint64(size.width()) * size.height() > qint64(best->width()) * best->height())
            best = size;
    return best;
}

// A viewfinder point in the sensor's coordinates: frames reach the screen turned clockwise by
// `rotation` and then mirrored, so the point goes back through both.
QPointF sensorPoint(QPointF view, int rotation, bool mirrored)
{
    const double u = mirrored ? 1 - view.x() : view.x();
    const double v = view.y();
    switch (((rotation % 360) + 360) % 360) {
    case 90:
        return {v, 1 - u};
    case 180:
        return {1 - u, 1 - v};
    case 270:
        return {1 - v, u};
    default:
        return {u, v};
    }
}

QImage sampleAsset(const QString &name)
{
    for (const char *suffix : {".jpg", ".png"}) {
        const QImage image(QStringLiteral(":/assets/samples/") + name + QLatin1String(suffix));
        if (!image.isNull())
            return image;
    }
    return {};
}

} // namespace

CameraService::CameraService(QObject *parent)
    : QObject(parent), m_device(CameraDevice::current()), m_recorder(std::make_unique<GradedVideoRecorder>())
{
    m_sessionThread.setObjectName(QStringLiteral("com.zentrova.rudiru.camera.session"));
    m_sessionContext = new QObject;
    m_sessionContext->moveToThread(&m_sessionThread);
    m_sessionThread.start(QThread::HighPriority);
    m_videoThread.setObjectName(QStringLiteral("com.zentrova.rudiru.camera.video"));
    m_videoContext = new QObject;
    m_videoContext->moveToThread(&m_videoThread);
    m_videoThread.start(QThread::TimeCriticalPriority);
}

CameraService::~CameraService()
{
    m_focusClearTask.cancel();
    m_recordingTimer.cancel();
    // The session is torn down on its own thread, after whatever was posted before; frames
    // already on their way are dropped with the video thread.
    QMetaObject::invokeMethod(m_sessionContext, [this] {
        m_videoDevice.reset();
        m_session.reset();
    }, Qt::BlockingQueuedConnection);
    m_sessionThread.quit();
    m_sessionThread.wait();
    delete m_sessionContext;
    m_videoThread.quit();
    m_videoThread.wait();
    delete m_videoContext;
}

QVariant CameraService::focusIndicatorPointValue() const
{
    return m_focusIndicatorPoint ? QVariant(*m_focusIndicatorPoint) : QVariant();
}

void CameraService::setPermissionDenied(bool denied)
{
    if (m_permissionDenied == denied)
        return;
    m_permissionDenied = denied;
    emit permissionDeniedChanged();
}

void CameraService::setIsSimulatorFallback(bool fallback)
{
    if (m_isSimulatorFallback == fallback)
        return;
    m_isSimulatorFallback = fallback;
    emit isSimulatorFallbackChanged();
}

void CameraService::setIsMacroActive(bool macro)
{
    if (m_isMacroActive == macro)
        return;
    m_isMacroActive = macro;
    emit isMacroActiveChanged();
}

void CameraService::setIsConfigured()
{
    m_isConfigured = true;
}

// ---- start-up ---------------------------------------------------------------------------------

void CameraService::configureAndStart(bool keepMusicPlaying)
{
    configureAudioSession(keepMusicPlaying);

    switch (m_device.authorizationStatus()) {
    case CameraAuthorization::Authorized:
        setPermissionDenied(false);
        startCaptureSession();
        break;
    case CameraAuthorization::NotDetermined: {
        QPointer<CameraService> self(this);
        // The answer may come on any thread; the service is only looked at on the main one.
        m_device.requestAccess([self](bool granted) {
            QMetaObject::invokeMethod(qApp, [self, granted] {
                if (!self)
                    return;
                self->setPermissionDenied(!granted);
                if (granted)
                    self->startCaptureSession();
                else
                    self->setIsSimulatorFallback(true);
            }, Qt::QueuedConnection);
        });
        break;
    }
    case CameraAuthorization::Denied:
    case CameraAuthorization::Restricted:
        setPermissionDenied(true);
        setIsSimulatorFallback(true);
        break;
    }
}

void CameraService::configureAudioSession(bool keepMusicPlaying)
{
    // Sound still plays through a session that failed to configure, so a failure is ignored.
    m_device.configureAudioSession(keepMusicPlaying);
}

void CameraService::startCaptureSession()
{
    const CameraPosition position = m_cameraPosition;
    postToSession([this, position] { configureSession(position); });
}

void CameraService::configureSession(CameraPosition position)
{
    if (!m_session)
        m_session = m_device.createSession();
    if (m_session->hasInputs()) {
        // Configured before: only a stopped session needs starting.
        if (!m_session->isRunning())
            m_session->startRunning();
        postToMain([this] { setIsConfigured(); });
        return;
    }

    m_session->beginConfiguration();
    const std::shared_ptr<CaptureDevice> device = discoverBestCamera(position);
    if (!device || !m_session->canAddVideoInput(device)) {
        m_session->commitConfiguration();
        postToMain([this] { setIsSimulatorFallback(true); });
        return;
    }
    m_session->addVideoInput(device);
    m_videoDevice = device;

    const CameraPixelFormat pixelFormat =
        m_session->availableVideoPixelFormats().contains(CameraPixelFormat::YCbCr420BiPlanarFullRange)
            ? CameraPixelFormat::YCbCr420BiPlanarFullRange
            : CameraPixelFormat::BGRA32;
    if (m_session->canAddVideoOutput())
        m_session->addVideoOutput(pixelFormat, m_videoContext,
                                  [this](const QVideoFrame &frame) { handleVideoFrame(frame); });
    if (m_session->canAddPhotoOutput())
        m_session->addPhotoOutput();
    // Without permission yet the microphone waits for the first recording.
    if (m_device.microphoneAuthorizationStatus() == CameraAuthorization::Authorized)
        m_session->addMicrophoneInput();

    configureBestFrameRateAndPhotoDimensions(*device);
    configureVideoConnection(position == CameraPosition::front);
    m_session->commitConfiguration();
    m_session->startRunning();
    postToMain([this] {
        setIsConfigured();
        setIsSimulatorFallback(false);
    });
}

std::shared_ptr<CaptureDevice> CameraService::discoverBestCamera(CameraPosition position)
{
    const QList<std::shared_ptr<CaptureDevice>> found =
        m_device.discoverDevices(facingOf(position), lensPreference(position));
    return found.isEmpty() ? nullptr : found.first();
}

void CameraService::configureBestFrameRateAndPhotoDimensions(CaptureDevice &device)
{
    const QList<CameraFormat> formats = device.formats();
    const std::optional<int> fast = highFrameRateFormat(formats);
    if (!device.lockForConfiguration())
        return;
    if (fast)
        device.setActiveFormat(*fast, 60);
    const int active = device.activeFormatIndex();
    if (active >= 0 && active < formats.size())
        if (const std::optional<QSize> photo = largestPhotoDimensions(formats[active].supportedMaxPhotoDimensions))
            m_session->setMaxPhotoDimensions(*photo);
    device.unlockForConfiguration();
}

void CameraService::configureVideoConnection(bool isFront)
{
    // Frames arrive upright on a phone; the rotation and mirroring actually applied are kept, since
    // focus points travel back through them.
    m_videoRotation = 0;
    if (m_session->supportsVideoRotation(90)) {
        m_session->setVideoRotation(90);
        m_videoRotation = 90;
    }
    m_videoMirrored = false;
    if (m_session->supportsVideoMirroring()) {
        m_session->setVideoMirrored(isFront);
        m_videoMirrored = isFront;
    }
}

QImage CameraService::loadSimulatorSamplePhoto()
{
    return loadSimulatorSamplePhoto(sampleAsset);
}

QImage CameraService::loadSimulatorSamplePhoto(const std::function<QImage(const QString &)> &asset)
{
    for (const char *name : {"SampleHandbag", "SampleSerum"}) {
        QImage image = asset(QLatin1String(name));
        if (!image.isNull())
            return image;
    }
    QImage placeholder(900, 900, QImage::Format_RGB32);
    placeholder.setDevicePixelRatio(1);
    placeholder.fill(QColor(244, 241, 236));
    QPainter painter(&placeholder);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(215, 145, 108));
    painter.drawRoundedRect(QRectF(270, 200, 360, 500), 48, 48);
    return placeholder;
}

// ---- live frames ------------------------------------------------------------------------------

void CameraService::updateLiveRenderState(const DloRecipe &recipe, std::optional<double> splitBeforeAfterRatio)
{
    LiveRenderSnapshot snapshot{recipe, splitBeforeAfterRatio};
    {
        QMutexLocker lock(&m_renderLock);
        std::swap(m_liveSnapshot, snapshot); // the old one is freed after the lock
    }
    emit liveRenderStateChanged();
}

LiveRenderSnapshot CameraService::liveRenderSnapshot() const
{
    QMutexLocker lock(&m_renderLock);
    return m_liveSnapshot;
}

void CameraService::setPreviewSuspended(bool suspended)
{
    {
        QMutexLocker lock(&m_renderLock);
        if (std::exchange(m_previewSuspendedFlag, suspended) == suspended)
            return;
    }
    if (m_isSimulatorFallback || !m_isConfigured)
        return;
    postToSession([this, suspended] {
        if (!m_session)
            return;
        if (suspended) {
            bool recording = false;
            {
                QMutexLocker lock(&m_writerLock);
                recording = m_isWriterActive;
            }
            qsizetype pending = 0;
            {
                QMutexLocker lock(&m_captureLock);
                pending = m_pendingCapturesByID.size();
            }
            if (!recording && pending == 0 && m_session->isRunning())
                m_session->stopRunning();
        } else if (!m_session->isRunning()) {
            m_session->startRunning();
        }
    });
}

bool CameraService::previewSuspended() const
{
    QMutexLocker lock(&m_renderLock);
    return m_previewSuspendedFlag;
}

void CameraService::setLivePreviewFrameHandler(const QUuid &id, LiveFrameHandler handler)
{
    std::shared_ptr<const LiveFrameHandler> installed =
        handler ? std::make_shared<const LiveFrameHandler>(std::move(handler)) : nullptr;
    std::shared_ptr<const LiveFrameHandler> dropped; // released outside the lock
    QMutexLocker lock(&m_renderLock);
    for (auto it = m_previewHandlers.begin(); it != m_previewHandlers.end(); ++it) {
        if (it->first == id) {
            dropped = it->second;
            m_previewHandlers.erase(it);
            break;
        }
    }
    if (installed)
        m_previewHandlers.append({id, std::move(installed)});
    lock.unlock();
}

void CameraService::handleVideoFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    std::shared_ptr<const LiveFrameHandler> handler;
    DloRecipe recipe;
    {
        QMutexLocker lock(&m_renderLock);
        if (!m_previewSuspendedFlag && !m_previewHandlers.isEmpty())
            handler = m_previewHandlers.last().second;
        recipe = m_liveSnapshot.recipe;
    }
    if (handler)
        (*handler)(frame);
    m_recorder->handleVideoFrame(frame, recipe);
}

// ---- video recording --------------------------------------------------------------------------

void CameraService::toggleVideoRecording(VideoRecordingFinished onFinished)
{
    if (!m_isSimulatorFallback && m_isConfigured) {
        if (m_isRecording)
            stopFilteredVideoRecording(); // the start's function reports
        else
            startFilteredVideoRecording(std::move(onFinished));
        return;
    }
    if (!m_isRecording) {
        setIsRecording(true);
        startRecordingTimer();
        return;
    }
    m_recordingTimer.cancel();
    setIsRecording(false);
    if (onFinished)
        onFinished(loadSimulatorSamplePhoto(), std::nullopt, {});
}

void CameraService::startFilteredVideoRecording(VideoRecordingFinished onFinished)
{
    MicrophoneSource &microphone = MicrophoneSource::current();
    bool withSound = false;
    switch (microphone.authorizationStatus()) {
    case CameraAuthorization::Authorized:
        withSound = true;
        break;
    case CameraAuthorization::NotDetermined: {
        // This call records nothing; the answer starts the recording, with sound when granted.
        QPointer<CameraService> self(this);
        microphone.requestAccess([self, onFinished](bool) {
            QMetaObject::invokeMethod(qApp, [self, onFinished] {
                if (self && !self->m_isRecording)
                    self->startFilteredVideoRecording(onFinished);
            }, Qt::QueuedConnection);
        });
        return;
    }
    case CameraAuthorization::Denied:
    case CameraAuthorization::Restricted:
        break;
    }

    QPointer<CameraService> self(this);
    GradedVideoRecorder::Report report = [self, onFinished](const QImage &firstFrame, const QString &movie,
                                                            const PhotoSaveOutcome &library) {
        QMetaObject::invokeMethod(qApp, [self, onFinished, firstFrame, movie, library] {
            if (self && onFinished)
                onFinished(firstFrame, movie.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(movie)),
                           library);
        }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(m_videoContext, [this, withSound, report = std::move(report)] {
        if (m_recorder->begin(withSound, report)) {
            QMutexLocker lock(&m_writerLock);
            m_isWriterActive = true;
            return;
        }
        // No movie could be opened: the recording that showed as started ends unreported.
        postToMain([this] {
            m_recordingTimer.cancel();
            setIsRecording(false);
        });
    }, Qt::QueuedConnection);
    setIsRecording(true);
    startRecordingTimer();
}

void CameraService::stopFilteredVideoRecording()
{
    m_recordingTimer.cancel();
    setIsRecording(false);
    QMetaObject::invokeMethod(m_videoContext, [this] {
        m_recorder->end();
        QMutexLocker lock(&m_writerLock);
        m_isWriterActive = false;
    }, Qt::QueuedConnection);
}

void CameraService::startRecordingTimer()
{
    m_recordingDuration = 0;
    emit recordingDurationChanged();
    m_recordingTimer.cancel();
    m_recordingTimerStartUs = Clock::current().monotonicMicroseconds();
    scheduleRecordingTick(1);
}

void CameraService::scheduleRecordingTick(int tick)
{
    // Each tick is due at its own multiple of 0.25 s from the start, so late ticks do not add up.
    const qint64 dueUs = m_recordingTimerStartUs + qint64(tick) * kRecordingTickMs * 1000;
    const qint64 waitMs = std::max<qint64>(0, (dueUs - Clock::current().monotonicMicroseconds() + 999) / 1000);
    m_recordingTimer = Clock::current().schedule(int(waitMs), this, [this, tick] {
        m_recordingDuration += kRecordingTickMs / 1000.0;
        emit recordingDurationChanged();
        scheduleRecordingTick(tick + 1);
    });
}

void CameraService::setIsRecording(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    emit isRecordingChanged();
}

// ---- device controls --------------------------------------------------------------------------

void CameraService::withLockedDevice(const std::function<void(CaptureDevice &)> &change)
{
    if (!m_videoDevice || !m_videoDevice->lockForConfiguration())
        return;
    change(*m_videoDevice);
    m_videoDevice->unlockForConfiguration();
}

void CameraService::focusAndExpose(QPointF point)
{
    const QPointF view(std::clamp(point.x(), 0.05, 0.95), std::clamp(point.y(), 0.05, 0.95));
    m_focusIndicatorPoint = view;
    emit focusIndicatorPointChanged();
    m_focusClearTask.cancel();
    m_focusClearTask = Clock::current().schedule(kFocusIndicatorMs, this, [this] {
        m_focusIndicatorPoint.reset();
        emit focusIndicatorPointChanged();
    });
    if (m_isSimulatorFallback)
        return;
    postToSession([this, view] {
        const QPointF sensor = sensorPoint(view, m_videoRotation, m_videoMirrored);
        withLockedDevice([sensor](CaptureDevice &device) {
            const CameraCapabilities caps = device.capabilities();
            if (caps.focusPointOfInterest && caps.continuousAutoFocus)
                device.setFocusPointOfInterest(sensor);
            if (caps.exposurePointOfInterest && caps.continuousAutoExposure)
                device.setExposurePointOfInterest(sensor);
        });
    });
}

void CameraService::setExposureBias(float ev)
{
    const float value = std::clamp(ev, -2.0f, 2.0f);
    if (value != m_exposureBias) {
        m_exposureBias = value;
        emit exposureBiasChanged();
    }
    if (m_isSimulatorFallback)
        return;
    postToSession([this, value] {
        withLockedDevice([value](CaptureDevice &device) {
            const CameraCapabilities caps = device.capabilities();
            device.setExposureTargetBias(std::max(std::min(value, caps.maxExposureTargetBias),
                                                  caps.minExposureTargetBias));
        });
    });
}

void CameraService::setTorch(bool on)
{
    if (m_isSimulatorFallback)
        return;
    postToSession([this, on] {
        if (!m_videoDevice || !m_videoDevice->capabilities().hasTorch)
            return;
        withLockedDevice([on](CaptureDevice &device) {
            const CameraCapabilities caps = device.capabilities();
            if (on && caps.torchModeOn)
                device.setTorch(true, kTorchLevel);
            else if (caps.torchModeOff)
                device.setTorch(false, 0);
        });
    });
}

void CameraService::setZoom(double zoom)
{
    const double z = std::clamp(zoom, 0.5, 3.0);
    if (m_isSimulatorFallback) {
        setIsMacroActive(z >= 1.9);
        return;
    }
    postToSession([this, z] {
        if (!m_videoDevice)
            return;
        bool macro = false;
        bool changed = false;
        withLockedDevice([&](CaptureDevice &device) {
            const bool ultraWide = device.constituentLensTypes().contains(CameraLensType::UltraWideCamera);
            // With an ultra-wide lens the user's 0.5 is the device's 1; without one the device
            // never goes below its own 1.
            const double wanted = ultraWide ? 2 * z : std::max(z, 1.0);
            const CameraCapabilities caps = device.capabilities();
            device.setVideoZoomFactor(
                std::max(caps.minZoomFactor, std::min(wanted, std::min(caps.maxZoomFactor, 8.0))));
            const std::optional<double> lens = device.lensPosition();
            macro = ultraWide && z >= 1.8 && lens && *lens < 0.35;
            changed = true;
        });
        if (changed)
            postToMain([this, macro] { setIsMacroActive(macro); });
    });
}

void CameraService::toggleCameraPosition()
{
    if (m_isRecording)
        return;
    m_cameraPosition = m_cameraPosition == CameraPosition::back ? CameraPosition::front : CameraPosition::back;
    emit cameraPositionChanged();
    if (m_exposureBias != 0) {
        m_exposureBias = 0;
        emit exposureBiasChanged();
    }
    if (m_isSimulatorFallback)
        return;
    const CameraPosition position = m_cameraPosition;
    postToSession([this, position] {
        // Before the first configuration there is nothing to switch; the configuration reads the
        // new position itself.
        if (!m_session || !m_session->hasInputs())
            return;
        const std::shared_ptr<CaptureDevice> device = discoverBestCamera(position);
        if (!device)
            return;
        m_session->beginConfiguration();
        const std::shared_ptr<CaptureDevice> old = m_videoDevice;
        m_session->removeVideoInput();
        if (m_session->canAddVideoInput(device)) {
            m_session->addVideoInput(device);
            m_videoDevice = device;
            configureBestFrameRateAndPhotoDimensions(*device);
            configureVideoConnection(position == CameraPosition::front);
        } else if (old && m_session->canAddVideoInput(old)) {
            m_session->addVideoInput(old);
        }
        m_session->commitConfiguration();
        postToMain([this] { setIsMacroActive(false); });
    });
}

// ---- queues -----------------------------------------------------------------------------------

void CameraService::waitForSessionQueue()
{
    QMetaObject::invokeMethod(m_sessionContext, [] {}, Qt::BlockingQueuedConnection);
}

void CameraService::waitForVideoQueue()
{
    QMetaObject::invokeMethod(m_videoContext, [this] { m_recorder->waitForGrading(); }, Qt::BlockingQueuedConnection);
}

void CameraService::postToSession(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_sessionContext, std::move(task), Qt::QueuedConnection);
}

void CameraService::postToMain(std::function<void()> task)
{
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}
