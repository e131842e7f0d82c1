#pragma once

#include "state/AppStateStore.h"
#include "platform/AppLifecycle.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DeviceLocale.h"
#include "platform/Haptics.h"
#include "platform/KeyValueStore.h"
#include "platform/PhotoLibrary.h"
#include "platform/BackgroundTask.h"

#include <QTemporaryDir>

#include <memory>

// Every platform piece the store touches, faked and installed for the life of one test.
struct StoreFixture
{
    explicit StoreFixture(const QString &dataRoot)
        : paths(dataRoot), locale({QStringLiteral("en-US")}, QStringLiteral("USD"))
    {
        AppPaths::setCurrent(&paths);
        DeviceLocale::setCurrent(&locale);
        KeyValueStore::setCurrent(&defaults);
        Clock::setCurrent(&clock);
        AppLifecycle::setCurrent(&lifecycle);
        Haptics::setCurrent(&haptics);
        PhotoLibrary::setCurrent(&library);
    }
    ~StoreFixture()
    {
        store.reset();
        PhotoLibrary::setCurrent(nullptr);
        Haptics::setCurrent(nullptr);
        AppLifecycle::setCurrent(nullptr);
        Clock::setCurrent(nullptr);
        KeyValueStore::setCurrent(nullptr);
        DeviceLocale::setCurrent(nullptr);
        AppPaths::setCurrent(nullptr);
    }

    // A fresh store over the current fakes, as at application start.
    AppStateStore &start()
    {
        if (store)
            BackgroundTask::waitForIdle();
        store.reset();
        store = std::make_unique<AppStateStore>();
        return *store;
    }
    // Lets the debounce fire and the background write land.
    void settle()
    {
        clock.advance(AppStateStore::kPersistDebounceMs);
        BackgroundTask::waitForIdle();
    }
    std::optional<QByteArray> storedDocument() const { return defaults.value(AppStateStore::kStateKey); }

    FakeAppPaths paths;
    FakeDeviceLocale locale;
    FakeKeyValueStore defaults;
    FakeClock clock;
    FakeAppLifecycle lifecycle;
    FakeHaptics haptics;
    FakePhotoLibrary library;
    std::unique_ptr<AppStateStore> store;
};
