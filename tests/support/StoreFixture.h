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
#include "platform/SubjectSegmenter.h"

#include <QTemporaryDir>

#include <memory>

// Every platform piece the store touches, faked and installed for the life of one test. Cut-outs
// use the OpenCV subject finder: the learned model is many times slower and has tests of its own.
// A test about something else than the cut-out can take the fake finder instead.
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
        SubjectSegmenter::setCurrent(&finder);
    }
    ~StoreFixture()
    {
        // The store's background writes go through the fakes: they land before the fakes go.
        if (store)
            BackgroundTask::waitForIdle();
        store.reset();
        SubjectSegmenter::setCurrent(nullptr);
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
    // A fresh store whose catalogue is empty (the studio samples gone), its write landed.
    AppStateStore &startEmpty()
    {
        start().setCatalogItems({});
        BackgroundTask::waitForIdle();
        return *store;
    }
    // Lets the debounce fire and the background write land.
    void settle()
    {
        clock.advance(AppStateStore::kPersistDebounceMs);
        BackgroundTask::waitForIdle();
    }
    std::optional<QByteArray> storedDocument() const { return defaults.value(AppStateStore::kStateKey); }
    // Cut-outs find one product in the middle of every photo, at once.
    void useFakeFinder() { SubjectSegmenter::setCurrent(&fakeFinder); }

    FakeAppPaths paths;
    FakeDeviceLocale locale;
    FakeKeyValueStore defaults;
    FakeClock clock;
    FakeAppLifecycle lifecycle;
    FakeHaptics haptics;
    FakePhotoLibrary library;
    OpenCvSubjectSegmenter finder;
    FakeSubjectSegmenter fakeFinder{FakeSubjectSegmenter::mapFromRows({"....", ".11.", ".11.", "...."})};
    std::unique_ptr<AppStateStore> store;
};
