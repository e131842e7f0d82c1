/*
 * Measures the drawing of text-art layers: whole stamps on a 12 MP image, single layers, badges,
 * badge cache hits and text measuring. Most inputs come from one list of six layers, and the
 * benchmark argument picks a layer by its position there. Several benchmarks make one call before
 * the timed loop, so that first-use work such as resolving fonts isn't counted. The drawing
 * benchmarks also pass a freshly made picture to labelOutputHash, which ties a timing to the
 * output it belongs to.
 */
#include "support/BenchOutputHash.h"
#include "models/TextArtStylePreset.h"
#include "services/StudioBadgeCache.h"
#include "services/TextTemplateStore.h"
#include "services/TextArtRenderer.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// Position and scale are set after the preset is applied, so the values passed in win over any the
// preset may write.
TextArtLayer fromPreset(const QString &id, const QString &text, double x, double y, double scale)
{
    TextArtLayer l;
    l.text = text;
    TextArtStylePreset::preset(id).applyTo(l);
    l.normalizedX = x;
    l.normalizedY = y;
    l.scale = scale;
    return l;
}

// A heavy capture: four large styled texts (two outlined, one with a wide glow), the shop logo
// and the product code.
QList<TextArtLayer> sixLayers()
{
    // The order matters to the callers: 0 to 3 are the texts, 4 is the logo and 5 the product
    // code. badgeCacheHit takes number 1, the neon text, and stampBuiltInTemplate takes everything
    // from 4 on.
    QList<TextArtLayer> layers{
        fromPreset(QStringLiteral("tilted_sale_stamp"), QStringLiteral("GIẢM 30%"), 0.22, 0.15, 1.4),
        fromPreset(QStringLiteral("neon_glow"), QStringLiteral("Áo Cardigan Len Mềm"), 0.5, 0.62, 1.0),
        fromPreset(QStringLiteral("sticker_outline"), QStringLiteral("MỚI VỀ!"), 0.78, 0.3, 1.6),
        fromPreset(QStringLiteral("price_highlight"), QStringLiteral("299.000 ₫"), 0.5, 0.78, 1.5),
    };
    TextArtLayer logo;
    logo.kind = CanvasLayerKind::logoDecoration;
    logo.text = QStringLiteral("Duradu Studio");
    logo.fontSizeRatio = 0.036;
    logo.normalizedX = 0.78;
    logo.normalizedY = 0.08;
    layers << logo;
    TextArtLayer code = logo; // a fresh layer here trips a false uninitialised-use warning in GCC 12
    // The copy brings the logo's id along, so it needs a new one to count as a layer of its own.
    // Whatever isn't overwritten below stays as in the logo.
    code.id = QUuid::createUuid();
    code.kind = CanvasLayerKind::skuDecoration;
    code.text = QStringLiteral("Mã SP: 0042");
    code.fontSizeRatio = 0.04;
    code.normalizedX = 0.85;
    code.normalizedY = 0.93;
    layers << code;
    return layers;
}

void stamp12MPSixLayers(benchmark::State &state)
{
    const QList<TextArtLayer> layers = sixLayers();
    QImage image(4000, 3000, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(180, 170, 160));
    TextArtRenderer::drawLayers(layers, image, DloLanguage::vi); // fonts resolved outside the loop
    for (auto _ : state) {
        // Each pass draws over the result of the one before; the image isn't cleared, which keeps
        // the fill out of the measured time.
        TextArtRenderer::drawLayers(layers, image, DloLanguage::vi);
        benchmark::DoNotOptimize(image.constBits());
    }
    // The loop's image has been drawn on many times, and half-transparent edges grow denser with
    // each pass. A clean image drawn once gives the same pixels however many passes were run.
    labelOutputHash(state, [&] {
        QImage fresh(image.size(), image.format());
        fresh.fill(QColor(180, 170, 160));
        TextArtRenderer::drawLayers(layers, fresh, DloLanguage::vi);
        return fresh;
    });
}

void badgeRasterScale3(benchmark::State &state)
{
    const TextArtLayer layer = sixLayers().at(state.range(0));
    const QSizeF canvas(360, 480);
    TextArtRenderer::rasterizeLayerBadge(layer, canvas, 3, DloLanguage::vi);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextArtRenderer::rasterizeLayerBadge(layer, canvas, 3, DloLanguage::vi));
    labelOutputHash(state, [&] {
        const auto badge = TextArtRenderer::rasterizeLayerBadge(layer, canvas, 3, DloLanguage::vi);
        // The rasterizer may return no badge; a null image then stands for the output.
        return badge ? badge->image : QImage();
    });
}

void badgeCacheHit(benchmark::State &state)
{
    const TextArtLayer layer = sixLayers().at(1);
    // Fills the cache, so the loop repeats a request with the same layer, canvas, scale and
    // language and measures the lookup, not the drawing.
    StudioBadgeCache::shared().badge(layer, QSizeF(360, 480), 3, DloLanguage::vi);
    for (auto _ : state)
        benchmark::DoNotOptimize(StudioBadgeCache::shared().badge(layer, QSizeF(360, 480), 3, DloLanguage::vi));
}

void measureLayer(benchmark::State &state)
{
    const TextArtLayer layer = sixLayers().at(state.range(0));
    TextArtRenderer::measure(layer, QSizeF(360, 480), DloLanguage::vi);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextArtRenderer::measure(layer, QSizeF(360, 480), DloLanguage::vi));
}

} // namespace

// A shipped template as the camera stamps it, with the shop logo and the product code.
void stampBuiltInTemplate(benchmark::State &state)
{
    const auto templates = TextTemplateStore::builtInTemplates(DloLanguage::vi, DloCurrencyPreference::vnd,
                                                               ProductCodeBadgeStyle::darkGlass);
    // The argument is the template's position, so the list must hold at least six for the range 0
    // to 5 registered below.
    QList<TextArtLayer> layers = templates.at(state.range(0)).instantiateLayers(QStringLiteral("SP-0042"), true);
    // Leaves out the four texts and keeps the last two layers, the logo and the product code.
    const QList<TextArtLayer> extras = sixLayers().mid(4);
    layers += extras;
    state.counters["layers"] = double(layers.size());
    QImage image(4000, 3000, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(180, 170, 160));
    TextArtRenderer::drawLayers(layers, image, DloLanguage::vi);
    for (auto _ : state) {
        TextArtRenderer::drawLayers(layers, image, DloLanguage::vi);
        benchmark::DoNotOptimize(image.constBits());
    }
    labelOutputHash(state, [&] {
        QImage fresh(image.size(), image.format());
        fresh.fill(QColor(180, 170, 160));
        TextArtRenderer::drawLayers(layers, fresh, DloLanguage::vi);
        return fresh;
    });
}
BENCHMARK(stampBuiltInTemplate)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Where the time of the full stamp goes, one layer at a time.
void stampOneLayer(benchmark::State &state)
{
    // Position, size and background match stamp12MPSixLayers, so the six results can be set
    // against the full stamp.
    const QList<TextArtLayer> layers{sixLayers().at(state.range(0))};
    QImage image(4000, 3000, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(180, 170, 160));
    for (auto _ : state) {
        TextArtRenderer::drawLayers(layers, image, DloLanguage::vi);
        benchmark::DoNotOptimize(image.constBits());
    }
    labelOutputHash(state, [&] {
        QImage fresh(image.size(), image.format());
        fresh.fill(QColor(180, 170, 160));
        TextArtRenderer::drawLayers(layers, fresh, DloLanguage::vi);
        return fresh;
    });
}
BENCHMARK(stampOneLayer)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(stamp12MPSixLayers)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, which gives six runs, one per entry of sixLayers(). A change to
// the length of that list has to be followed here.
BENCHMARK(badgeRasterScale3)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(badgeCacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(measureLayer)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Qt reads this variable while the application object is constructed, so it must be set before
    // that. The offscreen platform lets the benchmarks run without a display, and a value already
    // given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
