/*
 * Implements the camera layer twice: over Qt Multimedia, and as a scripted fake whose devices and
 * session read their answers from one FakeCameraDevice and record what is done to them there.
 * Callers take the platform from CameraDevice::current(), discover devices by facing and lens
 * type, create a session, add the input before asking for pixel formats, add outputs, then start.
 * Qt frames pass from the sink through a one-frame slot to the consumer's queue, and photos find
 * their callback by capture id. The fake draws a scene and queues its frames on request. Its
 * shared state is guarded by the owner's mutex, which is released before photo and access
 * callbacks run.
 */
#include "platform/CameraDevice.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QHash>
#include <QImage>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QVideoSink>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Null means that the Qt device is used. The pointer is not owned, so an installed device has to
// stay alive until another one, or null, replaces it.
std::atomic<CameraDevice *> g_current{nullptr};

// Both sides are even, which the NV12 branch of sceneFrame relies on: one chroma pair stands for a
// block of two by two pixels.
constexpr QSize kSceneSize(1280, 720);

// Yields an empty array when the encoder fails, so bytes already written to the buffer are not
// handed out.
QByteArray encodeJPEG(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}

// ---- Qt Multimedia ---------------------------------------------------------------------------

std::optional<CameraPixelFormat> pixelFormatOf(QVideoFrameFormat::PixelFormat format)
{
    // BGRX has the byte order of BGRA with an unused fourth byte, so both map to one value. A
    // layout without a counterpart gives nullopt, and the session leaves it out of its list.
    switch (format) {
    case QVideoFrameFormat::Format_NV12:
        return CameraPixelFormat::YCbCr420BiPlanarFullRange;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRX8888:
        return CameraPixelFormat::BGRA32;
    default:
        return std::nullopt;
    }
}

// Describes a camera from its QCameraDevice alone until camera() creates the QCamera, which
// happens when a session adds the device. Before that, capabilities() returns defaults and
// lockForConfiguration() refuses. Most setters use m_camera without a check, so they may only be
// called after the lock was granted.
class QtCaptureDevice final : public CaptureDevice
{
public:
    explicit QtCaptureDevice(QCameraDevice device) : m_device(std::move(device)) {}

    QString uniqueID() const override { return QString::fromUtf8(m_device.id()); }
    CameraFacing facing() const override
    {
        switch (m_device.position()) {
        case QCameraDevice::FrontFace:
            return CameraFacing::Front;
        case QCameraDevice::BackFace:
            return CameraFacing::Back;
        case QCameraDevice::UnspecifiedPosition:
            break;
        }
        // Left open here; discoverDevices counts such a camera as a back camera.
        return CameraFacing::Unspecified;
    }
    CameraLensType lensType() const override { return CameraLensType::WideAngleCamera; }
    QList<CameraLensType> constituentLensTypes() const override { return {}; }

    QList<CameraFormat> formats() const override
    {
        QList<QSize> photoSizes = m_device.photoResolutions();
        // One entry per Qt video format, in Qt's order, because setActiveFormat uses the position
        // as an index into the same list. A 1280x720 format at 5 to 30 fps on a device that lists
        // no still sizes becomes one entry with the range 5 to 30 and 1280x720 as its still size.
        QList<CameraFormat> result;
        for (const QCameraFormat &format : m_device.videoFormats()) {
            // A webcam's stills are video frames: its largest still is the format's own size
            // unless the device lists still sizes.
            result.append({format.resolution(),
                           {{double(format.minFrameRate()), double(format.maxFrameRate())}},
                           photoSizes.isEmpty() ? QList<QSize>{format.resolution()} : photoSizes});
        }
        return result;
    }
    // The result is -1 without a camera object and also when the current format is not in the
    // list, since indexOf gives the same value for a miss.
    int activeFormatIndex() const override
    {
        // Until a format is set the backend streams one of its own choosing.
        return m_camera ? int(m_device.videoFormats().indexOf(m_camera->cameraFormat())) : -1;
    }
    CameraCapabilities capabilities() const override
    {
        CameraCapabilities caps;
        if (!m_camera)
            return caps;
        const QCamera::Features features = m_camera->supportedFeatures();
        caps.focusPointOfInterest = features.testFlag(QCamera::Feature::CustomFocusPoint);
        caps.continuousAutoFocus = m_camera->isFocusModeSupported(QCamera::FocusModeAuto);
        caps.continuousAutoExposure = m_camera->isExposureModeSupported(QCamera::ExposureAuto);
        if (features.testFlag(QCamera::Feature::ExposureCompensation)) {
            // Qt gives no range; the service clamps to ±2 EV in any case.
            caps.minExposureTargetBias = -2;
            caps.maxExposureTargetBias = 2;
        }
        caps.torchModeOn = m_camera->isTorchModeSupported(QCamera::TorchOn);
        caps.torchModeOff = m_camera->isTorchModeSupported(QCamera::TorchOff);
        caps.hasTorch = caps.torchModeOn;
        caps.minZoomFactor = m_camera->minimumZoomFactor();
        // Keeps the range from being inverted: a reported minimum of 1 with a maximum of 0 becomes
        // 1 to 1, which a caller can clamp to.
        caps.maxZoomFactor = std::max<double>(m_camera->maximumZoomFactor(), caps.minZoomFactor);
        return caps;
    }
    std::optional<double> lensPosition() const override { return std::nullopt; }
    bool isSensorPortraitMounted() const override { return false; }

    // There is no lock to take in Qt. The answer only tells whether the camera object exists,
    // which is what the setters need.
    bool lockForConfiguration() override { return m_camera != nullptr; }
    void unlockForConfiguration() override {}
    void setActiveFormat(int index, double) override
    {
        // Qt runs a format at its own rate; the format is the choice.
        const QList<QCameraFormat> formats = m_device.videoFormats();
        // An index outside the list, such as the -1 activeFormatIndex() can return, leaves the
        // format as it is.
        if (m_camera && index >= 0 && index < formats.size())
            m_camera->setCameraFormat(formats[index]);
    }
    void setFocusPointOfInterest(QPointF sensorPoint) override
    {
        m_camera->setFocusMode(QCamera::FocusModeAuto);
        m_camera->setCustomFocusPoint(sensorPoint);
    }
    // The point is not used; the call only selects automatic exposure for the whole picture.
    void setExposurePointOfInterest(QPointF) override { m_camera->setExposureMode(QCamera::ExposureAuto); }
    void setExposureTargetBias(float ev) override { m_camera->setExposureCompensation(ev); }
    bool setTorch(bool on, float) override
    {
        // Torch brightness is not adjustable through Qt: on is full.
        m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
        // setTorchMode returns nothing, so the mode is read back. Asking for light on a camera
        // without a torch still reads TorchOff and gives false.
        return m_camera->torchMode() == (on ? QCamera::TorchOn : QCamera::TorchOff);
    }
    void setVideoZoomFactor(double factor) override { m_camera->setZoomFactor(float(factor)); }

    // The camera object, made on first use on the session thread.
    QCamera *camera()
    {
        if (!m_camera)
            m_camera = std::make_unique<QCamera>(m_device);
        // The device keeps ownership. The session holds the device by shared_ptr for as long as it
        // uses this pointer.
        return m_camera.get();
    }

private:
    QCameraDevice m_device;
    std::unique_ptr<QCamera> m_camera;
};

// Runs one camera through a QMediaCaptureSession. Changes take effect at once, so the begin and
// commit calls have nothing to do. The canAdd methods must be asked first, because the add methods
// for video and photo do not check again.
class QtCaptureSession final : public CaptureSession
{
public:
    QtCaptureSession()
    {
        QObject::connect(&m_imageCapture, &QImageCapture::imageCaptured, &m_imageCapture,
                         [this](int id, const QImage &image) {
                             // take() removes the callback as it returns it, so a photo is
                             // answered at most once. For an id that is not in the table it
                             // returns an empty function, which the test skips.
                             if (PhotoCallback done = m_photos.take(id))
                                 done(encodeJPEG(image, 95));
                         });
        QObject::connect(&m_imageCapture, &QImageCapture::errorOccurred, &m_imageCapture,
                         [this](int id, QImageCapture::Error, const QString &) {
                             if (PhotoCallback done = m_photos.take(id))
                                 done(std::nullopt);
                         });
    }
    ~QtCaptureSession() override
    {
        // Comes first because the frame handler holds a plain pointer to this session and may run
        // on a streaming thread; no new frame should enter offerFrame while the parts are taken
        // down.
        QObject::disconnect(&m_sink, nullptr, nullptr, nullptr);
        if (m_input)
            m_input->camera()->stop();
        // The capture session only refers to these objects and does not own them, so they are
        // detached before the members are destroyed.
        m_session.setCamera(nullptr);
        m_session.setVideoSink(nullptr);
        m_session.setImageCapture(nullptr);
        m_session.setAudioInput(nullptr);
    }

    bool hasInputs() const override { return m_input != nullptr; }
    void beginConfiguration() override {}
    void commitConfiguration() override {}

    bool canAddVideoInput(const std::shared_ptr<CaptureDevice> &device) const override
    {
        // Refuses a second input, a null pointer and a device of another implementation. The
        // unchecked cast in addVideoInput depends on this test.
        return !m_input && dynamic_cast<QtCaptureDevice *>(device.get());
    }
    void addVideoInput(const std::shared_ptr<CaptureDevice> &device) override
    {
        m_input = std::static_pointer_cast<QtCaptureDevice>(device);
        m_session.setCamera(m_input->camera());
        // Carries the running state across a camera switch: if the previous input was removed
        // while active, the new one starts at once. The exchange clears the flag, so it applies to
        // one input only.
        if (std::exchange(m_restartWithNextInput, false))
            m_input->camera()->start();
    }
    void removeVideoInput() override
    {
        // Leaving early keeps the flag of an earlier removal; a second call in a row would
        // otherwise have no camera to ask and nothing to remember.
        if (!m_input)
            return;
        // Read before stop(), after which the camera would no longer report itself as active.
        const bool wasRunning = m_input->camera()->isActive();
        m_input->camera()->stop();
        m_session.setCamera(nullptr);
        m_input.reset();
        m_restartWithNextInput = wasRunning;
    }

    QList<CameraPixelFormat> availableVideoPixelFormats() const override
    {
        // Frames arrive in the camera's own layout (converting would copy every frame), so
        // the output offers the layouts the camera's formats have.
        QList<CameraPixelFormat> result;
        // The layouts come from the attached camera, so the list stays empty until an input has
        // been added.
        if (!m_input)
            return result;
        // Several formats usually share a layout and differ in size or rate. Each mapped layout is
        // listed once, in the order it is first met.
        for (const QCameraFormat &format : m_input->camera()->cameraDevice().videoFormats()) {
            const std::optional<CameraPixelFormat> mapped = pixelFormatOf(format.pixelFormat());
            if (mapped && !result.contains(*mapped))
                result.append(*mapped);
        }
        return result;
    }
    bool canAddVideoOutput() const override { return !m_hasVideoOutput; }
    void addVideoOutput(CameraPixelFormat, QObject *queue, VideoFrameCallback onFrame) override
    {
        // The queue and the callback are stored before the signal is connected, because offerFrame
        // and its hop use them from the first frame on. The format argument is unused, since
        // frames keep the camera's layout.
        m_frameQueue = queue;
        m_slot->onFrame = std::move(onFrame);
        m_hasVideoOutput = true;
        m_session.setVideoSink(&m_sink);
        // The sink may report from a streaming thread. Only the newest frame waits; one hop to
        // the video queue is in flight at a time, so a slow consumer drops frames instead of
        // queueing them.
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink,
                         [this](const QVideoFrame &frame) { offerFrame(frame); }, Qt::DirectConnection);
    }

    bool canAddPhotoOutput() const override { return !m_hasPhotoOutput; }
    void addPhotoOutput() override
    {
        m_session.setImageCapture(&m_imageCapture);
        m_hasPhotoOutput = true;
    }
    void setMaxPhotoDimensions(QSize dimensions) override { m_imageCapture.setResolution(dimensions); }
    // A desktop camera makes no shutter sound, so there is nothing to silence.
    void capturePhoto(bool, PhotoCallback done) override
    {
        const int id = m_imageCapture.capture();
        // A refused capture has no id to wait for, so the callback runs right here. Callers must
        // expect an answer before capturePhoto returns.
        if (id < 0) {
            done(std::nullopt);
            return;
        }
        m_photos.insert(id, std::move(done));
    }

    bool addMicrophoneInput() override
    {
        const QAudioDevice input = QMediaDevices::defaultAudioInput();
        // Fails without a default microphone, and also on a second call, which leaves the first
        // input attached.
        if (input.isNull() || m_audio)
            return false;
        m_audio = std::make_unique<QAudioInput>(input);
        // The session gets a plain pointer; m_audio keeps the object alive.
        m_session.setAudioInput(m_audio.get());
        return true;
    }

    // Qt hands frames over unrotated; a webcam needs no turn.
    bool supportsVideoRotation(int degrees) const override { return degrees == 0; }
    void setVideoRotation(int) override {}
    // Mirroring is a flag on the frame, no pixel work.
    bool supportsVideoMirroring() const override { return true; }
    void setVideoMirrored(bool mirrored) override { m_mirrored = mirrored; }

    bool isRunning() const override { return m_input && m_input->camera()->isActive(); }
    void startRunning() override
    {
        if (m_input)
            m_input->camera()->start();
    }
    void stopRunning() override
    {
        if (m_input)
            m_input->camera()->stop();
    }

private:
    // Shared with the hops in flight, which may run after the session is gone.
    struct FrameSlot
    {
        // Guards latest and hopPending, which the sink's thread and the video queue both change.
        QMutex mutex;
        QVideoFrame latest;
        bool hopPending = false;
        // Set before the sink is connected and only read afterwards, so it is called without
        // holding the mutex.
        VideoFrameCallback onFrame;
    };

    void offerFrame(const QVideoFrame &frame)
    {
        // A local handle is needed because the parameter is const. Copying a QVideoFrame shares
        // its buffer, so no pixels are copied.
        QVideoFrame shown = frame;
        shown.setMirrored(m_mirrored.load());
        {
            QMutexLocker lock(&m_slot->mutex);
            m_slot->latest = std::move(shown);
            // A hop already on its way will pick up the frame just stored. If frames 1, 2 and 3
            // arrive while the queue is busy, frame 1 posts the hop, 2 and 3 replace it in the
            // slot, and the consumer sees only 3.
            if (m_slot->hopPending)
                return;
            m_slot->hopPending = true;
        }
        QMetaObject::invokeMethod(m_frameQueue, [slot = m_slot] {
            QVideoFrame next;
            {
                QMutexLocker lock(&slot->mutex);
                next = std::exchange(slot->latest, QVideoFrame());
                // Cleared under the same lock that empties the slot. A frame arriving while
                // onFrame runs therefore posts a hop of its own instead of being left in the slot.
                slot->hopPending = false;
            }
            // Runs after the lock is released, so a slow consumer does not hold up the thread that
            // delivers frames. An empty frame is dropped.
            if (next.isValid())
                slot->onFrame(next);
        }, Qt::QueuedConnection);
    }

    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    QImageCapture m_imageCapture;
    std::unique_ptr<QAudioInput> m_audio;
    std::shared_ptr<QtCaptureDevice> m_input;
    bool m_restartWithNextInput = false;
    bool m_hasPhotoOutput = false;
    // Callbacks waiting for their picture or error, keyed by the id capture() returned.
    QHash<int, PhotoCallback> m_photos;
    QPointer<QObject> m_frameQueue;
    std::shared_ptr<FrameSlot> m_slot = std::make_shared<FrameSlot>();
    bool m_hasVideoOutput = false;
    // Atomic because it is set by the session's caller and read in offerFrame, possibly on a
    // streaming thread. A change shows from the next frame on.
    std::atomic_bool m_mirrored{false};
};

// ---- scene of the fake camera -------------------------------------------------------------------

// A warm table top under a pale wall, with a bottle standing on it that slides left to right and
// back over four seconds.
QRect sceneProduct(int index, QSize size)
{
    // One cycle is 120 frames, four seconds at 30 fps. For index 30 at 1280x720 the phase is 0.25
    // and the swing 0.5; the bottle is 160 by 288, x is 128 + 0.5 * (1024 - 160) = 560 and y is
    // 432 - 288 + 60 = 204. Its foot is at 492, 60 pixels below the table's edge. Index 90 gives
    // the same place on the way back.
    const double phase = std::fmod(index / 120.0, 1.0);
    const double swing = phase < 0.5 ? phase * 2 : (1 - phase) * 2;
    const int w = size.width() / 8;
    const int h = size.height() * 2 / 5;
    const int x = int(size.width() * 0.1 + swing * (size.width() * 0.8 - w));
    return QRect(x, size.height() * 3 / 5 - h + size.height() / 12, w, h);
}

QImage sceneImage(int index, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), size.height() * 3 / 5), QColor(0xEE, 0xEB, 0xE6));
    // The rectangle is taller than the space left under the wall; the painter clips it at the
    // image border.
    painter.fillRect(QRect(0, size.height() * 3 / 5, size.width(), size.height()), QColor(0xB8, 0x8A, 0x62));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect product = sceneProduct(index, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD7, 0x91, 0x6C));
    painter.drawRoundedRect(product, product.width() / 5.0, product.width() / 5.0);
    painter.setBrush(QColor(0x33, 0x33, 0x38));
    // The cap sits on the bottle's top edge, half as wide and a sixth as high: 80 by 48 for a
    // bottle of 160 by 288.
    painter.drawRect(QRect(product.center().x() - product.width() / 4, product.top() - product.height() / 6,
                           product.width() / 2, product.height() / 6));
    return image;
}

// The EXIF block of one orientation tag, as an APP1 segment placed right after SOI.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray tiff;
    // MM announces big-endian numbers, which is why the helpers below write the high byte first.
    // The length is given because the literal contains a zero byte that would otherwise end it.
    tiff.append("MM\0*", 4);
    auto put16 = [&tiff](quint16 v) { tiff.append(char(v >> 8)).append(char(v & 0xFF)); };
    auto put32 = [&](quint32 v) { put16(quint16(v >> 16)); put16(quint16(v & 0xFFFF)); };
    put32(8);     // the first directory follows the header
    put16(1);     // one entry
    put16(0x0112); // orientation
    put16(3);     // SHORT
    put32(1);
    put16(quint16(orientation));
    // The value field is four bytes wide and a SHORT fills only the first two, so this pads the
    // rest.
    put16(0);
    put32(0); // no next directory
    QByteArray app1("Exif\0\0", 6);
    app1 += tiff;
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment length counts its own two bytes but not the marker. The TIFF part is 26 bytes
    // and the Exif header 6, so the length is 26 + 6 + 2 = 34, written as 00 22.
    const quint16 length = quint16(app1.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment += app1;
    // The first two bytes are the SOI marker, so the input must be a JPEG that starts with it; the
    // segments the encoder wrote follow the new one unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

// ---- fake ---------------------------------------------------------------------------------------

class FakeCaptureDeviceImpl final : public CaptureDevice
{
public:
    // Keeps only the owner and an id and looks the camera up on each call, so a later setCameras()
    // also changes what existing devices report.
    FakeCaptureDeviceImpl(FakeCameraDevice *owner, QString id) : m_owner(owner), m_id(std::move(id)) {}

    QString uniqueID() const override { return m_id; }
    CameraFacing facing() const override { return script().facing; }
    CameraLensType lensType() const override { return script().type; }
    QList<CameraLensType> constituentLensTypes() const override { return script().constituents; }
    QList<CameraFormat> formats() const override { return script().formats; }
    int activeFormatIndex() const override
    {
        // find() expects the mutex to be held and does not take it, unlike script(), which takes
        // it itself.
        QMutexLocker lock(&m_owner->m_mutex);
        return m_activeFormat.value_or(find().activeFormat);
    }
    CameraCapabilities capabilities() const override { return script().capabilities; }
    std::optional<double> lensPosition() const override { return script().lensPosition; }
    bool isSensorPortraitMounted() const override { return script().portraitMountedSensor; }

    bool lockForConfiguration() override
    {
        // A camera scripted as not lockable leaves m_locked false, and change() then ignores the
        // setters that follow.
        m_locked = script().lockable;
        return m_locked;
    }
    void unlockForConfiguration() override { m_locked = false; }
    void setActiveFormat(int index, double framesPerSecond) override
    {
        // The device's own index is set inside the callback too, so a call without the lock
        // changes neither the device nor the record.
        change([&](FakeCameraDevice::Record &r) {
            m_activeFormat = index;
            r.activeFormat = index;
            r.framesPerSecond = framesPerSecond;
        });
    }
    void setFocusPointOfInterest(QPointF p) override { change([&](auto &r) { r.focusPoint = p; }); }
    void setExposurePointOfInterest(QPointF p) override { change([&](auto &r) { r.exposurePoint = p; }); }
    void setExposureTargetBias(float ev) override { change([&](auto &r) { r.exposureBias = ev; }); }
    bool setTorch(bool on, float level) override
    {
        // Appended, not overwritten, so the order of on and off calls can be read back.
        change([&](auto &r) { r.torchCalls.append({on, level}); });
        return true;
    }
    void setVideoZoomFactor(double factor) override { change([&](auto &r) { r.zoomFactor = factor; }); }

private:
    // The caller must hold the owner's mutex for as long as it uses the reference, because
    // setCameras() can replace the list.
    const FakeCameraDevice::Camera &find() const
    {
        for (const FakeCameraDevice::Camera &camera : m_owner->m_cameras)
            if (camera.id == m_id)
                return camera;
        // An id that is no longer in the list reads as a default camera. The object is static so
        // that the returned reference stays valid.
        static const FakeCameraDevice::Camera none;
        return none;
    }
    FakeCameraDevice::Camera script() const
    {
        QMutexLocker lock(&m_owner->m_mutex);
        // Returned by value: the copy is made under the lock and can be used after it is released.
        return find();
    }
    template<typename F>
    void change(F &&apply)
    {
        // A setter outside the configuration lock is the caller's fault; it is not recorded.
        if (!m_locked)
            return;
        QMutexLocker lock(&m_owner->m_mutex);
        // Counts only setters that passed the lock check; setting a format and a bias in one
        // configuration adds two.
        ++m_owner->m_record.deviceChanges;
        apply(m_owner->m_record);
    }

    // Not owned; the owner has to outlive the devices it hands out.
    FakeCameraDevice *m_owner;
    QString m_id;
    bool m_locked = false;
    // Empty until this object sets a format. A device discovered anew starts from the scripted
    // format again.
    std::optional<int> m_activeFormat;
};

// Keeps just its input, the batch depth and the output flags. The rest goes into the owner's
// record, which outlives the session and goes on counting when another one is created.
class FakeCaptureSession final : public CaptureSession
{
public:
    explicit FakeCaptureSession(FakeCameraDevice *owner) : m_owner(owner) {}
    ~FakeCaptureSession() override
    {
        // Withdraws the queue and the callback so that deliverFrames() on the owner does nothing
        // once the session is gone. Handlers already queued hold their own copy and still run.
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_frameQueue = nullptr;
        m_owner->m_onFrame = {};
        m_owner->m_record.running = false;
    }

    bool hasInputs() const override { return m_input != nullptr; }
    void beginConfiguration() override { ++m_batchDepth; }
    void commitConfiguration() override
    {
        // Only the outermost commit counts, and only with an input attached. Two begins and two
        // commits take the depth through 2, 1 and 0 and record one configuration.
        if (--m_batchDepth == 0 && m_input) {
            QMutexLocker lock(&m_owner->m_mutex);
            ++m_owner->m_record.configures;
        }
    }

    bool canAddVideoInput(const std::shared_ptr<CaptureDevice> &device) const override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        return !m_input && device && !m_owner->m_refusedInputs.contains(device->uniqueID());
    }
    void addVideoInput(const std::shared_ptr<CaptureDevice> &device) override
    {
        m_input = device;
        QMutexLocker lock(&m_owner->m_mutex);
        // inputID is the input in use and is cleared on removal, while inputsAdded keeps the
        // history.
        m_owner->m_record.inputID = device->uniqueID();
        m_owner->m_record.inputsAdded.append(device->uniqueID());
    }
    void removeVideoInput() override
    {
        m_input.reset();
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_record.inputID.clear();
    }

    QList<CameraPixelFormat> availableVideoPixelFormats() const override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        return m_owner->m_pixelFormats;
    }
    bool canAddVideoOutput() const override { return !m_hasVideoOutput; }
    void addVideoOutput(CameraPixelFormat format, QObject *queue, VideoFrameCallback onFrame) override
    {
        m_hasVideoOutput = true;
        QMutexLocker lock(&m_owner->m_mutex);
        // More than a note for the record: deliverFrames() draws its frames in this format.
        m_owner->m_record.videoPixelFormat = format;
        m_owner->m_frameQueue = queue;
        m_owner->m_onFrame = std::move(onFrame);
    }

    bool canAddPhotoOutput() const override { return !m_hasPhotoOutput; }
    void addPhotoOutput() override
    {
        m_hasPhotoOutput = true;
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_record.photoOutput = true;
    }
    void setMaxPhotoDimensions(QSize dimensions) override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_record.maxPhotoDimensions = dimensions;
    }
    void capturePhoto(bool silent, PhotoCallback done) override
    {
        int orientation = 1;
        {
            QMutexLocker lock(&m_owner->m_mutex);
            ++m_owner->m_record.photoRequests;
            m_owner->m_record.silentPhotoRequests.append(silent);
            // A held photo is only stored; deliverPendingPhotos() answers it later with the
            // orientation set at that time.
            if (m_owner->m_holdPhotos) {
                m_owner->m_pendingPhotos.append(std::move(done));
                return;
            }
            orientation = m_owner->m_photoOrientation;
        }
        // Called with the mutex released, so the callback may use the fake again, for example to
        // request another photo.
        done(FakeCameraDevice::sceneJPEG(orientation));
    }

    bool addMicrophoneInput() override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_record.microphone = true;
        return true;
    }

    bool supportsVideoRotation(int degrees) const override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        // Zero degrees means no turn and is supported whatever the script says.
        return degrees == 0 || m_owner->m_rotationSupported;
    }
    void setVideoRotation(int degrees) override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_record.rotation = degrees;
    }
    bool supportsVideoMirroring() const override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        return m_owner->m_mirroringSupported;
    }
    void setVideoMirrored(bool mirrored) override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_record.mirrored = mirrored;
    }

    bool isRunning() const override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        return m_owner->m_record.running;
    }
    void startRunning() override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        // Counted on each call, even when already running, so redundant starts show up in the
        // record.
        ++m_owner->m_record.starts;
        m_owner->m_record.running = true;
    }
    void stopRunning() override
    {
        QMutexLocker lock(&m_owner->m_mutex);
        ++m_owner->m_record.stops;
        m_owner->m_record.running = false;
    }

private:
    FakeCameraDevice *m_owner;
    std::shared_ptr<CaptureDevice> m_input;
    int m_batchDepth = 0;
    bool m_hasVideoOutput = false;
    bool m_hasPhotoOutput = false;
};

CameraDevice &CameraDevice::current()
{
    // Built on the first call, even if another device is installed by then. A reference handed out
    // earlier does not follow a later setCurrent().
    static QtCameraDevice qtDevice;
    CameraDevice *installed = g_current.load();
    return installed ? *installed : qtDevice;
}

void CameraDevice::setCurrent(CameraDevice *device)
{
    g_current.store(device);
}

QList<std::shared_ptr<CaptureDevice>> QtCameraDevice::discoverDevices(CameraFacing facing,
                                                                      const QList<CameraLensType> &types)
{
    // Every Qt camera is a plain wide-angle lens; the default input comes first.
    QList<std::shared_ptr<CaptureDevice>> found;
    // Without the wide-angle type in the request there is nothing to match, and the search ends
    // empty.
    if (!types.contains(CameraLensType::WideAngleCamera))
        return found;
    QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
    // Moves the default camera to the front and keeps the order of the others: A, B, C with B as
    // default becomes B, A, C.
    std::stable_partition(inputs.begin(), inputs.end(),
                          [&](const QCameraDevice &d) { return d == preferred; });
    for (const QCameraDevice &input : inputs) {
        auto device = std::make_shared<QtCaptureDevice>(input);
        // A webcam without a stated position is found when asking for the back camera and not when
        // asking for the front.
        const CameraFacing side = device->facing() == CameraFacing::Unspecified ? CameraFacing::Back
                                                                                : device->facing();
        if (side == facing)
            found.append(device);
    }
    return found;
}

std::unique_ptr<CaptureSession> QtCameraDevice::createSession()
{
    return std::make_unique<QtCaptureSession>();
}

CameraAuthorization FakeCameraDevice::authorizationStatus() const
{
    QMutexLocker lock(&m_mutex);
    return m_status;
}

void FakeCameraDevice::requestAccess(std::function<void(bool granted)> answer)
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_record.accessRequests;
        if (m_holdRequests) {
            // The status stays as it was until answerPendingRequest() decides. There is room for
            // one waiting answer.
            m_pendingAnswer = std::move(answer);
            return;
        }
        // A request that is not held is granted whatever status was set before. To play a refusal,
        // hold requests and then answer with false.
        m_status = CameraAuthorization::Authorized;
    }
    // Called after the lock is released, because the answer may ask for authorizationStatus(),
    // which takes the same mutex.
    answer(true);
}

CameraAuthorization FakeCameraDevice::microphoneAuthorizationStatus() const
{
    QMutexLocker lock(&m_mutex);
    return m_microphoneStatus;
}

bool FakeCameraDevice::configureAudioSession(bool mixWithOthers)
{
    QMutexLocker lock(&m_mutex);
    m_record.audioConfigurations.append(mixWithOthers);
    return true;
}

QList<std::shared_ptr<CaptureDevice>> FakeCameraDevice::discoverDevices(CameraFacing facing,
                                                                        const QList<CameraLensType> &types)
{
    QMutexLocker lock(&m_mutex);
    ++m_record.discoveries;
    QList<std::shared_ptr<CaptureDevice>> found;
    // The outer loop runs over the requested types, so the result follows the caller's order of
    // preference and not the order of the scripted cameras. A camera without a facing counts as
    // back, as in the Qt version.
    for (CameraLensType type : types)
        for (const Camera &camera : std::as_const(m_cameras))
            if (camera.type == type
                && (camera.facing == CameraFacing::Unspecified ? CameraFacing::Back : camera.facing) == facing)
                found.append(std::make_shared<FakeCaptureDeviceImpl>(this, camera.id));
    return found;
}

std::unique_ptr<CaptureSession> FakeCameraDevice::createSession()
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_record.sessionsCreated;
    }
    return std::make_unique<FakeCaptureSession>(this);
}

void FakeCameraDevice::setAuthorization(CameraAuthorization status)
{
    QMutexLocker lock(&m_mutex);
    m_status = status;
}

void FakeCameraDevice::setMicrophoneAuthorization(CameraAuthorization status)
{
    QMutexLocker lock(&m_mutex);
    m_microphoneStatus = status;
}

void FakeCameraDevice::setHoldRequests(bool hold)
{
    QMutexLocker lock(&m_mutex);
    // Switching this off does not answer a request already held; that takes
    // answerPendingRequest().
    m_holdRequests = hold;
}

void FakeCameraDevice::answerPendingRequest(bool granted)
{
    std::function<void(bool)> answer;
    {
        QMutexLocker lock(&m_mutex);
        // Taking the answer out means it is given once. With no request waiting, the status is
        // left alone.
        answer = std::exchange(m_pendingAnswer, {});
        if (answer)
            m_status = granted ? CameraAuthorization::Authorized : CameraAuthorization::Denied;
    }
    if (answer)
        answer(granted);
}

void FakeCameraDevice::setHasCamera(bool hasCamera)
{
    // Replaces the whole scripted list, either with one default camera or with nothing.
    setCameras(hasCamera ? QList<Camera>{Camera{}} : QList<Camera>{});
}

void FakeCameraDevice::setCameras(QList<Camera> cameras)
{
    QMutexLocker lock(&m_mutex);
    m_cameras = std::move(cameras);
}

void FakeCameraDevice::setAvailablePixelFormats(QList<CameraPixelFormat> formats)
{
    QMutexLocker lock(&m_mutex);
    m_pixelFormats = std::move(formats);
}

void FakeCameraDevice::setVideoRotationSupported(bool supported)
{
    QMutexLocker lock(&m_mutex);
    m_rotationSupported = supported;
}

void FakeCameraDevice::setVideoMirroringSupported(bool supported)
{
    QMutexLocker lock(&m_mutex);
    m_mirroringSupported = supported;
}

void FakeCameraDevice::setRefusedInputs(QList<QString> ids)
{
    QMutexLocker lock(&m_mutex);
    // Consulted only by canAddVideoInput(), so an input already added stays in place.
    m_refusedInputs = std::move(ids);
}

void FakeCameraDevice::setHoldPhotos(bool hold)
{
    QMutexLocker lock(&m_mutex);
    // Photos already held stay held after this is switched off, until deliverPendingPhotos() runs.
    m_holdPhotos = hold;
}

void FakeCameraDevice::setPhotoOrientation(int exifOrientation)
{
    QMutexLocker lock(&m_mutex);
    m_photoOrientation = exifOrientation;
}

FakeCameraDevice::Record FakeCameraDevice::record() const
{
    QMutexLocker lock(&m_mutex);
    // A copy taken under the lock; later calls on the fake do not change it.
    return m_record;
}

QVideoFrame FakeCameraDevice::sceneFrame(int index, CameraPixelFormat format)
{
    const QImage scene = sceneImage(index, kSceneSize);
    if (format == CameraPixelFormat::BGRA32) {
        QVideoFrame frame(QVideoFrameFormat(kSceneSize, QVideoFrameFormat::Format_BGRA8888));
        frame.map(QVideoFrame::WriteOnly);
        // Copied row by row because the frame's rows may be padded beyond the 5120 bytes of
        // picture data. On a little-endian machine an RGB32 pixel lies in memory as B, G, R and a
        // filler byte, which matches BGRA.
        for (int y = 0; y < kSceneSize.height(); ++y)
            std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), scene.constScanLine(y), kSceneSize.width() * 4);
        frame.unmap();
        // Start times are in microseconds at 30 fps: index 1 gives 33333 and index 30 gives
        // 1000000.
        frame.setStartTime(qint64(index) * 1000000 / 30);
        return frame;
    }
    QVideoFrameFormat nv12(kSceneSize, QVideoFrameFormat::Format_NV12);
    // Range and colour space must match the formulas below, or a consumer converting back to RGB
    // would get shifted colours.
    nv12.setColorRange(QVideoFrameFormat::ColorRange_Full);
    nv12.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
    QVideoFrame frame(nv12);
    frame.map(QVideoFrame::WriteOnly);
    const int w = kSceneSize.width();
    // Writes luma for each pixel and chroma for every second row. The wall colour (238, 235, 230)
    // becomes luma 235 with the chroma pair 125 and 130.
    for (int y = 0; y < kSceneSize.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(scene.constScanLine(y));
        uchar *luma = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < w; ++x)
            luma[x] = uchar(std::lround(0.299 * qRed(row[x]) + 0.587 * qGreen(row[x]) + 0.114 * qBlue(row[x])));
        if (y % 2)
            continue;
        uchar *chroma = frame.bits(1) + (y / 2) * frame.bytesPerLine(1);
        // Takes the top left pixel of each block of two by two without averaging. The two chroma
        // bytes lie side by side, so a chroma row is as many bytes long as a luma row.
        for (int x = 0; x < w; x += 2) {
            const double r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            // Rounding can pass the upper end: pure blue gives 255.5, which rounds to 256 and
            // would wrap to 0 in a byte without the clamp.
            chroma[x] = uchar(std::clamp(std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b), 0L, 255L));
            chroma[x + 1] = uchar(std::clamp(std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b), 0L, 255L));
        }
    }
    frame.unmap();
    frame.setStartTime(qint64(index) * 1000000 / 30);
    return frame;
}

void FakeCameraDevice::deliverFrames(int count)
{
    CameraPixelFormat format = CameraPixelFormat::YCbCr420BiPlanarFullRange;
    int first = 0;
    bool mirrored = false;
    {
        QMutexLocker lock(&m_mutex);
        // Returning before the counter moves means the scene does not advance while the session is
        // stopped or has no video output.
        if (!m_onFrame || !m_record.running)
            return;
        format = m_record.videoPixelFormat.value_or(format);
        // Reserves the frame numbers under the lock: with the counter at 10 and a count of 3,
        // frames 10 to 12 are sent and the next call begins at 13. Format and mirroring are read
        // once and hold for the whole batch.
        first = m_nextFrame;
        m_nextFrame += count;
        mirrored = m_record.mirrored;
    }
    for (int i = 0; i < count; ++i) {
        // Flagged like the Qt session's frames: the consumer mirrors the picture.
        QVideoFrame frame = sceneFrame(first + i, format);
        frame.setMirrored(mirrored);
        deliverFrame(frame);
    }
}

void FakeCameraDevice::deliverFrame(const QVideoFrame &frame)
{
    QMutexLocker lock(&m_mutex);
    // Checked again for each frame, since the session may have stopped or gone away while frames
    // were being drawn without the lock.
    if (!m_onFrame || !m_frameQueue || !m_record.running)
        return;
    // The handler is copied into the event, so it still works after the session clears m_onFrame.
    // Unlike the Qt session, this queues each frame and drops none for a slow consumer.
    QMetaObject::invokeMethod(m_frameQueue, [handler = m_onFrame, frame] { handler(frame); },
                              Qt::QueuedConnection);
}

void FakeCameraDevice::deliverPendingPhotos(bool succeed)
{
    QList<PhotoCallback> pending;
    int orientation = 1;
    {
        QMutexLocker lock(&m_mutex);
        // The list is emptied before the callbacks run, so a photo requested from within one of
        // them while holding is on waits for the next call.
        pending = std::exchange(m_pendingPhotos, {});
        orientation = m_photoOrientation;
    }
    for (const PhotoCallback &done : pending)
        done(succeed ? std::optional(sceneJPEG(orientation)) : std::nullopt);
}

QByteArray FakeCameraDevice::sceneJPEG(int exifOrientation)
{
    // The pixels are the same for each orientation, scene 0 at 640x360; only the tag differs, and
    // applying it is left to the reader of the JPEG.
    return withExifOrientation(encodeJPEG(sceneImage(0, QSize(640, 360)), 90), exifOrientation);
}
