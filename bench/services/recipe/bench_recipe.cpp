/*
 * Measures the sharing of recipes as links and QR codes: encoding, decoding, drawing a code,
 * finding one in a photo and rendering a card. All of them start from the same tuned recipe, and
 * the photo is made with the codec's own generator. Inputs are prepared ahead of each timed loop,
 * so a figure covers one codec call.
 */
#include "services/QRRecipeCodec.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// The accents and emoji take several bytes each in UTF-8, and two hues differ from the default, so
// the payload is larger than that of a plain recipe.
DloRecipe tunedRecipe()
{
    DloRecipe r = DloRecipe::defaultFoodRecipe();
    r.name = QStringLiteral("Bánh mì sáng sớm 🥖☕ ngon tuyệt");
    r.hsl[HSLChannel::orange] = HSLAdjustment{6, -12, 4};
    r.hsl[HSLChannel::purple] = HSLAdjustment{-2, 30, -8};
    return r;
}

// A 12 MP shop photo with the recipe code in one corner, as picked from the photo library.
imagekit::Image photoWithCode()
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(196, 170, 140));
    QPainter painter(&photo);
    // With a side of 700 the code ends at x 3600 and y 2700, inside the 4000x3000 photo.
    painter.drawImage(2900, 2000, QRRecipeCodec::generateQRCodeImage(tunedRecipe(), 700).bitmap());
    // Painting must end before the image is handed on, so that no painter is still active on it.
    painter.end();
    return imagekit::Image(photo);
}

void encodeLink(benchmark::State &state)
{
    const DloRecipe recipe = tunedRecipe();
    for (auto _ : state)
        benchmark::DoNotOptimize(QRRecipeCodec::encodePayload(recipe));
}

void decodeLink(benchmark::State &state)
{
    const QString link = QRRecipeCodec::encodePayload(tunedRecipe());
    for (auto _ : state)
        benchmark::DoNotOptimize(QRRecipeCodec::decodePayload(link));
}

void generateQR(benchmark::State &state)
{
    const DloRecipe recipe = tunedRecipe();
    for (auto _ : state)
        benchmark::DoNotOptimize(QRRecipeCodec::generateQRCodeImage(recipe, 224));
}

void detectInPhoto(benchmark::State &state)
{
    const imagekit::Image photo = photoWithCode();
    for (auto _ : state)
        benchmark::DoNotOptimize(QRRecipeCodec::detectRecipe(photo));
}

void renderCard(benchmark::State &state)
{
    const DloRecipe recipe = tunedRecipe();
    // The card gets a full 12 MP picture as its preview, not a small one.
    const imagekit::Image preview = photoWithCode();
    for (auto _ : state)
        benchmark::DoNotOptimize(QRRecipeCodec::renderPolaroidQRCard(recipe, preview, QStringLiteral("Bếp nhà mẹ")));
}

} // namespace

BENCHMARK(encodeLink);
BENCHMARK(decodeLink);
BENCHMARK(generateQR)->Unit(benchmark::kMicrosecond);
BENCHMARK(detectInPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(renderCard)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // fonts for the card
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
