/*
 * Times three things on the same heavy data: encoding a payload, decoding it, and flushing a whole
 * store that holds its recipes and strengths. The first two work on values in memory alone. The
 * store case installs fakes as the process-wide current services before it creates the store, and
 * clears them once the store is gone.
 */
#include "state/AppStateStore.h"
#include "platform/AppLifecycle.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/KeyValueStore.h"
#include "platform/PhotoLibrary.h"
#include "platform/BackgroundTask.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A full store: 24 saved recipes with hue bands, strengths for 64 presets, a 200 KB logo.
PersistedPayload heavyPayload()
{
    PersistedPayload payload;
    payload.activeRecipe = DloRecipe::defaultProductRecipe();
    for (int i = 0; i < 24; ++i) {
        DloRecipe recipe = DloRecipe::defaultFoodRecipe();
        recipe.id = QStringLiteral("recipe-%1").arg(i);
        for (HSLChannel channel : Dlo::allCases<HSLChannel>())
            recipe.hsl.insert(channel, HSLAdjustment{double(i), -3.5, 2.0});
        payload.savedRecipes.append(recipe);
    }
    PresetStrengths strengths;
    // Strengths rise by half a step, from 40 for preset 0 to 71.5 for preset 63.
    for (int i = 0; i < 64; ++i)
        strengths.insert(QStringLiteral("shop_preset_%1").arg(i), 40 + i * 0.5);
    payload.perPresetStrengths = strengths;
    payload.productCodeConfig = ProductCodeConfig();
    return payload;
}

void BM_EncodePayload(benchmark::State &state)
{
    const PersistedPayload payload = heavyPayload();
    for (auto _ : state)
        benchmark::DoNotOptimize(payload.encode());
}
BENCHMARK(BM_EncodePayload)->Unit(benchmark::kMicrosecond);

void BM_DecodePayload(benchmark::State &state)
{
    // Encoded once outside the loop, so the timing covers decoding alone.
    const QByteArray bytes = heavyPayload().encode();
    for (auto _ : state)
        benchmark::DoNotOptimize(PersistedPayload::decode(bytes));
}
BENCHMARK(BM_DecodePayload)->Unit(benchmark::kMicrosecond);

// What a save costs the main thread: the snapshot and handing it to the write queue.
void BM_SaveOnMainThread(benchmark::State &state)
{
    QTemporaryDir dir;
    FakeAppPaths paths(dir.path());
    FakeKeyValueStore defaults;
    FakeClock clock;
    FakeAppLifecycle lifecycle;
    FakePhotoLibrary library;
    library.setAuthorization(PhotoAccessLevel::ReadWrite, PhotoAuthorization::Denied);
    AppPaths::setCurrent(&paths);
    KeyValueStore::setCurrent(&defaults);
    Clock::setCurrent(&clock);
    AppLifecycle::setCurrent(&lifecycle);
    PhotoLibrary::setCurrent(&library);
    {
        // The inner scope destroys the store while the fakes are still installed and alive.
        AppStateStore store;
        QList<DloRecipe> recipes = heavyPayload().savedRecipes;
        store.setSavedRecipes(recipes);
        // The dereference relies on heavyPayload() having filled this optional.
        store.setPerPresetStrengths(*heavyPayload().perPresetStrengths);
        ShopWatermarkConfig mark = store.shopWatermark();
        mark.customLogoPNGData = QByteArray(200 * 1024, 'x');
        store.setShopWatermark(mark);
        // Lets work queued by the setters finish, so it does not overlap the first timed flush.
        BackgroundTask::waitForIdle();
        for (auto _ : state) {
            store.flushPersistImmediately();
            // The wait for background work is left out of the timing, yet must happen: each flush
            // then starts with an idle queue instead of competing with the previous one.
            state.PauseTiming();
            BackgroundTask::waitForIdle();
            state.ResumeTiming();
        }
    }
    PhotoLibrary::setCurrent(nullptr);
    AppLifecycle::setCurrent(nullptr);
    Clock::setCurrent(nullptr);
    KeyValueStore::setCurrent(nullptr);
    AppPaths::setCurrent(nullptr);
}
BENCHMARK(BM_SaveOnMainThread)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt and then the benchmark library take argc by reference and remove the options they
    // recognise.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
