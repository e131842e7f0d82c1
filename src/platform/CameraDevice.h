#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVideoFrame>

#include <functional>
#include <memory>
#include <optional>

class QObject;

enum class CameraAuthorization {
    NotDetermined, // never asked
    Restricted,    // not the user's to grant
    Denied,        // the user said no
    Authorized,
};

// Where a camera faces. Webcams say nothing; the capture service counts them as the back camera.
enum class CameraFacing {
    Unspecified,
    Back,
    Front,
};

// The kinds of camera a discovery asks for. Virtual multi-lens cameras (triple, dual wide) have
// constituent lenses; an ultra-wide constituent is what zoom below 1x uses.
enum class CameraLensType {
    TripleCamera,
    DualWideCamera,
    WideAngleCamera,
    TrueDepthCamera,
    UltraWideCamera,
};

// The pixel layouts a video output may deliver.
enum class CameraPixelFormat {
    YCbCr420BiPlanarFullRange, // NV12, full range
    BGRA32,
};

struct CameraFrameRateRange
{
    double minimum = 0;
    double maximum = 0;
    friend bool operator==(const CameraFrameRateRange &, const CameraFrameRateRange &) = default;
};

// One capture format of a camera: its video size, the frame rates it runs at and the largest
// still sizes it can take.
struct CameraFormat
{
    QSize videoDimensions;
    QList<CameraFrameRateRange> frameRateRanges;
    QList<QSize> supportedMaxPhotoDimensions;
    friend bool operator==(const CameraFormat &, const CameraFormat &) = default;
};

// What a camera can do. Anything a camera lacks is false (or an empty range) and the call that
// would use it changes nothing.
struct CameraCapabilities
{
    bool focusPointOfInterest = false;
    bool continuousAutoFocus = false;
    bool exposurePointOfInterest = false;
    bool continuousAutoExposure = false;
    float minExposureTargetBias = 0;
    float maxExposureTargetBias = 0;
    bool hasTorch = false;
    bool torchModeOn = false;
    bool torchModeOff = false;
    double minZoomFactor = 1;
    double maxZoomFactor = 1;
};

// One camera, opened for use. Every call comes from the capture service's session thread.
class CaptureDevice
{
public:
    virtual ~CaptureDevice() = default;

    virtual QString uniqueID() const = 0;
    virtual CameraFacing facing() const = 0;
    virtual CameraLensType lensType() const = 0;
    // The lenses a virtual multi-lens camera is made of; empty for a single lens.
    virtual QList<CameraLensType> constituentLensTypes() const = 0;
    virtual QList<CameraFormat> formats() const = 0;
    // -1 while the camera runs a format of its own choosing that is not in the list.
    virtual int activeFormatIndex() const = 0;
    virtual CameraCapabilities capabilities() const = 0;
    // Where the lens is focused, 0 (closest) to 1 (farthest); nothing when the camera cannot say.
    virtual std::optional<double> lensPosition() const = 0;
    // A phone's sensor sits across the body, so its stills are landscape whenever the device
    // cannot tell which way is up (lying flat); a webcam's stills are landscape by nature.
    virtual bool isSensorPortraitMounted() const = 0;

    // The setters below need the configuration lock; false when it cannot be taken.
    virtual bool lockForConfiguration() = 0;
    virtual void unlockForConfiguration() = 0;
    // Makes `index` the active format and runs it at exactly `framesPerSecond`.
    virtual void setActiveFormat(int index, double framesPerSecond) = 0;
    // Points are in the sensor's own normalised coordinates; they also turn on continuous mode.
    virtual void setFocusPointOfInterest(QPointF sensorPoint) = 0;
    virtual void setExposurePointOfInterest(QPointF sensorPoint) = 0;
    virtual void setExposureTargetBias(float ev) = 0;
    // On at `level` (0...1) or off; false when the camera refused.
    virtual bool setTorch(bool on, float level) = 0;
    virtual void setVideoZoomFactor(double factor) = 0;
};

// Called with the encoded photo (JPEG, the camera's EXIF kept), or nothing when it failed.
using PhotoCallback = std::function<void(std::optional<QByteArray> jpeg)>;
// Called on the video queue with each raw frame. The frame is the camera's own buffer: keep a
// reference (QVideoFrame is shared) rather than copying its pixels.
using VideoFrameCallback = std::function<void(const QVideoFrame &frame)>;

// One capture session: camera input, outputs, running or not. Created, used and destroyed on the
// capture service's session thread only.
class CaptureSession
{
public:
    virtual ~CaptureSession() = default;

    virtual bool hasInputs() const = 0;
    // Changes between begin and commit take effect together.
    virtual void beginConfiguration() = 0;
    virtual void commitConfiguration() = 0;

    virtual bool canAddVideoInput(const std::shared_ptr<CaptureDevice> &device) const = 0;
    virtual void addVideoInput(const std::shared_ptr<CaptureDevice> &device) = 0;
    virtual void removeVideoInput() = 0;

    // The raw frame output. Late frames are dropped, never queued; frames are handed to
    // `onFrame` on the thread of `queue`.
    virtual QList<CameraPixelFormat> availableVideoPixelFormats() const = 0;
    virtual bool canAddVideoOutput() const = 0;
    virtual void addVideoOutput(CameraPixelFormat format, QObject *queue, VideoFrameCallback onFrame) = 0;

    virtual bool canAddPhotoOutput() const = 0;
    virtual void addPhotoOutput() = 0;
    virtual void setMaxPhotoDimensions(QSize dimensions) = 0;
    // Takes one still, without the shutter sound when `silent`; `done` runs later on a thread of
    // the backend's own. The flag travels with the request, as the sound is decided on that thread.
    virtual void capturePhoto(bool silent, PhotoCallback done) = 0;

    // The default microphone as a session input; false when there is none or it cannot be added.
    virtual bool addMicrophoneInput() = 0;

    // The frame connection: false when the rotation or mirroring cannot be applied.
    virtual bool supportsVideoRotation(int degrees) const = 0;
    virtual void setVideoRotation(int degrees) = 0;
    virtual bool supportsVideoMirroring() const = 0;
    virtual void setVideoMirrored(bool mirrored) = 0;

    virtual bool isRunning() const = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
};

// The camera hardware, its permission and the shared audio session, as the capture service sees
// them. The audio and permission calls come from the main thread; discovery and sessions from the
// session thread.
class CameraDevice
{
public:
    virtual ~CameraDevice() = default;

    virtual CameraAuthorization authorizationStatus() const = 0;
    // Asks the user; `answer` may run later, on any thread.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
    virtual CameraAuthorization microphoneAuthorizationStatus() const = 0;
    // Play-and-record with the speaker as default route, mixing with other apps' sound when
    // asked, then activated. False when either step fails.
    virtual bool configureAudioSession(bool mixWithOthers) = 0;
    // The cameras facing `facing` whose lens type is one of `types`, ordered by `types` first.
    virtual QList<std::shared_ptr<CaptureDevice>> discoverDevices(CameraFacing facing,
                                                                  const QList<CameraLensType> &types) = 0;
    virtual std::unique_ptr<CaptureSession> createSession() = 0;

    static CameraDevice &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(CameraDevice *device);
};

// Qt Multimedia. A desktop asks no camera or microphone permission and has no shared audio
// session to set up. Every video input is a single wide-angle lens; one that does not say where
// it faces is offered as a back camera. What a webcam lacks (focus and exposure points, torch
// levels, zoom, lens position, frame rotation) is reported unsupported.
class QtCameraDevice final : public CameraDevice
{
public:
    CameraAuthorization authorizationStatus() const override { return CameraAuthorization::Authorized; }
    void requestAccess(std::function<void(bool granted)> answer) override { answer(true); }
    CameraAuthorization microphoneAuthorizationStatus() const override { return CameraAuthorization::Authorized; }
    bool configureAudioSession(bool) override { return true; }
    QList<std::shared_ptr<CaptureDevice>> discoverDevices(CameraFacing facing,
                                                          const QList<CameraLensType> &types) override;
    std::unique_ptr<CaptureSession> createSession() override;
};

// The test's cameras: permissions, the user's answer, the scripted cameras and what the session
// offers are chosen by the test; every call is recorded. Thread-safe, since sessions run on the
// service's own thread. By default there is one back wide-angle camera with one 1280x720 30 fps
// format.
class FakeCameraDevice final : public CameraDevice
{
public:
    // A scripted camera.
    struct Camera
    {
        QString id = QStringLiteral("fake-back");
        CameraFacing facing = CameraFacing::Back;
        CameraLensType type = CameraLensType::WideAngleCamera;
        QList<CameraLensType> constituents;
        QList<CameraFormat> formats{{QSize(1280, 720), {{1, 30}}, {QSize(1280, 720)}}};
        int activeFormat = 0;
        CameraCapabilities capabilities;
        std::optional<double> lensPosition;
        bool lockable = true;
        bool portraitMountedSensor = true;
    };

    // Everything the service did to the cameras and the session, in order where it matters.
    struct Record
    {
        QList<bool> audioConfigurations; // mixWithOthers of every call
        int accessRequests = 0;
        int discoveries = 0;
        int sessionsCreated = 0;
        int configures = 0; // configuration batches committed with a camera input
        int starts = 0;
        int stops = 0;
        bool running = false;
        QString inputID; // the camera currently in the session
        QList<QString> inputsAdded;
        int activeFormat = -1;
        double framesPerSecond = 0;
        QSize maxPhotoDimensions;
        std::optional<CameraPixelFormat> videoPixelFormat;
        bool photoOutput = false;
        bool microphone = false;
        int rotation = 0;
        bool mirrored = false;
        std::optional<QPointF> focusPoint;
        std::optional<QPointF> exposurePoint;
        std::optional<float> exposureBias;
        std::optional<double> zoomFactor;
        QList<std::pair<bool, float>> torchCalls;
        int deviceChanges = 0; // setter calls under the configuration lock
        int photoRequests = 0;
        QList<bool> silentPhotoRequests; // the silent flag of every still, in order
    };

    CameraAuthorization authorizationStatus() const override;
    void requestAccess(std::function<void(bool granted)> answer) override;
    CameraAuthorization microphoneAuthorizationStatus() const override;
    bool configureAudioSession(bool mixWithOthers) override;
    QList<std::shared_ptr<CaptureDevice>> discoverDevices(CameraFacing facing,
                                                          const QList<CameraLensType> &types) override;
    std::unique_ptr<CaptureSession> createSession() override;

    void setAuthorization(CameraAuthorization status);
    void setMicrophoneAuthorization(CameraAuthorization status);
    // When set, requestAccess keeps the answer until answerPendingRequest(); else it grants at once.
    void setHoldRequests(bool hold);
    void answerPendingRequest(bool granted);
    // No camera at all, or the default one back.
    void setHasCamera(bool hasCamera);
    void setCameras(QList<Camera> cameras);
    void setAvailablePixelFormats(QList<CameraPixelFormat> formats);
    void setVideoRotationSupported(bool supported);
    void setVideoMirroringSupported(bool supported);
    // Cameras the session will not take as input.
    void setRefusedInputs(QList<QString> ids);
    // When set, photos wait for deliverPendingPhotos(); else each is answered at once.
    void setHoldPhotos(bool hold);
    void setPhotoOrientation(int exifOrientation);
    Record record() const;

    // The frame the camera would deliver at `index`: a product on a table sliding across a
    // 1280x720 scene, one step per 1/30 s, in the pixel format the output asked for (NV12 unless
    // BGRA). Built fresh; callers keep it to hand the same buffer around.
    static QVideoFrame sceneFrame(int index, CameraPixelFormat format = CameraPixelFormat::YCbCr420BiPlanarFullRange);
    // Sends `count` scene frames to the video output (on its queue), if one is attached and the
    // session runs; flagged mirrored while the connection mirrors, as the Qt session's are. The
    // frames are made first, then handed over by reference.
    void deliverFrames(int count);
    // Sends this very frame, so tests can check the consumer got the same buffer.
    void deliverFrame(const QVideoFrame &frame);
    // Answers the photos held so far, on the calling thread; false answers them as failed.
    void deliverPendingPhotos(bool succeed = true);
    // A JPEG of the scene with an EXIF orientation tag.
    static QByteArray sceneJPEG(int exifOrientation);

private:
    friend class FakeCaptureDeviceImpl;
    friend class FakeCaptureSession;
    mutable QMutex m_mutex;
    CameraAuthorization m_status = CameraAuthorization::Authorized;
    CameraAuthorization m_microphoneStatus = CameraAuthorization::NotDetermined;
    bool m_holdRequests = false;
    std::function<void(bool)> m_pendingAnswer;
    QList<Camera> m_cameras{Camera{}};
    QList<CameraPixelFormat> m_pixelFormats{CameraPixelFormat::YCbCr420BiPlanarFullRange,
                                            CameraPixelFormat::BGRA32};
    bool m_rotationSupported = true;
    bool m_mirroringSupported = true;
    QList<QString> m_refusedInputs;
    bool m_holdPhotos = false;
    int m_photoOrientation = 6;
    QList<PhotoCallback> m_pendingPhotos;
    QObject *m_frameQueue = nullptr;
    VideoFrameCallback m_onFrame;
    int m_nextFrame = 0;
    Record m_record;
};
