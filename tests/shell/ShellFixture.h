#pragma once

#include "app/ZezidaVoz.h"
#include "models/AppStateStore.h"
#include "platform/AppLifecycle.h"
#include "platform/AppPaths.h"
#include "platform/CameraDevice.h"
#include "platform/Clock.h"
#include "platform/DeviceLocale.h"
#include "platform/DeviceMotion.h"
#include "platform/Haptics.h"
#include "platform/KeyValueStore.h"
#include "platform/PhotoLibrary.h"

#include <memory>

// Every platform piece the application touches, faked and installed for the life of one test.
struct ShellFixture
{
    explicit ShellFixture(const QString &dataRoot)
        : paths(dataRoot), locale({QStringLiteral("en-US")}, QStringLiteral("USD"))
    {
        AppPaths::setCurrent(&paths);
        DeviceLocale::setCurrent(&locale);
        KeyValueStore::setCurrent(&defaults);
        Clock::setCurrent(&clock);
        AppLifecycle::setCurrent(&lifecycle);
        Haptics::setCurrent(&haptics);
        PhotoLibrary::setCurrent(&library);
        CameraDevice::setCurrent(&cameraDevice);
        DeviceMotion::setCurrent(&deviceMotion);
    }
    ~ShellFixture()
    {
        app.reset();
        DeviceMotion::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
        PhotoLibrary::setCurrent(nullptr);
        Haptics::setCurrent(nullptr);
        AppLifecycle::setCurrent(nullptr);
        Clock::setCurrent(nullptr);
        KeyValueStore::setCurrent(nullptr);
        DeviceLocale::setCurrent(nullptr);
        AppPaths::setCurrent(nullptr);
    }

    ZezidaVoz &start()
    {
        app = std::make_unique<ZezidaVoz>();
        return *app;
    }
    AppStateStore &state() { return app->state(); }

    FakeAppPaths paths;
    FakeDeviceLocale locale;
    FakeKeyValueStore defaults;
    FakeClock clock;
    FakeAppLifecycle lifecycle;
    FakeHaptics haptics;
    FakePhotoLibrary library;
    FakeCameraDevice cameraDevice;
    FakeDeviceMotion deviceMotion;
    std::unique_ptr<ZezidaVoz> app;
};
