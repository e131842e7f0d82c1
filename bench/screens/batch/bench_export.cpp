// The batch export with the real engines: 12 MP photos with the backdrop off (20) and on (3):
// seconds per photo, photos per second, cores used (CPU time over wall time), peak memory, the
// longest UI-thread gap a 5 ms heartbeat saw; and a 1080p30 clip
// through the graded video export (frames per second).
//
//   bench_export [benchmark flags]      the benchmarks; $BENCH_EXPORT_CLIP names the clip
//   bench_export cube <file>            the export recipe's colour cube, for ffmpeg's lut3d
//   bench_export photos <dir>           the batch's photos as p00.jpg ... (JPEG quality 92), for ffmpeg
//   bench_export samples <dir> <clip>   ten photos and the clip exported into a library folder
#include "support/StoreFixture.h"
#include "support/Heartbeat.h"
#include "support/CubeFile.h"
#include "support/PeakMemory.h"

#include "services/PhotoMetadataDatabase.h"
#include "screens/batch/BatchExportService.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

const char *kSamples[] = {"SampleHandbag", "SampleSneaker", "SamplePerfume", "SampleSerum", "SampleCardigan",
                          "SampleCroissantLatte"};

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

QImage sample(int i)
{
    return QImage(QStringLiteral(":/assets/samples/%1.jpg").arg(QLatin1String(kSamples[i % 6])));
}

// The batch: 12 MP photos made from the samples.
constexpr int kBatchPhotos = 20;
QImage batchPhoto(int i)
{
    return sample(i).scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

CatalogMediaItem photo(const QString &id, const QByteArray &bytes)
{
    CatalogMediaItem item;
    item.id = id;
    item.isSelected = true;
    item.customImageData = bytes;
    return item;
}

// A store, a library folder and an index in a temporary folder, and the service over them.
struct Exporter
{
    QTemporaryDir dir;
    StoreFixture fixture{dir.path()};
    FolderPhotoLibrary library;
    PhotoMetadataDatabase index{QDir(dir.path()).filePath("index.sqlite"), QDir(dir.path()).filePath("Thumbnails")};
    std::unique_ptr<BatchExportService> service;
    explicit Exporter(const QString &libraryFolder = {})
        : library(libraryFolder.isEmpty() ? QDir(dir.path()).filePath("Library") : libraryFolder)
    {
        fixture.start();
        fixture.store->setActiveRecipe(DloRecipe::defaultProductRecipe());
        fixture.store->setBatchAutoProductCode(true);
        service = std::make_unique<BatchExportService>(fixture.store.get(), &library, &index);
    }
    // Runs the store's selection to the end with the event loop turning; the UI thread's longest gap.
    qint64 run()
    {
        Heartbeat beat;
        if (!service->exportSelectedItems())
            return -1;
        while (service->isExporting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return beat.worst;
    }
};

void BM_ExportPhotos12MP(benchmark::State &state)
{
    const bool backdrop = state.range(0) != 0;
    const int count = backdrop ? 3 : kBatchPhotos;
    Exporter e;
    QList<CatalogMediaItem> items;
    for (int i = 0; i < count; ++i)
        items.append(photo(QStringLiteral("p%1").arg(i), jpeg(batchPhoto(i))));
    e.fixture.store->setCatalogItems(items);
    e.fixture.store->setBatchApplyStudioBackdrop(backdrop);
    e.fixture.store->setAspectRatio(DloAspectRatio::fourToFive);
    qint64 gap = 0;
    long peakKb = 0;
    long baseKb = 0;
    double seconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        resetPeakMemory();
        baseKb = std::max(baseKb, readStatusKb("VmRSS"));
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        gap = std::max(gap, e.run());
        seconds += timer.nsecsElapsed() / 1e9;
        cpuSeconds += processCpuSeconds() - cpuBefore;
        peakKb = std::max(peakKb, readStatusKb("VmHWM"));
    }
    state.counters["s_per_photo"] = seconds / double(state.iterations() * count);
    state.counters["photos_per_s"] = double(state.iterations() * count) / seconds;
    state.counters["cores_used"] = cpuSeconds / seconds;
    state.counters["ui_gap_ms"] = double(gap);
    state.counters["peak_rss_mb"] = peakKb / 1024.0;
    state.counters["rss_before_mb"] = baseKb / 1024.0;
}
BENCHMARK(BM_ExportPhotos12MP)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ExportVideo1080p30(benchmark::State &state)
{
    const QString clip = qEnvironmentVariable("BENCH_EXPORT_CLIP");
    if (clip.isEmpty()) {
        state.SkipWithError("BENCH_EXPORT_CLIP is not set");
        return;
    }
    Exporter e;
    CatalogMediaItem item;
    item.id = QStringLiteral("v1");
    item.isVideo = true;
    item.isSelected = true;
    item.videoFileURLString = clip;
    e.fixture.store->setCatalogItems({item});
    const int frames = qEnvironmentVariableIntValue("BENCH_EXPORT_CLIP_FRAMES");
    double best = 1e9;
    qint64 gap = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        gap = std::max(gap, e.run());
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        if (e.service->exportProgress() != 1)
            state.SkipWithError("the video was not saved");
    }
    state.counters["best_s"] = best;
    state.counters["fps"] = frames > 0 ? frames / best : 0;
    state.counters["ui_gap_ms"] = double(gap);
}
BENCHMARK(BM_ExportVideo1080p30)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// Ten photos (five on the studio podium, five cropped and stamped) and the clip, for looking at.
int exportSamples(const QString &folder, const QString &clip)
{
    Exporter e(folder);
    ShopWatermarkConfig watermark = e.fixture.store->shopWatermark();
    watermark.enabled = true;
    watermark.shopName = QStringLiteral("Rudiru Shop");
    e.fixture.store->setShopWatermark(watermark);
    for (int round = 0; round < 2; ++round) {
        QList<CatalogMediaItem> items;
        for (int i = 0; i < 5; ++i)
            items.append(photo(QStringLiteral("r%1p%2").arg(round).arg(i), jpeg(sample(round * 5 + i))));
        if (round == 1) {
            CatalogMediaItem video;
            video.id = QStringLiteral("v1");
            video.isVideo = true;
            video.isSelected = true;
            video.videoFileURLString = clip;
            items.append(video);
        }
        e.fixture.store->setCatalogItems(items);
        e.fixture.store->setBatchApplyStudioBackdrop(round == 0);
        e.fixture.store->setAspectRatio(round == 0 ? DloAspectRatio::fourToFive : DloAspectRatio::oneToOne);
        e.run();
        std::printf("round %d: %d saved\n", round, e.service->exportProgress());
    }
    std::printf("index records: %lld\n", static_cast<long long>(e.index.totalCount()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("cube"))
        return writeCubeFile(args[2], DloRecipe::defaultProductRecipe()) ? 0 : 1;
    if (args.size() == 3 && args[1] == QLatin1String("photos")) {
        for (int i = 0; i < kBatchPhotos; ++i)
            if (!batchPhoto(i).save(QDir(args[2]).filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                                    "JPEG", 92))
                return 1;
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("samples"))
        return exportSamples(args[2], args[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
