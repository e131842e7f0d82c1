/*
 * Measures rendering of preset thumbnails, drawing of a recipe card, reading of a QR code from a
 * camera frame, and reopening of the deck with its pictures cached. The thumbnail cases depend on
 * their order, because colour cubes built by one case stay available to the next: the cold cases
 * must run before anything else grades their presets, and the warm one after them. The two scanner
 * cases share one synthetic frame, first decoded directly and then passed through a running
 * scanner. The reopening case fills the shared thumbnail cache itself, so it does not rely on the
 * earlier ones.
 */
#include "support/StoreFixture.h"

#include "data/FilterPresetCatalog.h"
#include "services/LiveQRCameraScanner.h"
#include "services/QRRecipeCodec.h"
#include "services/StudioThumbnailCache.h"
#include "screens/deck/FiltersCrispQRDeckModel.h"
#include "screens/deck/QRRecipeModalModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Differs from the product default in its name and its orange adjustment, so the card and the code
// carry values that are not defaults.
DloRecipe tunedRecipe()
{
    DloRecipe r = DloRecipe::defaultProductRecipe();
    r.name = QStringLiteral("Counter Light");
    r.hsl[HSLChannel::orange] = HSLAdjustment{6, -12, 4};
    return r;
}

void renderAll(const QList<DloFilterPreset> &presets)
{
    for (const DloFilterPreset &preset : presets)
        benchmark::DoNotOptimize(FiltersCrispQRDeckModel::renderPresetThumbnail(preset));
}

// The first opening: 16 presets whose colour cubes nobody has built yet.
void thumbnails16Cold(benchmark::State &state)
{
    const auto presets = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp);
    for (auto _ : state)
        renderAll(presets);
}

// The other three categories, also cold: with the run above, all 64.
void thumbnails48Cold(benchmark::State &state)
{
    QList<DloFilterPreset> presets;
    for (auto category : {DloFilterCategory::dloFood, DloFilterCategory::cafeSkin, DloFilterCategory::filmDigicam})
        presets += FilterPresetCatalog::presets(category);
    for (auto _ : state)
        renderAll(presets);
}

void thumbnails16Warm(benchmark::State &state)
{
    // This category's cubes were already built by thumbnails48Cold, so only the rendering is left
    // to time. Run alone through a filter, the first pass would include building them.
    const auto presets = FilterPresetCatalog::presets(DloFilterCategory::cafeSkin);
    for (auto _ : state)
        renderAll(presets);
}

// The card of a 12 MP editing photo: full-quality grade plus drawing.
void recipeCard12MP(benchmark::State &state)
{
    // Scaled once to 4000 x 3000, 12 million pixels, before the loop, so the scaling is not timed.
    QImage photo = QRRecipeModalModel::cardPhoto(QImage()).scaled(4000, 3000, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
    const DloRecipe recipe = tunedRecipe();
    for (auto _ : state)
        benchmark::DoNotOptimize(QRRecipeModalModel::renderCard(recipe, photo, QStringLiteral("Tiem Nho")));
}

// One 720p camera frame holding a printed card's code, as the scanner's worker reads it.
QImage frame720p()
{
    const QImage code = QRRecipeCodec::generateQRCodeImage(tunedRecipe(), 300).bitmap();
    QImage frame(1280, 720, QImage::Format_ARGB32);
    frame.fill(QColor(120, 110, 100));
    QPainter painter(&frame);
    // The origin moves to the frame's centre before the turn, so the 300-pixel code drawn from
    // -150 spins about its own middle. Rotating first would swing that middle from (640, 360) to
    // about (551, 485).
    painter.translate(640, 360);
    painter.rotate(12);
    painter.drawImage(QPointF(-150, -150), code);
    return frame;
}

void liveDecode720p(benchmark::State &state)
{
    const QImage frame = frame720p();
    for (auto _ : state) {
        // Grey copy, code reading and recipe decoding are all timed, on this thread and without
        // the scanner's worker.
        const auto recipe = LiveQRCameraScanner::firstRecipe(
            LiveQRCameraScanner::readCodes(LiveQRCameraScanner::greyCopy(frame)));
        if (!recipe)
            state.SkipWithError("no recipe read");
    }
}

// From a frame reaching the scanner to the recipe handed over on the main thread.
void codeToApplied(benchmark::State &state)
{
    const QImage frame = frame720p();
    for (auto _ : state) {
        bool done = false;
        // A new scanner for each iteration starts without anything remembered from the last one.
        // Its construction and start stay outside the manual time.
        LiveQRCameraScanner scanner([&](const DloRecipe &) { done = true; });
        scanner.start(nullptr);
        QElapsedTimer timer;
        timer.start();
        scanner.offerImage(frame);
        // The handover arrives through this thread's event loop, so the wait has to keep
        // processing events. It gives up after 5 seconds.
        while (!done && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

// A reopened deck after every category was shown: every picture comes from the cache.
void reopenAfterAllCategories(benchmark::State &state)
{
    // Presets already cached are skipped. This happens before the counter is connected, so
    // "renders" holds only what the deck itself starts, and 0 means the cache served everything.
    for (const DloFilterPreset &preset : FilterPresetCatalog::allPresets())
        if (!StudioThumbnailCache::shared().filterCache.object(preset.id))
            StudioThumbnailCache::shared().filterCache.setObject(
                preset.id, *FiltersCrispQRDeckModel::renderPresetThumbnail(preset));
    QTemporaryDir root;
    StoreFixture fixture(root.path());
    AppStateStore &store = fixture.start();
    int renders = 0;
    for (auto _ : state) {
        FiltersCrispQRDeckModel deck;
        // Connected before the store is set, so renders started by that call are counted too.
        QObject::connect(&deck, &FiltersCrispQRDeckModel::thumbnailRenderStarted, [&] { ++renders; });
        deck.setStore(&store);
        for (int category = 1; category < 4; ++category)
            deck.selectCategory(category);
        deck.selectCategory(0);
        // Four categories of 16 presets make 64.
        if (deck.presetThumbnails().size() != 64)
            state.SkipWithError("a thumbnail was missing");
    }
    state.counters["renders"] = renders;
}

} // namespace

// Cases run in the order they are registered, so the two cold ones stay first. A single iteration
// keeps them cold, since a second pass would find the cubes built.
BENCHMARK(thumbnails16Cold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(thumbnails48Cold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(thumbnails16Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(recipeCard12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(liveDecode720p)->Unit(benchmark::kMillisecond);
// Manual time makes the value from SetIterationTime count instead of the whole loop body.
BENCHMARK(codeToApplied)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(reopenAfterAllCategories)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // fonts for the card
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
