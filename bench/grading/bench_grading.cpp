// Grading at every quality with every step on: a film preset with halation and
// grain, Auto Crisp on, strength below 100 so the dissolve runs too.
#include "../BenchOutputHash.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/RowBands.h"
#include "services/AutoCrispGradingEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <map>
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

long readStatusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void gradeBench(benchmark::State &state, DloRenderQuality quality, int w, int h)
{
    const int threads = int(state.range(0));
    AutoCrispGradingEngine &engine = AutoCrispGradingEngine::shared();
    engine.setThreadCount(threads);
    imagekit::setThreadCount(threads);
    const Image &src = sourceOfSize(w, h);
    const DloRecipe recipe = everyStepRecipe();
    engine.gradeImage(src, recipe, quality); // builds the cube once, as live frames would find it cached
    long peakExtraKb = 0;
    float seed = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = readStatusKb("VmRSS");
        Image out = engine.gradeImage(src, recipe, quality, {}, std::nullopt, seed);
        benchmark::DoNotOptimize(out.bitmap().constBits());
        peakExtraKb = std::max(peakExtraKb, readStatusKb("VmHWM") - before);
        seed = std::fmod(seed + 1, 1000.0f);
    }
    labelOutputHash(state, [&] { return engine.gradeImage(src, recipe, quality, {}, std::nullopt, 0).bitmap(); });
    state.counters["peak_extra_MB"] = double(peakExtraKb) / 1024.0;
    state.counters["MPix"] = double(w) * h / 1e6;
}

void BM_Preview720p(benchmark::State &s) { gradeBench(s, DloRenderQuality::preview, 1280, 720); }
void BM_Video1080p(benchmark::State &s) { gradeBench(s, DloRenderQuality::video, 1920, 1080); }
void BM_Full3MP(benchmark::State &s) { gradeBench(s, DloRenderQuality::full, 2016, 1512); }
void BM_Full12MP(benchmark::State &s) { gradeBench(s, DloRenderQuality::full, 4032, 3024); }
void BM_Full48MP(benchmark::State &s) { gradeBench(s, DloRenderQuality::full, 8064, 6048); }

} // namespace

BENCHMARK(BM_Preview720p)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Video1080p)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Full3MP)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Full12MP)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Full48MP)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
