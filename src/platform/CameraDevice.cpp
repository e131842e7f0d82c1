#include "platform/CameraDevice.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>

#include <atomic>
#include <utility>

namespace {

std::atomic<CameraDevice *> g_current{nullptr};

class QtCaptureSession final : public CaptureSession
{
public:
    bool hasInputs() const override { return m_camera != nullptr; }

    bool configure() override
    {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull())
            return false;
        m_camera = std::make_unique<QCamera>(device);
        m_session.setCamera(m_camera.get());
        return true;
    }

    bool isRunning() const override { return m_camera && m_camera->isActive(); }
    void startRunning() override
    {
        if (m_camera)
            m_camera->start();
    }
    void stopRunning() override
    {
        if (m_camera)
            m_camera->stop();
    }

private:
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
};

} // namespace

class FakeCaptureSession final : public CaptureSession
{
public:
    explicit FakeCaptureSession(FakeCameraDevice *device) : m_device(device) {}

    bool hasInputs() const override { return m_hasInputs; }
    bool configure() override
    {
        QMutexLocker lock(&m_device->m_mutex);
        ++m_device->m_record.configures;
        m_hasInputs = m_device->m_hasCamera;
        return m_hasInputs;
    }
    bool isRunning() const override
    {
        QMutexLocker lock(&m_device->m_mutex);
        return m_device->m_record.running;
    }
    void startRunning() override
    {
        QMutexLocker lock(&m_device->m_mutex);
        ++m_device->m_record.starts;
        m_device->m_record.running = true;
    }
    void stopRunning() override
    {
        QMutexLocker lock(&m_device->m_mutex);
        ++m_device->m_record.stops;
        m_device->m_record.running = false;
    }

private:
    FakeCameraDevice *m_device;
    bool m_hasInputs = false;
};

CameraDevice &CameraDevice::current()
{
    static QtCameraDevice qtDevice;
    CameraDevice *installed = g_current.load();
    return installed ? *installed : qtDevice;
}

void CameraDevice::setCurrent(CameraDevice *device)
{
    g_current.store(device);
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
            m_pendingAnswer = std::move(answer);
            return;
        }
    }
    answer(true);
}

bool FakeCameraDevice::configureAudioSession(bool mixWithOthers)
{
    QMutexLocker lock(&m_mutex);
    m_record.audioConfigurations.append(mixWithOthers);
    return true;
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

void FakeCameraDevice::setHoldRequests(bool hold)
{
    QMutexLocker lock(&m_mutex);
    m_holdRequests = hold;
}

void FakeCameraDevice::answerPendingRequest(bool granted)
{
    std::function<void(bool)> answer;
    {
        QMutexLocker lock(&m_mutex);
        answer = std::exchange(m_pendingAnswer, {});
        if (answer)
            m_status = granted ? CameraAuthorization::Authorized : CameraAuthorization::Denied;
    }
    if (answer)
        answer(granted);
}

void FakeCameraDevice::setHasCamera(bool hasCamera)
{
    QMutexLocker lock(&m_mutex);
    m_hasCamera = hasCamera;
}

FakeCameraDevice::Record FakeCameraDevice::record() const
{
    QMutexLocker lock(&m_mutex);
    return m_record;
}
