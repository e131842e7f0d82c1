#pragma once

#include "support/StoreFixture.h"

#include "platform/CameraDevice.h"
#include "platform/DeviceMotion.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QVariantMap>

#include <memory>

// The capture service over whatever CameraDevice a test installed.
namespace CameraFixture {

// Until the service's session queue has run out and what it handed back here has arrived.
inline void settle(CameraService &camera)
{
    QCoreApplication::processEvents();
    camera.waitForSessionQueue();
    QCoreApplication::processEvents();
}

// Started as the application starts it, its session set up: on the fake camera, or without one
// on the sample photo.
inline std::unique_ptr<CameraService> started(bool keepMusic = false)
{
    auto camera = std::make_unique<CameraService>();
    camera->configureAndStart(keepMusic);
    settle(*camera);
    return camera;
}

// The fake camera and clock, installed while this lives.
struct FakeCamera
{
    FakeCamera()
    {
        CameraDevice::setCurrent(&device);
        Clock::setCurrent(&clock);
    }
    ~FakeCamera()
    {
        Clock::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
    }
    FakeCameraDevice device;
    FakeClock clock;
};

// The store's fakes and the camera and motion fakes, with both services started in the sample-photo
// fallback: what a camera screen hosted on its own is given.
struct Services : StoreFixture
{
    explicit Services(const QString &dataRoot) : StoreFixture(dataRoot)
    {
        CameraDevice::setCurrent(&device);
        DeviceMotion::setCurrent(&motionDevice);
        device.setHasCamera(false);
        start();
        camera = started();
        motion = std::make_unique<MotionLevelService>();
    }
    ~Services()
    {
        QThreadPool::globalInstance()->waitForDone();
        camera.reset();
        motion.reset();
        store.reset();
        DeviceMotion::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
    }
    // The screen's required properties.
    QVariantMap properties() const
    {
        return {{QStringLiteral("store"), QVariant::fromValue(store.get())},
                {QStringLiteral("camera"), QVariant::fromValue(camera.get())},
                {QStringLiteral("motion"), QVariant::fromValue(motion.get())}};
    }

    FakeCameraDevice device;
    FakeDeviceMotion motionDevice;
    std::unique_ptr<CameraService> camera;
    std::unique_ptr<MotionLevelService> motion;
};

} // namespace CameraFixture
