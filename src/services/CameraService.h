#pragma once

#include "models/AssignedProductCode.h"
#include "models/DloEnums.h"
#include "models/ProductCodeConfig.h"
#include "models/ShopWatermarkConfig.h"
#include "models/TextArtLayer.h"
#include "platform/Clock.h"
#include "platform/imagekit/Image.h"
#include "services/CapturedPhotoResult.h"
#include "services/LiveRenderSnapshot.h"
#include "services/PhotoExporter.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QVideoFrame>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class CameraDevice;
class CaptureDevice;
class GradedVideoRecorder;
class CaptureSession;
enum class CameraFacing;

// The one capture service, made by the application and handed to the screens. Its published
// members change on the main thread only.
//
// Threads:
// 1. The main thread calls every public member and receives every published change.
// 2. The session thread owns the capture session and the camera: it is created, configured,
//    started, stopped and switched there, and every device setting is made there, in the order
//    the requests were posted.
// 3. The video thread receives every raw frame and hands it, by reference, to the one registered
//    frame handler.
// 4. Outcomes found on the session thread (no usable camera, macro focus) hop back to the main
//    thread and are dropped when the service is gone.
// Locks: the render lock (live snapshot, frame handler, suspension flag), the writer lock
// (recording state) and the capture lock (pending stills); none is held while taking another or
// while calling out.
class CameraService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one capture service")
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isSimulatorFallback READ isSimulatorFallback NOTIFY isSimulatorFallbackChanged)
    Q_PROPERTY(bool isMacroActive READ isMacroActive NOTIFY isMacroActiveChanged)
    Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY permissionDeniedChanged)
    Q_PROPERTY(QImage lastCapturedImage READ lastCapturedImage NOTIFY lastCapturedImageChanged)
    Q_PROPERTY(double recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)
    Q_PROPERTY(CameraPosition cameraPosition READ cameraPosition NOTIFY cameraPositionChanged)
    Q_PROPERTY(float exposureBias READ exposureBias NOTIFY exposureBiasChanged)
    // A QPointF, or null while no focus indicator shows.
    Q_PROPERTY(QVariant focusIndicatorPoint READ focusIndicatorPointValue NOTIFY focusIndicatorPointChanged)

public:
    enum class CameraPosition { back, front };
    Q_ENUM(CameraPosition)

    // The one consumer of raw frames. Runs on the video thread; must only keep the frame and
    // schedule its work.
    using LiveFrameHandler = std::function<void(const QVideoFrame &frame)>;
    // The end of a recording, on the main thread: the first graded frame (null when none was made),
    // the movie (none when nothing was written or writing failed; the temporary file when the
    // library did not take it) and what the library did with it.
    using VideoRecordingFinished = std::function<void(const QImage &firstFrame, const std::optional<QUrl> &movie,
                                                      const PhotoSaveOutcome &library)>;

    // Receives the library identifier of a saved still, on a worker thread.
    using PhotoAssetSavedHandler = std::function<void(const QString &localIdentifier)>;
    // Receives why a finished still did not reach the library, on a worker thread.
    using PhotoSaveFailedHandler = std::function<void(const PhotoSaveOutcome &outcome)>;
    // Receives a still's result on the main thread; nothing when the still failed.
    using CaptureCompletion = std::function<void(std::optional<CapturedPhotoResult> result)>;

    // One requested still, from the request until its photo arrives.
    struct PendingCapture
    {
        DloRecipe recipe;
        DloAspectRatio aspect = DloAspectRatio::oneToOne;
        bool saveOriginal = false;
        std::optional<ShopWatermarkConfig> watermark;
        std::optional<AssignedProductCode> productCode;
        ProductCodeConfig productCodeConfig;
        QList<TextArtLayer> textLayers;
        DloLanguage language = DloLanguage::en;
        bool antiFlipLock = false;
        imagekit::Orientation lockedPortraitOrientation = imagekit::Orientation::Up;
        PhotoAssetSavedHandler onPhotoAssetSaved;
        CaptureCompletion completion;
        PhotoSaveFailedHandler onPhotoSaveFailed;
    };
    static constexpr int kFocusIndicatorMs = 2600;
    // Long side of the clean ungraded copy, of the editor base made from the graded photo and of
    // the thumbnail.
    static constexpr int kCleanCopyMaxSide = 3200;
    static constexpr int kEditorBaseMaxSide = 2400;
    static constexpr int kThumbnailMaxSide = 320;
    static constexpr int kThumbnailJPEGQuality = 78;
    static constexpr float kTorchLevel = 0.72f;
    static constexpr int kRecordingTickMs = 250;

    explicit CameraService(QObject *parent = nullptr);
    ~CameraService() override;

    bool isRecording() const { return m_isRecording; }
    // True while the service works from a sample photo instead of a camera.
    bool isSimulatorFallback() const { return m_isSimulatorFallback; }
    // The zoomed lens is focused close.
    bool isMacroActive() const { return m_isMacroActive; }
    // Camera access was refused or is restricted.
    bool permissionDenied() const { return m_permissionDenied; }
    const QImage &lastCapturedImage() const { return m_lastCapturedImage; }
    double recordingDuration() const { return m_recordingDuration; }
    CameraPosition cameraPosition() const { return m_cameraPosition; }
    float exposureBias() const { return m_exposureBias; }
    // Normalised to the viewfinder, x from the left and y from the top.
    std::optional<QPointF> focusIndicatorPoint() const { return m_focusIndicatorPoint; }
    QVariant focusIndicatorPointValue() const;

    // Sets up the audio session (mixing with other sound when `keepMusicPlaying`), settles the
    // camera permission and configures the capture session, or only restarts it when it was
    // configured before. May be called again at any time.
    Q_INVOKABLE void configureAndStart(bool keepMusicPlaying);

    // The look the next drawn and the next recorded frame use; no split turns the split off. UI
    // thread; liveRenderStateChanged follows, so a stalled feed is drawn again with it.
    void updateLiveRenderState(const DloRecipe &recipe, std::optional<double> splitBeforeAfterRatio);
    LiveRenderSnapshot liveRenderSnapshot() const;
    // While suspended no frame reaches the handler, and an idle session stops (one that records
    // or waits for a still keeps running). Returns at once; a repeated request does nothing.
    Q_INVOKABLE void setPreviewSuspended(bool suspended);
    bool previewSuspended() const;
    // Installs `handler` for `id` in front of the others (replacing what `id` installed before);
    // only the newest gets frames. A null handler removes `id`'s, and the one installed before it
    // takes the frames again, so a late detach never removes a newer consumer and a passing
    // consumer (the QR scanner) gives the frames back to the preview.
    void setLivePreviewFrameHandler(const QUuid &id, LiveFrameHandler handler);

    // Takes one still (or, without a usable camera, works from the sample photo) and turns it into
    // the finished product photo off the main thread: cropped, graded, stamped, indexed when it
    // carries a code or text, and saved to the photo library. `completion` runs once on the main
    // thread, right after `lastCapturedImage` took the new thumbnail; it gets nothing when the
    // still failed. `onPhotoAssetSaved` runs at most once, on a worker, when the finished photo
    // reached the library (never from the sample photo); `onPhotoSaveFailed` runs instead, on a
    // worker, when the library refused it. The result's `savingToLibrary` says whether one of
    // the two is still to come.
    void capturePhoto(const DloRecipe &recipe, DloAspectRatio aspect, bool silent, DloCaptureResolution resolution,
                      bool saveOriginal, const std::optional<ShopWatermarkConfig> &watermark,
                      const std::optional<AssignedProductCode> &productCode, const ProductCodeConfig &productCodeConfig,
                      const QList<TextArtLayer> &textLayers, DloLanguage language, bool antiFlipLock,
                      imagekit::Orientation lockedPortraitOrientation, PhotoAssetSavedHandler onPhotoAssetSaved,
                      CaptureCompletion completion, PhotoSaveFailedHandler onPhotoSaveFailed = {});
    // The still size asked of a camera offering `offered` for a budget of `megapixels`: the
    // largest within megapixels + 2.5 million pixels, else the largest offered.
    static std::optional<QSize> photoDimensionsWithinBudget(const QList<QSize> &offered, int megapixels);
    // The catalogue's JPEG of a thumbnail: opaque, at kThumbnailJPEGQuality; nothing when it
    // cannot be encoded.
    static std::optional<QByteArray> thumbnailJPEG(const QImage &thumbnail);

    // Focus and exposure at a viewfinder point (clamped to 0.05...0.95); the indicator shows there
    // for 2.6 s after the last tap.
    Q_INVOKABLE void focusAndExpose(QPointF point);
    // Exposure compensation in EV, clamped to -2...2 and to what the camera allows.
    Q_INVOKABLE void setExposureBias(float ev);
    Q_INVOKABLE void setTorch(bool on);
    // User zoom, clamped to 0.5...3; 0.5 is the ultra-wide lens where there is one.
    Q_INVOKABLE void setZoom(double zoom);
    // Back to front or front to back; nothing while recording.
    Q_INVOKABLE void toggleCameraPosition();

    // Starts a graded recording, or stops the running one (then the start's `onFinished` reports).
    // Without a camera the recording is simulated and stopping reports the sample photo.
    void toggleVideoRecording(VideoRecordingFinished onFinished = {});

    // The video output's callback, on the video thread: hands the frame to the handler unless
    // suspended. No pixel is touched.
    void handleVideoFrame(const QVideoFrame &frame);

    // The application's sample product photo, or a drawn placeholder when it has none. Never null.
    static QImage loadSimulatorSamplePhoto();
    // The same with the image assets looked up by `asset` (null for a missing one).
    static QImage loadSimulatorSamplePhoto(const std::function<QImage(const QString &name)> &asset);

    // Block until everything posted to the session (or video) thread so far has run (and the
    // recorder has graded the frames handed to it).
    void waitForSessionQueue();
    void waitForVideoQueue();

signals:
    void isRecordingChanged();
    void isSimulatorFallbackChanged();
    void isMacroActiveChanged();
    void permissionDeniedChanged();
    void lastCapturedImageChanged();
    void recordingDurationChanged();
    void cameraPositionChanged();
    void exposureBiasChanged();
    void focusIndicatorPointChanged();
    void liveRenderStateChanged();

private:
    friend struct CameraServiceProbe;

    void setPermissionDenied(bool denied);
    void setIsSimulatorFallback(bool fallback);
    void setIsMacroActive(bool macro);
    void setIsConfigured();

    void configureAudioSession(bool keepMusicPlaying);
    void startCaptureSession();
    // Session thread.
    void configureSession(CameraPosition position);
    std::shared_ptr<CaptureDevice> discoverBestCamera(CameraPosition position);
    void configureBestFrameRateAndPhotoDimensions(CaptureDevice &device);
    void configureVideoConnection(bool isFront);
    // Runs `change` with the camera's configuration lock held; skipped when it cannot be taken.
    void withLockedDevice(const std::function<void(CaptureDevice &)> &change);

    void startFilteredVideoRecording(VideoRecordingFinished onFinished);
    void stopFilteredVideoRecording();
    void startRecordingTimer();
    void scheduleRecordingTick(int tick);
    void setIsRecording(bool recording);
    // What one processing run decided, for the tests.
    struct StillProcessingTrace
    {
        QSize decoded;
        QSize cropped;
        QSize cleanCopy;
        bool protectionMask = false;
        double p95Luminance = 0;
        QSize finished;
    };
    // Session thread.
    void requestStill(int megapixels, bool silent, std::shared_ptr<PendingCapture> pending);
    // Main thread.
    void photoDelivered(qint64 id, std::optional<QByteArray> jpeg, bool portraitMountedSensor);
    void deliverStill(const std::shared_ptr<PendingCapture> &pending, std::optional<CapturedPhotoResult> result);
    void setLastCapturedImage(const QImage &image);
    // Worker threads.
    static std::optional<CapturedPhotoResult> processCapturedPhotoDataOffMain(
        const QByteArray &rawData, const PendingCapture &request, bool saveFinalToPhotos,
        bool portraitMountedSensor, StillProcessingTrace *trace = nullptr);
    static CapturedPhotoResult processSamplePhotoOffMain(const QImage &sample, const PendingCapture &request);

    void postToSession(std::function<void()> task);
    void postToMain(std::function<void()> task);

    CameraDevice &m_device;

    // Published; main thread.
    bool m_isRecording = false;
    bool m_isSimulatorFallback = false;
    bool m_isMacroActive = false;
    bool m_permissionDenied = false;
    QImage m_lastCapturedImage;
    double m_recordingDuration = 0;
    CameraPosition m_cameraPosition = CameraPosition::back;
    float m_exposureBias = 0;
    std::optional<QPointF> m_focusIndicatorPoint;

    // Main thread.
    bool m_isConfigured = false;
    ScheduledTask m_focusClearTask;
    ScheduledTask m_recordingTimer;
    qint64 m_recordingTimerStartUs = 0;

    QThread m_sessionThread;
    QObject *m_sessionContext = nullptr; // lives on the session thread
    QThread m_videoThread;
    QObject *m_videoContext = nullptr; // lives on the video thread

    // Session thread only.
    std::unique_ptr<CaptureSession> m_session;
    std::shared_ptr<CaptureDevice> m_videoDevice;
    int m_videoRotation = 0;
    bool m_videoMirrored = false;

    mutable QMutex m_renderLock;
    LiveRenderSnapshot m_liveSnapshot;                          // guarded by m_renderLock
    // Installed consumers, the newest last; only the newest gets frames. Guarded by m_renderLock.
    QList<std::pair<QUuid, std::shared_ptr<const LiveFrameHandler>>> m_previewHandlers;
    bool m_previewSuspendedFlag = false;                        // guarded by m_renderLock

    mutable QMutex m_writerLock;
    bool m_isWriterActive = false; // guarded by m_writerLock
    std::unique_ptr<GradedVideoRecorder> m_recorder; // video thread, after construction

    qint64 m_nextCaptureID = 1; // session thread only

    mutable QMutex m_captureLock;
    QHash<qint64, std::shared_ptr<PendingCapture>> m_pendingCapturesByID; // guarded by m_captureLock
};
