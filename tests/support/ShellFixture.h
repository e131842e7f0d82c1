#pragma once

#include "support/ScreenHarness.h"
#include "support/StoreFixture.h"

#include "app/ZezidaVoz.h"
#include "platform/CameraDevice.h"
#include "platform/DeviceMotion.h"
#include "ui/RootViewModel.h"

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
        screen.reset();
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

    // Starts the application without a camera (the sample photo stands in) and shows its window;
    // null, with a Qt Test failure, when it did not show.
    ScreenHarness *showWindow()
    {
        cameraDevice.setHasCamera(false);
        ZezidaVoz &application = start();
        if (!application.showWindow() || !QTest::qWaitForWindowExposed(application.window(), RudiruTest::kWaitLimitMs)) {
            QTest::qFail("the window did not show", __FILE__, __LINE__);
            return nullptr;
        }
        screen = std::make_unique<ScreenHarness>(application.window());
        return screen.get();
    }
    QQuickWindow *window() const { return app->window(); }
    RootViewModel *router() const { return app->window()->findChild<RootViewModel *>(QStringLiteral("rootViewModel")); }

    FakeCameraDevice cameraDevice;
    FakeDeviceMotion deviceMotion;
    std::unique_ptr<ZezidaVoz> app;
    std::unique_ptr<ScreenHarness> screen;
};
