// Grading at every quality with every step on: a film preset with halation and
// grain, Auto Crisp on, strength below 100 so the dissolve runs too.
#include "support/BenchOutputHash.h"
#include "platform/imagekit/BufferPool.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/RowBands.h"
#include "services/AutoCrispGradingEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string>

using namespace imagekit;

namespace {

DloRecipe everyStepRecipe()
{
    DloRecipe r = DloRecipe::defaultProductRecipe();
    r.presetId = "film_cinestill_cool"; // grain 0.026, halation 0.16
    r.strength = 88;
    return r;
}

// The handbag sample enlarged to the size under test, cached per size.
const Image &sourceOfSize(int w, int h)
{
    static std::map<std::pair<int, int>, Image> cache;
    auto it = cache.find({w, h});
    if (it == cache.end()) {
        QImage q(":/assets/samples/SampleHandbag.jpg");
        if (q.isNull()) {
            q = QImage(640, 480, QImage::Format_RGBA8888_Premultiplied);
            q.fill(QColor(180, 170, 150));
        }
        const Image small(q);
        it = cache.emplace(std::make_pair(w, h), resize(small, QSize(w, h))).first;
    }
    return it->second;
}


// CPU time of the whole process and its minor page faults: on a shared machine these say more
// than the wall clock.
struct Usage
{
    double cpuMs = 0;
    long faults = 0;
    static Usage now()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return {u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3,
                u.ru_minflt};
    }
};

// `between`, when set, runs untimed before each timed grade (a preview frame before a still).
void gradeBench(benchmark::State &state, DloRenderQuality quality, int w, int h,
                std::optional<DloRenderQuality> between = std::nullopt)
{
    const int threads = int(state.range(0));
    // Grades one after another, as a batch export runs them: its buffers wait between stills.
    const BufferPool::Hold batch;
    AutoCrispGradingEngine &engine = AutoCrispGradingEngine::shared();
    engine.setThreadCount(threads);
    imagekit::setThreadCount(threads);
    const Image &src = sourceOfSize(w, h);
    const DloRecipe recipe = everyStepRecipe();
    engine.gradeImage(src, recipe, quality); // builds the cube once, as live frames would find it cached
    const Image &small = sourceOfSize(1280, 720);
    long peakExtraKb = 0;
    float seed = 0;
    Usage spent;
    for (auto _ : state) {
        if (between) {
            state.PauseTiming();
            Image frame = engine.gradeImage(small, recipe, *between, {}, std::nullopt, seed);
            benchmark::DoNotOptimize(frame.bitmap().constBits());
            state.ResumeTiming();
        }
        resetPeakMemory();
        const long before = readStatusKb("VmRSS");
        const Usage start = Usage::now();
        Image out = engine.gradeImage(src, recipe, quality, {}, std::nullopt, seed);
        benchmark::DoNotOptimize(out.bitmap().constBits());
        const Usage end = Usage::now();
        spent.cpuMs += end.cpuMs - start.cpuMs;
        spent.faults += end.faults - start.faults;
        peakExtraKb = std::max(peakExtraKb, readStatusKb("VmHWM") - before);
        seed = std::fmod(seed + 1, 1000.0f);
        // The result is freed outside the timed part, as a caller would after showing it.
        state.PauseTiming();
        out = Image();
        state.ResumeTiming();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["cpu_ms"] = spent.cpuMs / n;
    state.counters["faults"] = double(spent.faults) / n;
    labelOutputHash(state, [&] { return engine.gradeImage(src, recipe, quality, {}, std::nullopt, 0).bitmap(); });
    state.counters["peak_extra_MB"] = double(peakExtraKb) / 1024.0;
    state.counters["MPix"] = double(w) * h / 1e6;
}

void BM_Preview720p(benchmark::State &s) { gradeBench(s, DloRenderQuality::preview, 1280, 720); }
void BM_Video1080p(benchmark::State &s) { gradeBench(s, DloRenderQuality::video, 1920, 1080); }
void BM_Full3MP(benchmark::State &s) { gradeBench(s, DloRenderQuality::full, 2016, 1512); }
void BM_Full12MP(benchmark::State &s) { gradeBench(s, DloRenderQuality::full, 4032, 3024); }
void BM_Full48MP(benchmark::State &s) { gradeBench(s, DloRenderQuality::full, 8064, 6048); }
void BM_Full12MPAfterPreview(benchmark::State &s)
{
    gradeBench(s, DloRenderQuality::full, 4032, 3024, DloRenderQuality::preview);
}

} // namespace

BENCHMARK(BM_Preview720p)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Video1080p)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Full3MP)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Full12MP)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Full48MP)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Full12MPAfterPreview)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
