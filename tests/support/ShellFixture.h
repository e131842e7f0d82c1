#pragma once

#include "support/StoreFixture.h"

#include "app/ZezidaVoz.h"
#include "platform/CameraDevice.h"
#include "platform/DeviceMotion.h"

#include <memory>

// The store's fakes plus the camera and motion ones: every platform piece the application touches.
struct ShellFixture : StoreFixture
{
    explicit ShellFixture(const QString &dataRoot) : StoreFixture(dataRoot)
    {
        CameraDevice::setCurrent(&cameraDevice);
        DeviceMotion::setCurrent(&deviceMotion);
    }
    ~ShellFixture()
    {
        app.reset();
        DeviceMotion::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
    }

    ZezidaVoz &start()
    {
        app = std::make_unique<ZezidaVoz>();
        return *app;
    }
    AppStateStore &state() { return app->state(); }

    FakeCameraDevice cameraDevice;
    FakeDeviceMotion deviceMotion;
    std::unique_ptr<ZezidaVoz> app;
};
