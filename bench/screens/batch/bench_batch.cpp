#include "services/QRRecipeCodec.h"
#include "screens/batch/BatchCatalogLoader.h"
#include "screens/batch/BatchCatalogStudioModel.h"
#include "screens/batch/PickedMediaImporter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A 12 MP product shot as a phone saves it.
QByteArray twelveMegapixelJpeg()
{
    static const QByteArray bytes = [] {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(QColor(236, 232, 226));
        QPainter painter(&photo);
        painter.setBrush(QColor(180, 96, 60));
        painter.drawEllipse(1300, 700, 1400, 1700);
        for (int i = 0; i < 40; ++i)
            painter.fillRect(100 * i, 2600, 60, 300, QColor(40 + i * 4, 90, 120));
        painter.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 90);
        return out;
    }();
    return bytes;
}

// A pick of 50 photos: checked, tile-decoded and turned into catalogue entries.
void importFiftyPhotos(benchmark::State &state)
{
    QList<PickedMedia> picks;
    for (int i = 0; i < 50; ++i)
        picks.append({PickedMediaType::Image, QString(), twelveMegapixelJpeg(), QStringLiteral("p.jpg")});
    QTemporaryDir folder;
    for (auto _ : state)
        benchmark::DoNotOptimize(PickedMediaImporter::importPick(picks, folder.path()));
}

void tileDecode480(benchmark::State &state)
{
    const QByteArray bytes = twelveMegapixelJpeg();
    for (auto _ : state)
        benchmark::DoNotOptimize(BatchCatalogLoader::decodeBounded(bytes, 480));
}

void focusedPreview(benchmark::State &state)
{
    CatalogMediaItem item;
    item.customImageData = twelveMegapixelJpeg();
    const bool backdrop = state.range(0) != 0;
    const DloRecipe recipe = DloRecipe::defaultProductRecipe();
    const BackdropCompositeConfig config;
    for (auto _ : state)
        benchmark::DoNotOptimize(BatchCatalogStudioModel::renderFocusedPreview(item, recipe, backdrop, config, {}));
}

void qrCode140(benchmark::State &state)
{
    const DloRecipe recipe = DloRecipe::defaultProductRecipe();
    for (auto _ : state)
        benchmark::DoNotOptimize(QRRecipeCodec::generateQRCodeImage(recipe, 140));
}

} // namespace

BENCHMARK(importFiftyPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(tileDecode480)->Unit(benchmark::kMillisecond);
BENCHMARK(focusedPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(qrCode140)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
