// Checks that a recipe survives being drawn as a QR code and found again in a photo, and that the
// shared card has the right texts, colours and layout. Tests build a recipe, draw it with
// generateQRCodeImage or renderPolaroidQRCard, paste it into a synthetic photo where needed, and
// read it back with detectRecipe or scanPhoto. The helpers keep no state and the noise has a fixed
// seed, so no test depends on another. ZX_USE_UTF8 has to be defined before the ZXing headers,
// because it makes their result text a std::string, which fromStdString needs.
#define ZX_USE_UTF8 1

#include "RudiruTest.h"
#include "tst_recipe.h"

#include "services/QRRecipeCodec.h"
#include "platform/imagekit/Orientation.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

using namespace QRRecipeCodec;

namespace {

DloRecipe tunedRecipe()
{
    DloRecipe r = DloRecipe::defaultFoodRecipe();
    r.name = QStringLiteral("Bánh mì sáng");
    r.strength = 73;
    r.autoCrispEnabled = false;
    r.exposure = -0.25;
    r.warmth = 9;
    r.hsl[HSLChannel::orange] = HSLAdjustment{6, -12, 4};
    r.hsl[HSLChannel::purple] = HSLAdjustment{-2, 30, -8};
    return r;
}

// A QR code of any text, drawn like a printed one (white margin) at `side` pixels.
QImage plainCode(const std::string &text, int side)
{
    // Zero width and height ask for the smallest matrix, one cell per module, with a margin of two
    // cells on each side; the size in pixels comes from the scaling below.
    const auto matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(text, 0, 0);
    QImage modules(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            modules.scanLine(y)[x] = matrix.get(x, y) ? 0 : 255;
    // The default fast scaling takes the nearest cell, so modules stay pure black and white;
    // smooth scaling would add grey edges.
    return modules.scaled(side, side);
}

// A mottled shop-table backdrop with the given codes pasted left to right.
QImage photoWith(const QList<QImage> &codes)
{
    QImage photo(1400, 900, QImage::Format_RGB32);
    // A fixed seed gives the same backdrop on every run, so a failed detection can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // Runs from 150 to 236 (150 + 2298 / 40 = 57 + 29 at the far corner), and the lowest
            // blue is 105, so no channel leaves 0 to 255 and wraps in qRgb.
            const int v = 150 + (x + y) / 40 + int(random.bounded(30));
            row[x] = qRgb(v, v - 20, v - 45);
        }
    }
    QPainter painter(&photo);
    int x = 120;
    // Two codes of 360 pixels cover x 120 to 479 and 680 to 1039. The caller must keep the row
    // within 1400 by 900, as the painter clips what lies outside.
    for (const QImage &code : codes) {
        painter.drawImage(x, 250, code);
        x += code.width() + 200;
    }
    return photo;
}

// Id and creation time are left out because each decode makes new ones. A mismatch returns from
// this helper alone: the failure is recorded, but the calling test goes on.
void compareRecipes(const DloRecipe &actual, const DloRecipe &expected)
{
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.presetId, expected.presetId);
    QCOMPARE(actual.strength, expected.strength);
    QCOMPARE(actual.backdropBright, expected.backdropBright);
    QCOMPARE(actual.crispClarity, expected.crispClarity);
    QCOMPARE(actual.autoCrispEnabled, expected.autoCrispEnabled);
    QCOMPARE(actual.trueColorLock, expected.trueColorLock);
    QCOMPARE(actual.exposure, expected.exposure);
    QCOMPARE(actual.warmth, expected.warmth);
    QCOMPARE(actual.hsl, expected.hsl);
}

// Both loops include the last row and column, since QRect::bottom() and right() are the last
// pixels inside. The area must lie within the image.
int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// Compares channel by channel and ignores alpha. The tolerance absorbs blending from smooth
// scaling and text edges.
bool near(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

// Sizes under 96 are raised to 96. The quiet border matches 8 percent of the side, cut to whole
// pixels: 7.68 gives 7, 17.92 gives 17 and 51.2 gives 51.
void RecipeImagesTest::qrImageGeometry_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("quiet");
    QTest::newRow("zero") << 0 << 96 << 7;
    QTest::newRow("below minimum") << 60 << 96 << 7;
    QTest::newRow("card size") << 224 << 224 << 17;
    QTest::newRow("large") << 640 << 640 << 51;
}

void RecipeImagesTest::qrImageGeometry()
{
    QFETCH(int, size);
    QFETCH(int, side);
    QFETCH(int, quiet);

    const imagekit::Image qr = generateQRCodeImage(tunedRecipe(), size);
    QCOMPARE(qr.scale(), 1.0);
    QCOMPARE(qr.orientation(), imagekit::Orientation::Up);
    const QImage image = qr.bitmap();
    QCOMPARE(image.size(), QSize(side, side));

    const QRect code(quiet, quiet, side - 2 * quiet, side - 2 * quiet);
    const auto isWhite = [](QColor c) { return c == Qt::white; };
    const QRect everything = image.rect();
    // Each strip is counted in full, so the corners are checked twice; for side 96 each strip must
    // hold 96 * 7 = 672 white pixels.
    QCOMPARE(countPixels(image, QRect(0, 0, side, quiet), isWhite), side * quiet);
    QCOMPARE(countPixels(image, QRect(0, side - quiet, side, quiet), isWhite), side * quiet);
    QCOMPARE(countPixels(image, QRect(0, 0, quiet, side), isWhite), side * quiet);
    QCOMPARE(countPixels(image, QRect(side - quiet, 0, quiet, side), isWhite), side * quiet);
    // Finder patterns sit in three corners of the code square; modules stay pure black and white.
    QCOMPARE(image.pixelColor(code.topLeft()), QColor(Qt::black));
    QCOMPARE(image.pixelColor(code.topRight()), QColor(Qt::black));
    QCOMPARE(image.pixelColor(code.bottomLeft()), QColor(Qt::black));
    // A single grey pixel fails this, which rules out smooth scaling of the modules and a code
    // drawn at fractional positions.
    QCOMPARE(countPixels(image, everything, [](QColor c) { return c != Qt::white && c != Qt::black; }), 0);
}

void RecipeImagesTest::qrRoundTrip()
{
    const DloRecipe recipe = tunedRecipe();
    const imagekit::Image code = generateQRCodeImage(recipe, 224);

    const auto detected = detectRecipe(code);
    QVERIFY(detected);
    compareRecipes(*detected, recipe);

    // Reads the code a second time with ZXing directly, so the error correction level and the
    // exact text are checked and not just the decoded recipe. Lum expects one byte per pixel,
    // hence the conversion. The view only points into grey, which must stay alive during the read,
    // and bytesPerLine covers row padding.
    const QImage grey = code.bitmap().convertToFormat(QImage::Format_Grayscale8);
    const auto result = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                         int(grey.bytesPerLine())));
    QVERIFY(result.isValid());
    QCOMPARE(QString::fromStdString(result.ecLevel()), QStringLiteral("M"));
    QCOMPARE(QString::fromStdString(result.text()), encodePayload(recipe));
}

void RecipeImagesTest::detectsRecipeAmongOtherCodes()
{
    const DloRecipe recipe = tunedRecipe();
    // The foreign code comes first from the left, at x 120 against 680, so a detector that stopped
    // at the first readable code would find no recipe.
    const QImage photo = photoWith({plainCode("https://other-app.example/promo?code=SALE50", 360),
                                    generateQRCodeImage(recipe, 360).bitmap()});
    // Quarter and half turns move whole pixels, while 17 degrees resamples the module edges and
    // enlarges the picture. At 180 degrees the recipe becomes the leftmost code.
    for (const qreal angle : {0.0, 90.0, 17.0, 180.0}) {
        const QImage turned = photo.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
        const auto detected = detectRecipe(imagekit::Image(turned));
        QVERIFY2(detected, qPrintable(QStringLiteral("rotated %1").arg(angle)));
        compareRecipes(*detected, recipe);
    }
}

void RecipeImagesTest::detectsInOrientedPhoto()
{
    const DloRecipe recipe = tunedRecipe();
    const QImage upright = photoWith({generateQRCodeImage(recipe, 360).bitmap()});
    // Stored as a phone writes a portrait shot with EXIF orientation 7 (its own inverse).
    const auto orientation = imagekit::orientationFromExif(7);
    const QImage stored = imagekit::applyOrientation(upright, orientation);
    // Confirms that applying the orientation twice restores the picture; the stored photo is only
    // a correct input if that holds.
    QCOMPARE(imagekit::applyOrientation(stored, orientation), upright);

    // The stored pixels are a mirror image of the scene, and the scale of 2.0 must not disturb
    // detection.
    const auto detected = detectRecipe(imagekit::Image(stored, 2.0, orientation));
    QVERIFY(detected);
    compareRecipes(*detected, recipe);
}

void RecipeImagesTest::damagedCodeGivesNothing()
{
    // Both codes are sharp and readable, so the empty result comes from their text: one has the
    // recipe prefix but ends in characters outside base64, the other is a plain address.
    const QImage photo = photoWith({plainCode("rudiru://recipe?r=eyJwIjoic2hvcF9wdXJl!!", 360),
                                    plainCode("https://other-app.example/", 300)});
    QVERIFY(!detectRecipe(imagekit::Image(photo)));
    // An image without pixels gives no recipe either.
    QVERIFY(!detectRecipe(imagekit::Image()));
}

void RecipeImagesTest::detectsSmallTiltedCode_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<qreal>("angle");
    QTest::newRow("150 px at 25 degrees") << 150 << qreal(25);
    QTest::newRow("130 px at 35 degrees") << 130 << qreal(35);
    QTest::newRow("200 px at 15 degrees") << 200 << qreal(15);
}

// A card photographed from afar: the code is small and tilted on the table.
void RecipeImagesTest::detectsSmallTiltedCode()
{
    QFETCH(int, side);
    QFETCH(qreal, angle);
    const DloRecipe recipe = tunedRecipe();
    // Turning enlarges the picture to its bounding box, about 199 pixels for 150 at 25 degrees.
    // The added corners are transparent, so the backdrop shows through them after pasting.
    const QImage code = generateQRCodeImage(recipe, side).bitmap().transformed(QTransform().rotate(angle),
                                                                               Qt::SmoothTransformation);
    const auto detected = detectRecipe(imagekit::Image(photoWith({code})));
    QVERIFY(detected);
    compareRecipes(*detected, recipe);
}

// Two recipe cards in one photo: the one nearest the top-left corner is read, whichever the
// detector meets first (it scans from the top, so a higher card further right comes first).
void RecipeImagesTest::twoRecipesGiveTheTopLeftOne()
{
    DloRecipe first = tunedRecipe();
    DloRecipe second = DloRecipe::defaultProductRecipe();
    second.name = QStringLiteral("Second card");
    const QImage a = generateQRCodeImage(first, 300).bitmap();
    const QImage b = generateQRCodeImage(second, 300).bitmap();
    // Swapping the recipes while keeping the places proves that position decides and not content.
    // The left card starts about 526 pixels from the corner (80, 520), the right one about 1002
    // (1000, 60).
    for (const bool swapped : {false, true}) {
        QImage photo = photoWith({});
        QPainter painter(&photo);
        painter.drawImage(80, 520, swapped ? b : a);  // left, lower
        painter.drawImage(1000, 60, swapped ? a : b); // right, higher
        // Painting has to end before the photo is handed on, since this painter would otherwise
        // stay open on it until the loop body ends.
        painter.end();
        const auto detected = detectRecipe(imagekit::Image(photo));
        QVERIFY(detected);
        compareRecipes(*detected, swapped ? second : first);
    }
}

// A picked photo is read with its long side at most kScanMaxSide; the whole photo is read again
// only when that finds nothing and the photo is within kScanMaxPixels.
void RecipeImagesTest::albumScanIsBounded_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<int>("codeSide");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QList<QSize>>("passes");
    // Halving leaves the code 600 pixels wide, so one pass is enough.
    QTest::newRow("code read in the reduced copy") << QSize(8000, 2000) << 1200 << true
                                                    << QList<QSize>{{4000, 1000}};
    // The reduction by three shrinks the code to 80 pixels and the first pass misses it. The photo
    // has 12 million pixels, which is within the bound, so a second pass reads it whole.
    QTest::newRow("fine code read in the whole photo") << QSize(12000, 1000) << 240 << true
                                                       << QList<QSize>{{4000, 333}, {12000, 1000}};
    // The same code is lost here, because 18 million pixels are over the bound and no second pass
    // follows.
    QTest::newRow("fine code in a photo over the bound") << QSize(12000, 1500) << 240 << false
                                                         << QList<QSize>{{4000, 500}};
    // The long side is already under 4000, so the first pass uses the photo unreduced.
    QTest::newRow("photo within the reduced size") << QSize(3000, 2000) << 240 << true
                                                   << QList<QSize>{{3000, 2000}};
}

void RecipeImagesTest::albumScanIsBounded()
{
    QFETCH(QSize, photo);
    QFETCH(int, codeSide);
    QFETCH(bool, found);
    QFETCH(QList<QSize>, passes);
    const DloRecipe recipe = tunedRecipe();
    // Lives outside the block below, so the large bitmap (72 MB for 12000 by 1500) is freed before
    // the scan and just the JPEG bytes remain.
    QByteArray bytes;
    {
        QImage image(photo, QImage::Format_RGB32);
        image.fill(QColor(210, 200, 185));
        // The temporary painter is gone at the end of this statement, before the image is saved.
        QPainter(&image).drawImage(photo.width() / 2, photo.height() / 4, generateQRCodeImage(recipe, codeSide).bitmap());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "JPEG", 95));
    }
    const PhotoScan scan = scanPhoto(bytes);
    // A photo without a recipe is still a photo read correctly, so this holds for the row that
    // finds nothing too.
    QCOMPARE(scan.problem, imagekit::PhotoReader::Problem::None);
    QCOMPARE(scan.recipe.has_value(), found);
    if (found)
        compareRecipes(*scan.recipe, recipe);
    QCOMPARE(scan.passes, passes);
}

void RecipeImagesTest::cardTexts_data()
{
    QTest::addColumn<double>("strength");
    QTest::addColumn<double>("crisp");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<QString>("presetId");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("shopLine");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("footer");

    const QString lockFooter = QStringLiteral("Auto Crisp Studio  \u2022  True-Color Lock");
    const QString plainFooter = QStringLiteral("Auto Crisp Studio  \u2022  Rudiru Recipe Card");
    // The card cuts percentages, 88.9 to 88 and 62.99 to 62, whereas the link rounds them.
    QTest::newRow("cut not rounded") << 88.9 << 62.99 << true << "shop_pure_flagship" << "Anh Shop"
                                     << "ANH SHOP"
                                     << QStringLiteral("Pure Flagship  \u2022  Strength 88%  \u2022  Crisp 62%")
                                     << lockFooter;
    // A shop name of blanks and line breaks counts as empty, and the house name takes its place.
    QTest::newRow("spaces give house name") << 40.0 << 0.0 << false << "food_dlo_fresh" << "   \n"
                                            << "DURADU ZIVERE"
                                            << QStringLiteral("Dlo Fresh  \u2022  Strength 40%  \u2022  Crisp 0%")
                                            << plainFooter;
    // An unknown preset id is shown as Pure Flagship. The shop name is trimmed and its accented
    // letters are capitalised too.
    QTest::newRow("vietnamese capitals") << 100.0 << 50.0 << false << "no_such_preset"
                                         << QStringLiteral(" bếp nhà mẹ ") << QStringLiteral("BẾP NHÀ MẸ")
                                         << QStringLiteral("Pure Flagship  \u2022  Strength 100%  \u2022  Crisp 50%")
                                         << plainFooter;
}

void RecipeImagesTest::cardTexts()
{
    QFETCH(double, strength);
    QFETCH(double, crisp);
    QFETCH(bool, lock);
    QFETCH(QString, presetId);
    QFETCH(QString, shop);

    DloRecipe recipe = DloRecipe::defaultProductRecipe();
    recipe.strength = strength;
    recipe.crispClarity = crisp;
    recipe.trueColorLock = lock;
    recipe.presetId = presetId;
    const RecipeCardTexts texts = recipeCardTexts(recipe, shop);
    QTEST(texts.shopLine, "shopLine");
    QTEST(texts.values, "values");
    QTEST(texts.footer, "footer");
    QCOMPARE(texts.name, recipe.name);
}

void RecipeImagesTest::cardLayout()
{
    // A 4:1 photo: only its middle quarter (red) may show in the square.
    QImage wide(1600, 400, QImage::Format_RGB32);
    QPainter(&wide).fillRect(0, 0, 600, 400, Qt::green);
    QPainter(&wide).fillRect(600, 0, 400, 400, Qt::red);
    QPainter(&wide).fillRect(1000, 0, 600, 400, Qt::blue);
    // Must be painted after the red, which it partly covers. It fills a quarter of the visible
    // square's width and height.
    QPainter(&wide).fillRect(600, 0, 100, 100, Qt::yellow); // marks the upright top-left

    DloRecipe recipe = tunedRecipe();
    recipe.name = QStringLiteral("A very long recipe name that must wrap onto further lines");
    // Stored on its side: the card must show it upright, so the 4:1 strip fills by height.
    const auto turned = imagekit::Orientation::Right;
    // Turning anticlockwise stores the strip as 400 by 1600, and Right tells the card to turn it
    // back.
    const imagekit::Image preview(wide.transformed(QTransform().rotate(-90)), 1.0, turned);
    const imagekit::Image rendered = renderPolaroidQRCard(recipe, preview, QStringLiteral("bếp nhà mẹ"));
    QCOMPARE(rendered.scale(), 1.0);
    const QImage card = rendered.bitmap();
    QCOMPARE(card.size(), QSize(900, 1180));
    // No transparent pixel may remain, not even around the rounded corners or in the shadow.
    QCOMPARE(countPixels(card, card.rect(), [](QColor c) { return c.alpha() != 255; }), 0);

    QCOMPARE(card.pixelColor(5, 5), QColor(0xF8, 0xF9, 0xFA));
    QCOMPARE(card.pixelColor(60, 860), QColor(Qt::white));
    QVERIFY(near(card.pixelColor(36, 600), QColor(0xE5, 0xE7, 0xEB), 14)); // border
    // The shadow falls below the card, not above it.
    QVERIFY(card.pixelColor(450, 1152).red() + 6 < card.pixelColor(450, 28).red());
    QVERIFY(card.pixelColor(450, 28).red() <= 0xF8);

    // Photo square: red edge to edge, rounded corners stay card-white.
    for (const QPoint p : {QPoint(76, 450), QPoint(823, 450), QPoint(450, 76), QPoint(450, 823)})
        QVERIFY2(near(card.pixelColor(p), Qt::red, 2), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    // If the orientation were ignored, the yellow mark would land at the bottom left, so this
    // point and the next would trade colours.
    QVERIFY(near(card.pixelColor(120, 120), Qt::yellow, 2));
    QVERIFY(near(card.pixelColor(120, 780), Qt::red, 2));
    QCOMPARE(card.pixelColor(75, 75), QColor(Qt::white));
    QCOMPARE(card.pixelColor(450, 840), QColor(Qt::white));

    // QR plate and code.
    QVERIFY(near(card.pixelColor(590, 970), QColor(0xE5, 0xE7, 0xEB), 14));
    QCOMPARE(card.pixelColor(600, 866), QColor(Qt::white));
    // The 224 pixel code starts at (596, 862) and has a quiet border of 17, so (613, 879) is the
    // outer corner of its first finder pattern.
    QCOMPARE(card.pixelColor(596 + 17, 862 + 17), QColor(Qt::black));
    const auto detected = detectRecipe(rendered);
    QVERIFY(detected);
    // The link may shorten a name this long, so the expected name is taken from the payload and
    // not from the recipe.
    QCOMPARE(detected->name, decodePayload(encodePayload(recipe))->name);

    // Each line in its colour, inside its box; the name's further lines are clipped away.
    const auto orange = [](QColor c) { return near(c, QColor(0xFF, 0x6B, 0x35), 30); };
    const auto ink = [](QColor c) { return near(c, QColor(0x11, 0x18, 0x27), 30); };
    const auto grey = [](QColor c) { return near(c, QColor(0x6B, 0x72, 0x80), 20); };
    const auto green = [](QColor c) { return near(c, QColor(0x10, 0xB9, 0x81), 30); };
    // The minimum counts are low because glyph shapes and edge blending depend on the fonts; they
    // prove that text is there, not how it looks.
    QVERIFY(countPixels(card, QRect(82, 868, 300, 28), orange) > 20);
    QVERIFY(countPixels(card, QRect(82, 902, 500, 56), ink) > 50);
    QCOMPARE(countPixels(card, QRect(82, 958, 500, 140), ink), 0);
    // This strip lies between the text column, which ends at x 581, and the QR plate; ink here
    // would mean that a line runs into the plate.
    QCOMPARE(countPixels(card, QRect(583, 902, 6, 180), ink), 0);
    QVERIFY(countPixels(card, QRect(82, 966, 500, 34), grey) > 20);
    QVERIFY(countPixels(card, QRect(82, 1016, 500, 32), green) > 20);
    // No green below its box shows that the footer stays on one line.
    QCOMPARE(countPixels(card, QRect(82, 1050, 500, 90), green), 0);
}

void RecipeImagesTest::cardWithEmptyNameAndNoPhoto()
{
    DloRecipe recipe = DloRecipe::defaultProductRecipe();
    recipe.name = QString();
    const imagekit::Image rendered = renderPolaroidQRCard(recipe, imagekit::Image(), QString());
    const QImage card = rendered.bitmap();
    QCOMPARE(card.size(), QSize(900, 1180));
    QCOMPARE(card.pixelColor(450, 450), QColor(Qt::white));
    // The name box stays blank: the card does not print a replacement for an empty name.
    QCOMPARE(countPixels(card, QRect(82, 902, 500, 56), [](QColor c) { return c != Qt::white; }), 0);
    QVERIFY(detectRecipe(rendered));
}

RUDIRU_TEST(RecipeImagesTest);
