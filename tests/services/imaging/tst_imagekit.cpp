/*
 * Compares the image kit's filters with results worked out independently: per-pixel formulas, a
 * double-precision cube lookup, and single pixels calculated by hand. Inputs are flat fields,
 * steps, single dots, or random images from fixed seeds, so a failure repeats exactly. Float
 * images with four channels hold colour premultiplied by alpha, and the formulas divide and
 * multiply by alpha where a filter works on plain colour. The tolerances separate float rounding
 * from real errors; where exact equality is demanded, the operation must copy or reproduce values
 * unchanged.
 */
#include "RudiruTest.h"
#include "platform/imagekit/ImageKit.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace imagekit;

namespace {

// The same seed gives the same image. With `opaque` off, alpha is random too and the colours are
// multiplied by it, so no colour exceeds its alpha.
FloatImage randomImage(int w, int h, quint32 seed, bool opaque = true)
{
    QRandomGenerator rng(seed);
    FloatImage img(w, h, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = img.pixel(x, y);
            const float a = opaque ? 1.0f : float(rng.bounded(1.0));
            for (int c = 0; c < 3; ++c)
                p[c] = float(rng.bounded(1.0)) * a;
            p[3] = a;
        }
    return img;
}

double maxDifference(const FloatImage& a, const FloatImage& b)
{
    // Images of different shape get a value far above any tolerance used here, so the caller's
    // check fails without a separate size test.
    if (a.width() != b.width() || a.height() != b.height() || a.channels() != b.channels())
        return 1e9;
    double worst = 0;
    // Goes through row pointers, which makes no assumption that one row follows the last directly
    // in memory.
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * a.channels(); ++i)
            worst = std::max(worst, double(std::abs(a.row(y)[i] - b.row(y)[i])));
    return worst;
}

// A cube whose entries are an arbitrary smooth function, and the same function
// interpolated trilinearly in double precision as the reference.
ColorCube testCube(int dim, bool identity)
{
    auto data = std::make_shared<std::vector<float>>(std::size_t(dim) * dim * dim * 4);
    // The cube shares the vector instead of copying it, so the entries written below through
    // `data` are the ones the cube reads.
    ColorCube cube{dim, data};
    for (int b = 0; b < dim; ++b)
        for (int g = 0; g < dim; ++g)
            for (int r = 0; r < dim; ++r) {
                // Dividing by dim - 1 puts the last entry exactly at 1. It also means that dim
                // must be at least 2.
                const double fr = r / double(dim - 1), fg = g / double(dim - 1), fb = b / double(dim - 1);
                float* e = data->data() + cube.offset(r, g, b);
                if (identity) {
                    e[0] = float(fr);
                    e[1] = float(fg);
                    e[2] = float(fb);
                } else {
                    // The three outputs mix the inputs differently, so a lookup that swaps two
                    // axes gives wrong colours. The results stay between 0 and 1: red, for
                    // example, ends at 0.9 + 0.05 = 0.95.
                    e[0] = float(std::pow(fr, 0.8) * 0.9 + 0.05 * fb);
                    e[1] = float(0.5 + 0.5 * std::sin(3 * fg + fr));
                    e[2] = float(fb * fb);
                }
                e[3] = 1.0f;
            }
    return cube;
}

// Adds up the eight entries around the colour, each weighted by its closeness on the three axes.
// It takes plain colour, not premultiplied, and clamps it to 0 to 1.
std::array<double, 3> referenceLookup(const ColorCube& cube, double r, double g, double b)
{
    const int n = cube.dimension;
    const auto split = [n](double v, int& i, double& f) {
        const double s = std::clamp(v, 0.0, 1.0) * (n - 1);
        // Holding the index at n - 2 keeps the upper neighbour inside the cube. With n = 33 and v
        // = 1, s is 32, i becomes 31 and f becomes 1, so the last entry gets the full weight.
        i = std::min(int(s), n - 2);
        f = s - i;
    };
    int ir, ig, ib;
    double fr, fg, fb;
    split(r, ir, fr);
    split(g, ig, fg);
    split(b, ib, fb);
    std::array<double, 3> out{};
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number choose the lower or upper neighbour on each axis:
        // corner 5, binary 101, is upper red, lower green, upper blue.
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
        // On each axis the two weights add up to 1, so the eight products do as well and a
        // constant cube comes back unchanged.
        const double w = (dr ? fr : 1 - fr) * (dg ? fg : 1 - fg) * (db ? fb : 1 - fb);
        const float* e = cube.data->data() + cube.offset(ir + dr, ig + dg, ib + db);
        for (int c = 0; c < 3; ++c)
            out[c] += w * e[c];
    }
    return out;
}

} // namespace

class ImageKitTest : public QObject {
    Q_OBJECT
private slots:
    void orientation_data()
    {
        QTest::addColumn<int>("tag");
        // Expected source coordinates of the displayed pixel (x, y) of a W x H bitmap,
        // as a code: 0 (x, y), 1 (W-1-x, y), 2 (W-1-x, H-1-y), 3 (x, H-1-y),
        // 4 (y, x), 5 (y, H-1-x), 6 (W-1-y, H-1-x), 7 (W-1-y, x).
        QTest::addColumn<int>("mapping");
        // Tags 1 to 8 are the EXIF orientation values; those from 5 on exchange width and height.
        QTest::newRow("up") << 1 << 0;
        QTest::newRow("up mirrored") << 2 << 1;
        QTest::newRow("down") << 3 << 2;
        QTest::newRow("down mirrored") << 4 << 3;
        QTest::newRow("left mirrored") << 5 << 4;
        QTest::newRow("right") << 6 << 5;
        QTest::newRow("right mirrored") << 7 << 6;
        QTest::newRow("left") << 8 << 7;
    }
    void orientation()
    {
        QFETCH(int, tag);
        QFETCH(int, mapping);
        // Unequal sides let the size check notice a missing or needless exchange of axes.
        const int W = 3, H = 2;
        QImage stored(W, H, QImage::Format_RGBA8888);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                stored.setPixel(x, y, qRgb(x * 80, y * 80, 7));
        const Orientation o = orientationFromExif(tag);
        const QImage shown = applyOrientation(stored, o);
        const bool swaps = orientationSwapsAxes(o);
        QCOMPARE(shown.size(), swaps ? QSize(H, W) : QSize(W, H));
        // An image reports its size as shown, without having its pixels turned first.
        QCOMPARE(Image(stored, 1, o).pixelSize(), shown.size());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                QPoint src;
                switch (mapping) {
                case 0: src = {x, y}; break;
                case 1: src = {W - 1 - x, y}; break;
                case 2: src = {W - 1 - x, H - 1 - y}; break;
                case 3: src = {x, H - 1 - y}; break;
                case 4: src = {y, x}; break;
                // For a clockwise turn the shown corner (0, 0) comes from (0, H-1): the stored
                // bottom left moves to the top left.
                case 5: src = {y, H - 1 - x}; break;
                case 6: src = {W - 1 - y, H - 1 - x}; break;
                default: src = {W - 1 - y, x}; break;
                }
                QCOMPARE(shown.pixel(x, y), stored.pixel(src));
            }
    }

    void byteRoundTripIsExact()
    {
        QImage bitmap(17, 5, QImage::Format_RGBA8888_Premultiplied);
        QRandomGenerator rng(3);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 17; ++x) {
                // Colours are drawn from 0 to a, since a premultiplied colour above its alpha
                // would not be a valid pixel.
                const int a = rng.bounded(256);
                bitmap.setPixel(x, y, qRgba(rng.bounded(a + 1), rng.bounded(a + 1), rng.bounded(a + 1), a));
            }
        const Image image(bitmap, 2.0);
        // The float image is given no scale to keep, so the caller hands it over again on the way
        // back.
        const Image back = FloatImage::fromImage(image).toImage(2.0);
        QCOMPARE(back.bitmap(), image.bitmap());
        QCOMPARE(back.scale(), 2.0);
    }

    void pixelFiltersMatchFormulas()
    {
        // Both inputs are partly transparent, because several of these formulas would look right
        // on opaque pixels even with alpha handled wrongly.
        const FloatImage src = randomImage(9, 7, 11, false);
        const FloatImage top = randomImage(9, 7, 12, false);
        // Exposure counts in stops: half a stop multiplies colour by 2^0.5, the square root of 2
        // used below, and leaves alpha alone.
        const FloatImage exposed = exposureAdjust(src, 0.5);
        // One stop doubles the colours before they are limited to 0.1 to 0.6. Alpha has its own
        // limits of 0 to 1, which change nothing here.
        const FloatImage clamped = colorClamp(exposureAdjust(src, 1.0), {0.1f, 0.1f, 0.1f, 0.0f}, {0.6f, 0.6f, 0.6f, 1.0f});
        const FloatImage mixed = dissolve(src, top, 0.3);
        const FloatImage screened = screenBlend(top, src);
        const FloatImage over = sourceOver(top, src);
        // Each vector lists how much of red, green, blue and alpha goes into one output channel.
        // New red is 0.5 r + 0.2 g + 0.1 a, plus 0.1 from the bias.
        const Vec4 rv{0.5f, 0.2f, 0.0f, 0.1f}, gv{0.0f, 1.0f, 0.3f, 0.0f}, bv{-1.0f, 0.0f, 0.5f, 0.0f};
        const Vec4 av{0.0f, 0.0f, 0.0f, 0.8f}, bias{0.1f, 0.0f, 0.2f, 0.1f};
        const FloatImage matrixed = colorMatrix(src, rv, gv, bv, av, bias);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                const float* s = src.pixel(x, y);
                const float* t = top.pixel(x, y);
                for (int c = 0; c < 4; ++c) {
                    const float expectedExposure = c < 3 ? s[c] * std::sqrt(2.0f) : s[c];
                    QVERIFY(std::abs(exposed.pixel(x, y)[c] - expectedExposure) < 1e-5f);
                    const float pushed = c < 3 ? s[c] * 2 : s[c];
                    QVERIFY(std::abs(clamped.pixel(x, y)[c] - std::clamp(pushed, c < 3 ? 0.1f : 0.0f, c < 3 ? 0.6f : 1.0f)) < 1e-6f);
                    // At 0.3 the result has moved three tenths of the way from the first image to
                    // the second.
                    QVERIFY(std::abs(mixed.pixel(x, y)[c] - (s[c] + (t[c] - s[c]) * 0.3f)) < 1e-6f);
                    QVERIFY(std::abs(screened.pixel(x, y)[c] - (t[c] + s[c] - t[c] * s[c])) < 1e-6f);
                    // The lower image shows through by what the upper one's alpha leaves free; the
                    // upper colours are added as they are, being premultiplied already.
                    QVERIFY(std::abs(over.pixel(x, y)[c] - (t[c] + s[c] * (1 - t[3]))) < 1e-6f);
                }
                const float a = s[3];
                // The matrix works on plain colour, so alpha is divided out first. A fully
                // transparent pixel has no colour to recover and counts as black.
                const float u[4] = {a > 0 ? s[0] / a : 0, a > 0 ? s[1] / a : 0, a > 0 ? s[2] / a : 0, a};
                const auto dot = [&](const Vec4& v) { return v[0] * u[0] + v[1] * u[1] + v[2] * u[2] + v[3] * u[3]; };
                const float na = dot(av) + bias[3];
                // The limited alpha is used for multiplying the colours, while the alpha channel
                // itself is compared with the unlimited value. With this matrix it runs from 0.1
                // to 0.9, so the two agree.
                const float pa = std::clamp(na, 0.0f, 1.0f);
                const float* m = matrixed.pixel(x, y);
                // The tolerance is wider than for the other filters because dividing by a small
                // alpha magnifies rounding errors.
                QVERIFY(std::abs(m[0] - (dot(rv) + bias[0]) * pa) < 1e-4f);
                QVERIFY(std::abs(m[1] - (dot(gv) + bias[1]) * pa) < 1e-4f);
                QVERIFY(std::abs(m[2] - (dot(bv) + bias[2]) * pa) < 1e-4f);
                QVERIFY(std::abs(m[3] - na) < 1e-5f);
            }
    }

    void sourceOverPlacesAndClips()
    {
        const FloatImage bottom = FloatImage::filled(6, 4, 4, 0.2f, 0.2f, 0.2f, 1.0f);
        const FloatImage top = FloatImage::filled(4, 4, 4, 1.0f, 0.0f, 0.0f, 1.0f);
        // Shifted right by 4 and up by 2, the upper image covers columns 4 and 5 and rows 0 and 1
        // of the lower one. The rest of it falls outside and is dropped; the result keeps the
        // lower image's size.
        const FloatImage out = sourceOver(top, bottom, QPoint(4, -2));
        QCOMPARE(out.width(), 6);
        QCOMPARE(out.pixel(3, 0)[0], 0.2f);
        QCOMPARE(out.pixel(4, 0)[0], 1.0f);
        QCOMPARE(out.pixel(5, 1)[0], 1.0f);
        // One row below the covered part, the lower image is untouched.
        QCOMPARE(out.pixel(5, 2)[0], 0.2f);
    }

    void temperatureAndTintDirection()
    {
        // Equal source and target whites must give the identity matrix. In a 3 x 3 matrix stored
        // as nine values, the diagonal is at 0, 4 and 8, the multiples of 4.
        const auto same = temperatureAndTintMatrix(6500, 0, 6500, 0);
        for (int i = 0; i < 9; ++i)
            QVERIFY(std::abs(same[i] - (i % 4 == 0 ? 1.0 : 0.0)) < 1e-9);

        // Starts from a neutral grey with three equal channels, so any difference between them
        // afterwards is the filter's doing.
        const auto greyAfter = [](double kelvin, double tint) {
            const FloatImage grey = FloatImage::filled(2, 2, 4, 0.5f, 0.5f, 0.5f, 1.0f);
            const FloatImage out = temperatureAndTint(grey, kelvin, tint);
            return std::array<float, 3>{out.pixel(0, 0)[0], out.pixel(0, 0)[1], out.pixel(0, 0)[2]};
        };
        const auto warm = greyAfter(8000, 0);
        // A higher temperature warms the picture: red rises and blue falls. A lower one does the
        // opposite.
        QVERIFY(warm[0] > 0.5f && warm[2] < 0.5f);
        const auto cool = greyAfter(5000, 0);
        QVERIFY(cool[0] < 0.5f && cool[2] > 0.5f);
        // Positive tint goes towards magenta, so green ends below both red and blue.
        const auto magenta = greyAfter(6500, 15);
        QVERIFY(magenta[1] < magenta[0] && magenta[1] < magenta[2]);
        // The white's luminance is kept by the adaptation.
        const double y = luminance(warm[0], warm[1], warm[2]);
        QVERIFY(std::abs(y - 0.5) < 0.02);
    }

    void colorCubeMatchesTrilinearReference()
    {
        const ColorCube identity = testCube(33, true);
        const FloatImage src = randomImage(40, 30, 5, false);
        // Through an identity cube, even partly transparent pixels must come back the same: alpha
        // is divided out before the lookup and multiplied in again after it.
        QVERIFY(maxDifference(applyColorCube(src, identity), src) < 2e-6);

        const ColorCube cube = testCube(33, false);
        const FloatImage out = applyColorCube(src, cube);
        QImage bitmap(40, 30, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const float* s = src.pixel(x, y);
                // Builds an opaque bitmap from the plain colours, with a different top value for
                // each channel so that the three cover different stretches of the cube.
                bitmap.setPixel(x, y, qRgba(int(s[0] / s[3] * 200), int(s[1] / s[3] * 255), int(s[2] / s[3] * 90), 255));
            }
        const Image bytes = applyColorCube(Image(bitmap), cube);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const float* s = src.pixel(x, y);
                const auto ref = referenceLookup(cube, s[0] / s[3], s[1] / s[3], s[2] / s[3]);
                // The reference gives plain colour and is multiplied by the pixel's alpha to match
                // the premultiplied output.
                for (int c = 0; c < 3; ++c)
                    QVERIFY(std::abs(out.pixel(x, y)[c] - ref[c] * s[3]) < 1e-5);
                QVERIFY(std::abs(out.pixel(x, y)[3] - s[3]) < 1e-6);

                // Reads the stored bytes back. They were truncated when written, so a reference
                // taken from the float source would start from a slightly different colour.
                const QRgb in = bitmap.pixel(x, y);
                const auto refBytes = referenceLookup(cube, qRed(in) / 255.0, qGreen(in) / 255.0, qBlue(in) / 255.0);
                const std::uint8_t* b = bytes.view().pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    QVERIFY(std::abs(b[c] - refBytes[c] * 255) <= 0.5 + 0.02); // fixed-point lerps
            }
    }

    void colorCubeWithEntriesBeyondOneClampsAfterInterpolating()
    {
        ColorCube cube = testCube(5, false);
        // Works on a copy of the table and then points the cube to it, so the brighter entries
        // replace the first set as a whole.
        auto bright = std::make_shared<std::vector<float>>(*cube.data);
        for (std::size_t i = 0; i < bright->size(); ++i)
            if (i % 4 != 3)
                (*bright)[i] *= 1.4f;
        cube.data = bright;
        QImage bitmap(16, 16, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                bitmap.setPixel(x, y, qRgba(x * 17, y * 17, 255 - x * 8, 255));
        const Image out = applyColorCube(Image(bitmap), cube);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb in = bitmap.pixel(x, y);
                const auto ref = referenceLookup(cube, qRed(in) / 255.0, qGreen(in) / 255.0, qBlue(in) / 255.0);
                // The reference limits the colour after interpolating. Halfway between entries of
                // 0.9 and 1.3 that gives 1.1, limited to 255; limiting the entries first would
                // give 0.95, about 242.
                for (int c = 0; c < 3; ++c)
                    QVERIFY(std::abs(out.view().pixel(x, y)[c] - std::clamp(ref[c], 0.0, 1.0) * 255) <= 0.5 + 1e-3);
            }
    }

    void gaussianBlurKeepsLevelsAndMatchesKernel()
    {
        // A flat image stays flat right up to its edges: nothing dark is pulled in.
        const FloatImage flat = FloatImage::filled(30, 20, 4, 0.7f, 0.4f, 0.2f, 1.0f);
        QVERIFY(maxDifference(gaussianBlur(flat, 6), flat) < 1e-5);

        // Blurring a single lit pixel writes out the kernel itself. At 20 pixels from every side,
        // the border has no influence.
        FloatImage impulse(41, 41, 1);
        impulse.pixel(20, 20)[0] = 1.0f;
        const double sigma = 2.5;
        const FloatImage blurred = gaussianBlur(impulse, sigma);
        double norm = 0;
        // Sums the weights over the kernel's reach, here ceil(7.5) = 8 pixels to either side,
        // because the cut-off kernel is scaled to add up to 1.
        for (int i = -int(std::ceil(3 * sigma)); i <= int(std::ceil(3 * sigma)); ++i)
            norm += std::exp(-i * i / (2 * sigma * sigma));
        for (int d : {0, 1, 3, 6}) {
            // Divides by the sum twice: the blur works along rows and along columns, and at the
            // same height the second direction contributes its centre weight, 1 / norm.
            const double expected = std::exp(-d * d / (2 * sigma * sigma)) / norm / norm;
            QVERIFY2(std::abs(blurred.pixel(20 + d, 20)[0] - expected) < 1e-5, qPrintable(QString::number(d)));
        }
        // Nine pixels away is one beyond the kernel's reach, so the value is exactly zero and not
        // merely small.
        QCOMPARE(blurred.pixel(20 + 9, 20)[0], 0.0f);
    }

    void morphologyUsesDiscAndFractionalRadius_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<float>("atOne");      // value at distance 1
        QTest::addColumn<float>("atDiagonal"); // at (1, 1), distance 1.41
        QTest::addColumn<float>("atTwo");      // at distance 2
        // A radius below 1 blends the untouched image with the result for radius 1, so the direct
        // neighbour gets 0.35 of the dot.
        QTest::newRow("0.35") << 0.35 << 0.35f << 0.0f << 0.0f;
        QTest::newRow("1") << 1.0 << 1.0f << 0.0f << 0.0f;
        // Halfway between radius 1 and radius 2. The direct neighbour is in both discs and gets 1;
        // the diagonal, 1.41 away, is in the larger one alone and gets 0.5.
        QTest::newRow("1.5") << 1.5 << 1.0f << 0.5f << 0.5f;
        QTest::newRow("2") << 2.0 << 1.0f << 1.0f << 1.0f;
    }
    void morphologyUsesDiscAndFractionalRadius()
    {
        QFETCH(double, radius);
        QFETCH(float, atOne);
        QFETCH(float, atDiagonal);
        QFETCH(float, atTwo);
        FloatImage dot(11, 11, 1);
        dot.pixel(5, 5)[0] = 1.0f;
        const FloatImage grown = morphologyMaximum(dot, radius);
        QVERIFY(std::abs(grown.pixel(6, 5)[0] - atOne) < 1e-6f);
        QVERIFY(std::abs(grown.pixel(6, 6)[0] - atDiagonal) < 1e-6f);
        QVERIFY(std::abs(grown.pixel(7, 5)[0] - atTwo) < 1e-6f);

        // Erosion of the inverse is the inverse of dilation; the border is repeated.
        FloatImage hole = FloatImage::filled(11, 11, 1, 1.0f);
        hole.pixel(5, 5)[0] = 0.0f;
        const FloatImage shrunk = morphologyMinimum(hole, radius);
        QVERIFY(std::abs(shrunk.pixel(6, 5)[0] - (1.0f - atOne)) < 1e-6f);
        // If pixels outside the image counted as 0, this corner would be eaten away.
        QCOMPARE(shrunk.pixel(0, 0)[0], 1.0f);
    }

    void resamplingAndCrop()
    {
        FloatImage checker(4, 2, 1);
        // Read as two rows of four. The left 2 x 2 block holds 0, 1, 1, 0 and the right one 0.2,
        // 0.4, 0.6, 0.8: both average 0.5, which picking one pixel per block would miss.
        const float values[8] = {0, 1, 0.2f, 0.4f, 1, 0, 0.6f, 0.8f};
        for (int i = 0; i < 8; ++i)
            checker.pixel(i % 4, i / 4)[0] = values[i];
        const FloatImage half = resize(checker, QSize(2, 1));
        QVERIFY(std::abs(half.pixel(0, 0)[0] - 0.5f) < 1e-6f);
        QVERIFY(std::abs(half.pixel(1, 0)[0] - 0.5f) < 1e-6f);

        const FloatImage src = randomImage(12, 9, 21);
        QVERIFY(maxDifference(scaleTranslate(src, 1, 1, 0, 0, QSize(12, 9)), src) < 1e-6);
        // The shift is given in output pixels, so output column 5 shows source column 2.
        const FloatImage moved = scaleTranslate(src, 1, 1, 3, 0, QSize(12, 9));
        QCOMPARE(moved.pixel(5, 4)[1], src.pixel(2, 4)[1]);
        QCOMPARE(moved.pixel(1, 4)[1], src.pixel(0, 4)[1]); // edge repeated, not black
        const FloatImage doubled = scaleTranslate(src, 2, 2, 0, 0, QSize(24, 18));
        // Output centre 4.5 samples source x 2.25, i.e. between pixels 1 and 2 at 0.75.
        QVERIFY(std::abs(doubled.pixel(4, 6)[0] - (0.25f * src.pixel(1, 2)[0] + 0.75f * src.pixel(2, 2)[0]) * 0.25f
                         - (0.25f * src.pixel(1, 3)[0] + 0.75f * src.pixel(2, 3)[0]) * 0.75f) < 1e-5f);

        // A strong reduction averages instead of picking every fourth pixel.
        FloatImage stripes(16, 4, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                stripes.pixel(x, y)[0] = x % 2 ? 1.0f : 0.0f;
        // Each output pixel covers four columns, two dark and two bright. Reading just the nearest
        // columns would give a value that depends on where they happen to fall.
        const FloatImage quarter = scaleTranslate(stripes, 0.25, 0.25, 0, 0, QSize(4, 1));
        for (int x = 0; x < 4; ++x)
            QVERIFY(std::abs(quarter.pixel(x, 0)[0] - 0.5f) < 1e-5f);

        QImage bitmap(40, 20, QImage::Format_RGB32);
        bitmap.fill(QColor(10, 200, 30));
        // The size refers to the stored pixels. The picture is tagged as turned, yet it becomes 10
        // wide and 5 high, and tag and scale are carried over.
        const Image eightBit = resize(Image(bitmap, 2.0, Orientation::Right), QSize(10, 5));
        QCOMPARE(eightBit.width(), 10);
        QCOMPARE(eightBit.scale(), 2.0);
        QCOMPARE(eightBit.orientation(), Orientation::Right);
        QCOMPARE(eightBit.bitmap().pixel(3, 3), qRgb(10, 200, 30));
        // The rectangle reaches past the 10 x 5 bitmap and is cut to the 2 x 2 pixels they share.
        QCOMPARE(crop(eightBit, QRect(8, 3, 5, 5)).bitmap().size(), QSize(2, 2));

        const FloatImage part = crop(src, QRect(10, 7, 5, 5));
        QCOMPARE(part.width(), 2);
        QCOMPARE(part.height(), 2);
        QCOMPARE(part.pixel(0, 0)[2], src.pixel(10, 7)[2]);
        // With nothing in common, the result is a null image and not an error.
        QVERIFY(crop(src, QRect(20, 20, 3, 3)).isNull());
    }

    void noiseIsDeterministicAndOffsetMovesIt()
    {
        const FloatImage a = randomGenerator(QSize(64, 64));
        // The noise has no hidden state: a second call gives the same values, without any
        // tolerance.
        QCOMPARE(maxDifference(a, randomGenerator(QSize(64, 64))), 0.0);
        const FloatImage shifted = randomGenerator(QSize(64, 64), QPoint(5, -7));
        // The offset moves the field with its sign: the pixel at (10, 3) shows the field at (10 -
        // 5, 3 + 7).
        QCOMPARE(shifted.pixel(10, 3)[1], a.pixel(5, 10)[1]);
        double sum = 0;
        for (int y = 0; y < 64; ++y)
            for (int i = 0; i < 64 * 4; ++i) {
                const float v = a.row(y)[i];
                QVERIFY(v >= 0.0f && v < 1.0f);
                sum += v;
            }
        // Over 16384 even draws the mean strays by about 0.002, so 0.02 leaves ample room and
        // still catches a skewed field.
        QVERIFY(std::abs(sum / (64 * 64 * 4) - 0.5) < 0.02);
        // One channel of one row is the same field, four columns at a time or one by one.
        float row[64];
        for (int c = 0; c < 4; ++c) {
            // A width of 63 leaves three columns after the last group of four, so both ways of
            // working are compared with the full image.
            randomGeneratorRow(9, 63, QPoint(5, -7), c, row);
            for (int x = 0; x < 63; ++x)
                QCOMPARE(row[x], shifted.pixel(x, 9)[c]);
        }
    }

    // A frame size's table gives the hashed field's values for every offset it covers, and hashes
    // the others.
    void noiseTableReadsTheField_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("no offset") << QPoint(0, 0);
        // The last offset the table holds, on both axes at once. The two rows named beyond step
        // just past it on one axis, where the values have to be hashed.
        QTest::newRow("largest covered") << QPoint(NoiseTable::kOffsetsX - 1, NoiseTable::kOffsetsY - 1);
        QTest::newRow("inside") << QPoint(97, 53);
        QTest::newRow("beyond in x") << QPoint(NoiseTable::kOffsetsX, 3);
        QTest::newRow("beyond in y") << QPoint(3, NoiseTable::kOffsetsY);
        QTest::newRow("negative") << QPoint(-5, 7);
    }
    void noiseTableReadsTheField()
    {
        QFETCH(QPoint, offset);
        constexpr int w = 37, h = 11;
        NoiseTable table(w, h, 1);
        const int rows = table.tableRows();
        // Filled in two parts that meet at rows / 3, the end of a range being excluded. Both parts
        // have to be in place before a row is read.
        table.fill(0, rows / 3);
        table.fill(rows / 3, rows);
        float expected[w], got[w];
        // The first, a middle and the last row, so the far end of the table is read as well.
        for (int y : {0, 5, h - 1}) {
            randomGeneratorRow(y, w, offset, 1, expected);
            table.row(y, offset, got);
            for (int x = 0; x < w; ++x)
                QCOMPARE(got[x], expected[x]);
        }
    }

    void noiseReductionSmoothsButKeepsEdges()
    {
        FloatImage img(32, 16, 4);
        QRandomGenerator rng(9);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const float base = x < 16 ? 0.2f : 0.8f;
                // The noise stays within 0.01 of the base. Two pixels on one side differ by less
                // than the level of 0.03 and are averaged, while the step of 0.6 is far above it
                // and keeps the two sides apart.
                const float n = float(rng.bounded(0.02)) - 0.01f;
                float* p = img.pixel(x, y);
                p[0] = p[1] = p[2] = base + n;
                p[3] = 1.0f;
            }
        const FloatImage out = noiseReduction(img, 0.03, 0.0);
        // Measures the range between the darkest and brightest green in a block of ten columns and
        // twelve rows, away from the border and the step.
        const auto spread = [](const FloatImage& im, int x0) {
            float lo = 1, hi = 0;
            for (int y = 2; y < 14; ++y)
                for (int x = x0; x < x0 + 10; ++x) {
                    lo = std::min(lo, im.pixel(x, y)[1]);
                    hi = std::max(hi, im.pixel(x, y)[1]);
                }
            return hi - lo;
        };
        QVERIFY(spread(out, 3) < spread(img, 3) * 0.8f);
        // Columns 15 and 16 touch the edge. Averaging across it would move them by far more than
        // 0.02.
        QVERIFY(std::abs(out.pixel(15, 8)[1] - img.pixel(15, 8)[1]) < 0.02f);
        QVERIFY(std::abs(out.pixel(16, 8)[1] - img.pixel(16, 8)[1]) < 0.02f);

        // Sharpening leaves flat areas alone and steepens the edge: smooth + s (smooth - box).
        const FloatImage flat = FloatImage::filled(8, 8, 4, 0.4f, 0.4f, 0.4f, 1.0f);
        QVERIFY(maxDifference(noiseReduction(flat, 0.0, 0.5), flat) < 1e-6);
        FloatImage step(8, 3, 4);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x) {
                float* p = step.pixel(x, y);
                p[0] = p[1] = p[2] = x < 4 ? 0.2f : 0.8f;
                p[3] = 1.0f;
            }
        const FloatImage sharp = noiseReduction(step, 0.0, 0.5);
        // The 3 x 3 box mean here is (0.2 + 0.2 + 0.8) / 3 = 0.4, so the dark side drops from 0.2
        // to 0.1. On the bright side the mean is 0.6, and 0.8 rises to 0.9.
        QVERIFY(std::abs(sharp.pixel(3, 1)[0] - (0.2f + 0.5f * (0.2f - 0.4f))) < 1e-5f);
        QVERIFY(std::abs(sharp.pixel(4, 1)[0] - (0.8f + 0.5f * (0.8f - 0.6f))) < 1e-5f);
        QCOMPARE(sharp.pixel(4, 1)[3], 1.0f);
    }

    void edgePreservingUpsampleFollowsGuide()
    {
        // The guide's edge is at x = 37; the small mask only knows it to 8 pixels.
        FloatImage guide(80, 40, 4);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) {
                float* p = guide.pixel(x, y);
                p[0] = p[1] = p[2] = x < 37 ? 0.1f : 0.9f;
                p[3] = 1.0f;
            }
        // One mask pixel stands for 8 x 8 guide pixels, so the mask's edge falls at x = 40, three
        // pixels to the right of the guide's.
        FloatImage small(10, 5, 1);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x)
                small.pixel(x, y)[0] = x < 5 ? 0.0f : 1.0f;
        const FloatImage out = edgePreservingUpsample(guide, small, 2.8, 0.08);
        QCOMPARE(out.width(), 80);
        // Plain enlargement serves as the contrast: it climbs by 1/8 per pixel, which stays below
        // the 0.2 allowed for it, while the guided result has to rise by more than 0.5 in one
        // pixel.
        const FloatImage plain = resize(small, QSize(80, 40));
        // Bilinear enlargement ramps over 8 pixels around x = 40; the guided result
        // jumps at the guide's edge.
        QVERIFY(plain.pixel(37, 20)[0] - plain.pixel(36, 20)[0] < 0.2f);
        QVERIFY(out.pixel(37, 20)[0] - out.pixel(36, 20)[0] > 0.5f);
        // The sides must also reach their proper levels, or a jump between two middling greys
        // would pass.
        QVERIFY(out.pixel(35, 20)[0] < 0.1f);
        QVERIFY(out.pixel(38, 20)[0] > 0.7f);
    }
};

RUDIRU_TEST(ImageKitTest);

#include "tst_imagekit.moc"
