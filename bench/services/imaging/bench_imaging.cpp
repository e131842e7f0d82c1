/*
 * Times the colour cube (building it, fetching it from its cache, applying it to 8-bit and float
 * pixels), the luminance estimate and the reduced decoding of JPEG and HEIC data. Most benchmarks
 * work on one shared 12 MP frame, created on first use and never modified, so a stage that writes
 * in place gets its own copy. The kit's thread count is a global setting that outlasts a
 * benchmark, so those whose result depends on it set it first. Setup such as encoding the test
 * files stays outside the timed loops.
 */
#include "BenchImages.h"

#include "data/FilterPresetCatalog.h"
#include "platform/imagekit/ColorFilters.h"
#include "platform/imagekit/FloatImage.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/RowBands.h"
#include "services/ColorCubeBuilder.h"
#include "services/ColorCubeCache.h"
#include "services/ImageHelpers.h"
#include "support/HeicFixture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>

#include <benchmark/benchmark.h>

namespace {

const imagekit::Image& frame()
{
    static const imagekit::Image image = benchFrame12MP();
    return image;
}

const imagekit::ColorCube& cube()
{
    static const imagekit::ColorCube c =
        ColorCubeBuilder::build(FilterPresetCatalog::preset("film_kodak_warm"), false, {});
    return c;
}

// Calls the builder directly instead of ColorCubeCache, so the cost of a build is measured rather
// than that of a lookup. The benchmark argument is the thread count.
void BM_CubeBuild(benchmark::State& state)
{
    imagekit::setThreadCount(int(state.range(0)));
    const DloFilterPreset& preset = FilterPresetCatalog::preset("cafe_peach_dew");
    QMap<HSLChannel, HSLAdjustment> hsl;
    hsl.insert(HSLChannel::orange, {4, -10, 6});
    for (auto _ : state)
        benchmark::DoNotOptimize(ColorCubeBuilder::build(preset, false, hsl).data);
}
BENCHMARK(BM_CubeBuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CubeCacheHit(benchmark::State& state)
{
    ColorCubeCache cache;
    const DloFilterPreset& preset = FilterPresetCatalog::preset("shop_pure_flagship");
    QMap<HSLChannel, HSLAdjustment> hsl;
    hsl.insert(HSLChannel::red, {10, -5, 0});
    // Fills the cache before timing starts. The loop must ask with the same preset, flag and
    // adjustments, or it would time a build instead of a hit.
    cache.cachedColorCubeData(preset, true, hsl);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.cachedColorCubeData(preset, true, hsl).data);
}
BENCHMARK(BM_CubeCacheHit)->Unit(benchmark::kMicrosecond);

void BM_CubeApply8Bit12MP(benchmark::State& state)
{
    imagekit::setThreadCount(int(state.range(0)));
    imagekit::Image copy;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous copy is freed here, outside the timed part.
        copy = imagekit::Image();
        // Applying the cube rewrites the pixels in place. The explicit copy() is needed because a
        // plain QImage copy shares its pixels, and each pass must start from ungraded ones.
        copy = imagekit::Image(frame().bitmap().copy());
        state.ResumeTiming();
        imagekit::applyColorCube(copy.view(), cube());
        benchmark::DoNotOptimize(copy.bitmap().constBits());
    }
}
BENCHMARK(BM_CubeApply8Bit12MP)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CubeApplyFloat12MP(benchmark::State& state)
{
    imagekit::setThreadCount(int(state.range(0)));
    const imagekit::FloatImage source = imagekit::FloatImage::fromImage(frame());
    for (auto _ : state) {
        state.PauseTiming();
        imagekit::FloatImage copy = source;
        state.ResumeTiming();
        // The picture is moved in and the result moved back, so no extra copy of a 12 MP float
        // image is made by the call itself.
        copy = imagekit::applyColorCube(std::move(copy), cube());
        benchmark::DoNotOptimize(copy.row(0));
    }
}
BENCHMARK(BM_CubeApplyFloat12MP)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One cache-sized band on one thread, as the grading pipeline feeds it.
void BM_CubeApplyFloatBand(benchmark::State& state)
{
    imagekit::setThreadCount(1);
    // 32 full-width rows from row 1000, taken from inside the 3000-row frame.
    const imagekit::FloatImage source =
        imagekit::FloatImage::fromImage(imagekit::crop(frame(), QRect(0, 1000, 4000, 32)));
    imagekit::FloatImage band = source;
    for (auto _ : state) {
        // The output becomes the next input, which keeps copying out of the timing; from the
        // second pass on, the colours looked up are already graded ones.
        band = imagekit::applyColorCube(std::move(band), cube());
        benchmark::DoNotOptimize(band.row(0));
    }
    // Counts pixels: 4000 x 32 makes 128000 per pass, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * 4000 * 32);
}
BENCHMARK(BM_CubeApplyFloatBand)->Unit(benchmark::kMicrosecond);

void BM_P95Luminance12MP(benchmark::State& state)
{
    imagekit::setThreadCount(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageHelpers::estimateP95Luminance(frame()));
}
BENCHMARK(BM_P95Luminance12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeDownsampled12MPTo1200(benchmark::State& state)
{
    imagekit::setThreadCount(8);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    // JPEG has no alpha channel, so the frame is converted to an opaque format before encoding.
    writer.write(frame().bitmap().convertToFormat(QImage::Format_RGB32));
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageHelpers::decodeDownsampledImage(jpeg, 1200));
}
BENCHMARK(BM_DecodeDownsampled12MPTo1200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A phone's 12 MP HEIC, whole (4000) and for the editor (1200): HEVC has no reduced decode,
// so both decode the whole picture; the reduced one adds the area reduction.
void BM_DecodeHeic12MP(benchmark::State& state)
{
    imagekit::setThreadCount(8);
    // Static, because the function runs again for each of the three sizes and encoding 12 MP as
    // HEIC is slow; all of them decode the same bytes.
    static const QByteArray heic = heicfixture::encode(frame().bitmap(), {.orientation = 6, .quality = 80});
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageHelpers::decodeDownsampledImage(heic, int(state.range(0))));
    state.counters["file_MB"] = heic.size() / 1e6;
}
BENCHMARK(BM_DecodeHeic12MP)->Arg(4000)->Arg(1200)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The application object comes first, so it exists before any benchmark loads or decodes a
// picture.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
