// The output path of a finished 12 MP still: centre crop, stamping (watermark, product-code
// badge and two text-art layers) and the JPEG export carrying the camera's metadata.
#include "services/OverlayStamper.h"
#include "services/PhotoExporter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

using imagekit::Image;

namespace {

// The benchmarks' common input, built on first use and then kept. Without the sample resource a
// flat colour takes its place; that compresses far more easily than a photo, so export times from
// the two sources can't be compared.
const Image &source12MP()
{
    static const Image image = [] {
        QImage sample(":/assets/samples/SampleHandbag.jpg");
        if (sample.isNull()) {
            sample = QImage(640, 480, QImage::Format_RGBA8888_Premultiplied);
            sample.fill(QColor(180, 170, 150));
        }
        return Image(sample.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }();
    return image;
}

// What a camera JPEG carries: make, dates, GPS and a thumbnail, read the way a capture reads it.
const PhotoMetadata &cameraMetadata()
{
    static const PhotoMetadata metadata = [] {
        QImage small(160, 120, QImage::Format_RGB32);
        small.fill(Qt::darkGray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "JPG");
        // The exporter's bytes are preferred. If it returns nothing, the plain JPEG saved above is
        // parsed instead.
        const auto exported = PhotoExporter::exportJPEGDataPreservingEXIF(Image(small));
        return PhotoMetadata::fromImageData(exported.value_or(bytes));
    }();
    return metadata;
}

// One single-line text and one with a line break, at different heights, so both kinds of layout
// are part of the stamp.
QList<TextArtLayer> layers()
{
    TextArtLayer price;
    price.text = QStringLiteral("$24.90");
    price.normalizedY = 0.2;
    TextArtLayer name;
    name.text = QStringLiteral("Leather Handbag\nSpring collection");
    name.normalizedY = 0.75;
    return {price, name};
}

ShopWatermarkConfig watermark()
{
    ShopWatermarkConfig config;
    config.shopName = QStringLiteral("Corner Shop");
    return config;
}

// Takes the image by value: BM_Stamp12MP passes a copy and keeps its source for the next pass,
// while the full path moves in a crop it no longer needs.
Image stamp(Image image)
{
    return OverlayStamper::renderCombinedOverlays(std::move(image), watermark(), QStringLiteral("SKU-0042"), ProductCodeConfig{},
                                                  layers(), false, DloLanguage::en);
}

// A square from 4000x3000 keeps 3000x3000 pixels, so this measures a real crop and not the case
// where the shape already fits.
void BM_Crop12MP(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PhotoExporter::crop(source12MP(), DloAspectRatio::oneToOne));
}

void BM_Stamp12MP(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(stamp(source12MP()));
}

// Exports the unstamped source, which keeps the cost of stamping out of this figure.
void BM_ExportJPEG12MP(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PhotoExporter::exportJPEGDataPreservingEXIF(source12MP(), cameraMetadata()));
}

// The target path: 12 MP in, cropped (Arg 1: to 1:1, 9 MP out; Arg 0: already 4:3, 12 MP out),
// stamped and exported.
void BM_CropStampExport12MP(benchmark::State &state)
{
    const DloAspectRatio aspect = state.range(0) ? DloAspectRatio::oneToOne : DloAspectRatio::fourToThree;
    for (auto _ : state) {
        // Every pass crops the source anew, since the crop is given away to the stamp on the next
        // line.
        Image cropped = PhotoExporter::crop(source12MP(), aspect);
        const Image stamped = stamp(std::move(cropped));
        benchmark::DoNotOptimize(PhotoExporter::exportJPEGDataPreservingEXIF(stamped, cameraMetadata()));
    }
}

} // namespace

// Wall time is reported because the default CPU time covers the main thread alone and would miss
// work done on other threads.
BENCHMARK(BM_Crop12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stamp12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportJPEG12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CropStampExport12MP)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The application object has to exist before a benchmark runs, as Qt needs it for the fonts of
    // the stamped text.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
