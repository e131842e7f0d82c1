/*
 * Times the steps of a product cut-out with Google Benchmark: finding the mask session in preview
 * and export mode, extracting the foreground, compositing it, and painting backdrops. One photo
 * and one export session are built on first use and shared, so extraction and compositing start
 * from the same mask. Each benchmark fetches its inputs before its timed loop, which keeps their
 * cost out of the figures.
 */
#include "EvaluationScenes.h"
#include "support/BenchOutputHash.h"

#include "data/FilterPresetCatalog.h"
#include "data/StudioBackdropPainter.h"
#include "platform/imagekit/GeometryFilters.h"
#include "services/ProductCutoutCompositor.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// A 12 MP product photo.
const imagekit::Image &photo12MP()
{
    // Built on the first call only, whichever benchmark makes it, and resized so that the input is
    // 12 MP whatever size the scene is rendered at.
    static const imagekit::Image photo =
        imagekit::resize(imagekit::Image(EvaluationScenes::render(0).photo), QSize(4032, 3024));
    return photo;
}

const CutoutMaskSession &exportSession()
{
    static const CutoutMaskSession session = *ProductCutoutCompositor::shared().createMaskSession(photo12MP(), false);
    return session;
}

void BM_PreviewSession(benchmark::State &state)
{
    const imagekit::Image &photo = photo12MP();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProductCutoutCompositor::shared().createMaskSession(photo, true));
}
// Wall-clock time decides the iteration count and the reported rate, so work done on other threads
// is counted too.
BENCHMARK(BM_PreviewSession)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportSession(benchmark::State &state)
{
    const imagekit::Image &photo = photo12MP();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProductCutoutCompositor::shared().createMaskSession(photo, false));
}
BENCHMARK(BM_ExportSession)->Unit(benchmark::kMillisecond)->UseRealTime();

// Extraction of 2400 x 1800 from its session: range 1 = fast kernels, 0 = per-pixel path.
void BM_Extraction2400(benchmark::State &state)
{
    // Builds its own compositor because the choice of kernels is fixed in the constructor; Arg(1)
    // gives true, Arg(0) false.
    const ProductCutoutCompositor compositor(nullptr, state.range(0) != 0);
    const CutoutMaskSession &session = exportSession();
    for (auto _ : state)
        benchmark::DoNotOptimize(compositor.extractForegroundCutout(session.workingImage, 1.0, 0.8, &session));
    // Extracts once more after the loop, so neither this run nor the hashing is timed.
    labelOutputHash(state, [&] {
        return compositor.extractForegroundCutout(session.workingImage, 1.0, 0.8, &session).bitmap();
    });
}
BENCHMARK(BM_Extraction2400)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 2048 x 2048 composite on the marble podium: range 1 = from a ready cut-out, 0 = cutting out too.
void BM_Composite2048(benchmark::State &state)
{
    const ProductCutoutCompositor &compositor = ProductCutoutCompositor::shared();
    const CutoutMaskSession &session = exportSession();
    // Made for both arguments, outside the loop; with Arg(0) it goes unused and an empty image is
    // passed instead.
    const imagekit::Image cutout = compositor.extractForegroundCutout(session.workingImage, 1.0, 0.8, &session);
    const BackdropCompositeConfig config;
    const bool ready = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(compositor.composite(session.workingImage, ready ? cutout : imagekit::Image(),
                                                      &session, config, {}, QSize(2048, 2048)));
    labelOutputHash(state, [&] {
        return compositor.composite(session.workingImage, ready ? cutout : imagekit::Image(), &session, config, {},
                                    QSize(2048, 2048)).bitmap();
    });
}
BENCHMARK(BM_Composite2048)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Backdrop12MP(benchmark::State &state)
{
    // DenseRange(0, 2) below indexes these three ids, so the two must change together: a range up
    // to 3 would read past the end.
    const char *ids[] = {"studio_marble_podium", "studio_terrazzo", "studio_sunlit_window"};
    const StudioBackdropPreset &preset = FilterPresetCatalog::backdrop(QString::fromLatin1(ids[state.range(0)]));
    state.SetLabel(preset.id.toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(StudioBackdropPainter::renderBackdropImage(preset, QSize(4000, 3000)));
    labelOutputHash(state, [&] { return StudioBackdropPainter::renderBackdropImage(preset, QSize(4000, 3000)); });
}
BENCHMARK(BM_Backdrop12MP)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
