#include "models/ProductCodeConfig.h"
#include "models/ShopWatermarkConfig.h"
#include "services/ProductCodeFormatter.h"
#include "services/ShopLogoImport.h"
#include "screens/settings/CameraSettingsViewModel.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A transparent picture with one opaque block, as PNG.
QByteArray blockPng(QSize size, QRect block, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(block, colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The settings sheet's live watermark preview: the sample photo with the shop name (or a 1024 px
// logo) and the next code's badge, as the background render draws it.
void renderPreview(benchmark::State &state, bool withLogo)
{
    ShopWatermarkConfig watermark;
    if (withLogo) {
        watermark.customLogoPNGData = blockPng({1024, 512}, {40, 40, 944, 432}, QColor("#FF6B35"));
        watermark.useCustomLogoImage = true;
    }
    ProductCodeConfig code;
    code.defaultAutoEnabled = true;
    code.codeTemplate = QStringLiteral("SKU: <xxxx>");
    code.nextSequence = 128;
    CameraSettingsViewModel::samplePhoto(); // decoded once per process, as in the application
    for (auto _ : state) {
        // The key's code text, computed per render; the counter is only read.
        const QString text = ProductCodeFormatter::format(code.codeTemplate, code.nextSequence).display;
        benchmark::DoNotOptimize(CameraSettingsViewModel::renderPreview(watermark, code, text, DloLanguage::en));
    }
    if (code.nextSequence != 128)
        state.SkipWithError("the preview advanced the product-code counter");
}

void BM_WatermarkPreviewShopName(benchmark::State &state) { renderPreview(state, false); }
void BM_WatermarkPreviewLogo(benchmark::State &state) { renderPreview(state, true); }

void BM_LogoFromPickedPhoto(benchmark::State &state)
{
    // A 12 MP photo with transparency picked as the logo: decoded, capped at 1024 px, as PNG.
    const QByteArray png = blockPng({4000, 3000}, {500, 500, 3000, 2000}, QColor("#3366CC"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ShopLogoImport::fromPicked(png));
}

} // namespace

BENCHMARK(BM_WatermarkPreviewShopName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatermarkPreviewLogo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogoFromPickedPhoto)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // text drawing needs the GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
