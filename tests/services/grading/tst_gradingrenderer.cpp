#include "RudiruTest.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/imagekit/SimdSupport.h"
#include "services/BandScheduler.h"
#include "services/GradingKernels.h"
#include "services/GradingRenderer.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace imagekit;

namespace {

Image filled(int w, int h, QColor c)
{
    QImage q(w, h, QImage::Format_RGBA8888_Premultiplied);
    q.fill(c);
    return Image(q);
}

// A product mask: white inside the rectangle, black elsewhere.
Image rectangleMask(QSize size, QRect product)
{
    QImage m(size, QImage::Format_Grayscale8);
    m.fill(0);
    for (int y = product.top(); y <= product.bottom(); ++y)
        for (int x = product.left(); x <= product.right(); ++x)
            m.setPixelColor(x, y, Qt::white);
    return Image(m);
}

// Smooth gradients plus fixed-seed speckle: something for every step to act on.
Image textured(int w, int h)
{
    QImage q(w, h, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        uchar *p = q.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const int n = int(rng.bounded(40)) - 20;
            p[0] = uchar(std::clamp(40 + 200 * x / w + n, 0, 255));
            p[1] = uchar(std::clamp(60 + 150 * y / h + n, 0, 255));
            p[2] = uchar(std::clamp(230 - 180 * x / w + n, 0, 255));
            p[3] = 255;
        }
    }
    return Image(q);
}

// A gentle warm curve: highlights stay highlights, so the halation has something to glow from.
ColorCube warmCube()
{
    constexpr int dim = 9;
    auto data = std::make_shared<std::vector<float>>();
    for (int b = 0; b < dim; ++b)
        for (int g = 0; g < dim; ++g)
            for (int r = 0; r < dim; ++r)
                data->insert(data->end(), {std::pow(r / 8.0f, 0.9f), std::pow(g / 8.0f, 1.05f),
                                           0.95f * std::pow(b / 8.0f, 1.1f), 1.0f});
    return ColorCube{dim, data};
}

ColorCube invertingCube()
{
    auto data = std::make_shared<std::vector<float>>();
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                data->insert(data->end(), {1.0f - r, 1.0f - g, 1.0f - b, 1.0f});
    return ColorCube{2, data};
}

Image render(const Image &src, const GradingInputs &in, DloRenderQuality q = DloRenderQuality::preview,
             ColorCube cube = {}, std::optional<double> split = std::nullopt, float seed = 0, int threads = 4,
             const Image *mask = nullptr)
{
    static BandScheduler scheduler(8);
    scheduler.setThreadCount(threads);
    const GradingPlan plan = GradingPlan::make(in, q, src.width(), src.height(), split, seed, 0.72);
    GradingRenderer::Inputs inputs{&src, &plan, cube, mask};
    return GradingRenderer::render(inputs, scheduler);
}

QColor at(const Image &img, int x, int y)
{
    return img.bitmap().pixelColor(x, y);
}

int maxDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y), *q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(p[x]) - int(q[x])));
    }
    return worst;
}

} // namespace

class TestGradingRenderer : public QObject {
    Q_OBJECT

private slots:
    void whiteBalanceDirection_data()
    {
        QTest::addColumn<double>("warmth");
        QTest::addColumn<double>("tintBias");
        QTest::addColumn<int>("redMinusBlue");   // expected sign
        QTest::addColumn<int>("greenMinusOthers");
        QTest::newRow("warmer") << 10.0 << 0.0 << 1 << 0;
        QTest::newRow("cooler") << -10.0 << 0.0 << -1 << 0;
        QTest::newRow("positive tint is magenta") << 0.0 << 8.0 << 0 << -1;
        QTest::newRow("negative tint is green") << 0.0 << -8.0 << 0 << 1;
    }
    void whiteBalanceDirection()
    {
        QFETCH(double, warmth);
        QFETCH(double, tintBias);
        QFETCH(int, redMinusBlue);
        QFETCH(int, greenMinusOthers);
        GradingInputs in;
        in.strength = 100; // the preset's tint bias scales with strength
        in.warmth = warmth;
        in.tintBias = tintBias;
        const QColor c = at(render(filled(32, 32, QColor(128, 128, 128)), in), 16, 16);
        const auto sign = [](int v) { return v > 1 ? 1 : v < -1 ? -1 : 0; };
        if (redMinusBlue != 0)
            QCOMPARE(sign(c.red() - c.blue()), redMinusBlue);
        if (greenMinusOthers != 0)
            QCOMPARE(sign(2 * c.green() - c.red() - c.blue()), greenMinusOthers);
    }

    void exposureIsClamped()
    {
        const Image src = filled(16, 16, QColor(150, 120, 90));
        GradingInputs in;
        in.exposure = -2;
        const Image a = render(src, in);
        in.exposure = -1.5;
        const Image b = render(src, in);
        QCOMPARE(a.bitmap(), b.bitmap());
        QVERIFY(at(b, 8, 8).green() < 70);
    }

    void splitShowsTheSourceLeftOfTheRatio_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("sourceColumns");
        QTest::newRow("quarter") << 0.25 << 25;
        QTest::newRow("0 keeps a 2 % strip") << 0.0 << 2;
        QTest::newRow("1 keeps 98 %") << 1.0 << 98;
    }
    void splitShowsTheSourceLeftOfTheRatio()
    {
        QFETCH(double, ratio);
        QFETCH(int, sourceColumns);
        const Image src = textured(100, 40);
        GradingInputs in;
        in.exposure = 1;
        in.strength = 100;
        in.halation = 0.1;
        const Image out = render(src, in, DloRenderQuality::preview, invertingCube(), ratio);
        for (int y = 0; y < 40; y += 13) {
            for (int x = 0; x < 100; ++x) {
                const bool same = at(out, x, y) == at(src, x, y);
                QVERIFY2(same == (x < sourceColumns), qPrintable(QString("column %1").arg(x)));
            }
        }
    }

    void strengthMix_data()
    {
        QTest::addColumn<double>("strength");
        QTest::addColumn<bool>("halation");
        QTest::newRow("0") << 0.0 << false;
        QTest::newRow("40 %") << 40.0 << false;
        QTest::newRow("100 %") << 100.0 << false;
        QTest::newRow("40 % through the halation pass") << 40.0 << true;
        QTest::newRow("100 % through the halation pass") << 100.0 << true;
    }
    void strengthMix()
    {
        // Mid tones only, so the shoulder leaves the base as it is and the glow is empty.
        QFETCH(double, strength);
        QFETCH(bool, halation);
        QImage q(64, 48, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < q.height(); ++y)
            for (int x = 0; x < q.width(); ++x)
                q.setPixelColor(x, y, QColor(60 + 2 * x, 90 + y, 140));
        const Image src(q);
        GradingInputs in;
        in.strength = strength;
        in.halation = halation ? 0.1 : 0.0;
        const Image out = render(src, in, DloRenderQuality::video, invertingCube());
        const double s = strength / 100;
        for (int y = 0; y < q.height(); y += 7) {
            for (int x = 0; x < q.width(); x += 5) {
                const QColor in8 = q.pixelColor(x, y), o = at(out, x, y);
                const auto expect = [&](int v) { return v + (255 - 2 * v) * s; };
                QVERIFY(qAbs(o.red() - expect(in8.red())) <= 1.01);
                QVERIFY(qAbs(o.green() - expect(in8.green())) <= 1.01);
                QVERIFY(qAbs(o.blue() - expect(in8.blue())) <= 1.01);
            }
        }
    }

    void seededDeterminism()
    {
        const Image src = textured(300, 420);
        GradingInputs in;
        in.strength = 70;
        in.autoCrispEnabled = true;
        in.backdropBright = 70;
        in.crispClarity = 60;
        in.smoothPolish = 50;
        in.shadowErase = 40;
        in.microClarity = 0.8;
        in.grain = 0.03;
        in.halation = 0.1;
        const auto full = DloRenderQuality::full;
        const Image a = render(src, in, full, invertingCube(), std::nullopt, 5, 1);
        const Image b = render(src, in, full, invertingCube(), std::nullopt, 5, 8);
        const Image c = render(src, in, full, invertingCube(), std::nullopt, 6, 8);
        QCOMPARE(a.bitmap(), b.bitmap());
        QVERIFY(a.bitmap() != c.bitmap());
        QCOMPARE(render(src, in, full, invertingCube(), std::nullopt, 5, 4).bitmap(), a.bitmap());
    }

    // Threads keep their band buffers from grade to grade whatever the size; what an earlier
    // grade of another size (or a taller band) left in them must not show.
    void keptBuffersLeaveNoTrace()
    {
        GradingInputs in;
        in.strength = 80;
        in.autoCrispEnabled = true;
        in.crispClarity = 70;
        in.smoothPolish = 60;
        in.shadowErase = 30;
        in.grain = 0.02;
        in.halation = 0.1;
        const auto full = DloRenderQuality::full;
        const Image small = textured(200, 150);
        const Image wide = textured(900, 700);
        const Image first = render(small, in, full, invertingCube(), std::nullopt, 3, 1);
        render(wide, in, full, invertingCube(), std::nullopt, 3, 1);
        render(wide, in, DloRenderQuality::preview, {}, 0.3, 9, 1);
        QCOMPARE(render(small, in, full, invertingCube(), std::nullopt, 3, 1).bitmap(), first.bitmap());
        QCOMPARE(render(small, in, full, invertingCube(), std::nullopt, 3, 8).bitmap(), first.bitmap());
    }

    // The band halos must be wide enough that banding changes nothing: the
    // clarity step against the same arithmetic on the whole image at once. One thread runs every
    // band as one stream; more threads start and stop streams between bands.
    void bandsMatchTheWholeImage_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one stream") << 1;
        QTest::newRow("streams of 3 threads") << 3;
        QTest::newRow("streams of 8 threads") << 8;
    }
    void bandsMatchTheWholeImage()
    {
        QFETCH(int, threads);
        const Image src = textured(120, 500);
        GradingInputs in;
        in.autoCrispEnabled = true;
        in.crispClarity = 90;
        in.microClarity = 1;
        in.strength = 100;
        in.backdropBright = 42; // no automatic exposure
        const GradingPlan plan = GradingPlan::make(in, DloRenderQuality::video, 120, 500, {}, 0, 0.72);
        QVERIFY(plan.clarity && !plan.exposureEV && !plan.shadow);
        QVERIFY(GradingRenderer::layoutFor(plan, 120, 500).bandRows < 100);

        FloatImage ref = FloatImage::fromImage(src);
        const FloatImage blurred = gaussianBlur(ref, plan.clarity->blurRadius);
        for (int y = 0; y < ref.height(); ++y) {
            float *p = ref.row(y);
            const float *b = blurred.row(y);
            for (int x = 0; x < ref.width(); ++x, p += 4, b += 4) {
                GradingKernels::selectiveMidtoneClarity(p[0], p[1], p[2], b[0], b[1], b[2], plan.clarity->strength,
                                                        0);
                GradingKernels::headroomShoulder(p[0], p[1], p[2], 0.84f);
            }
        }
        // Float summation order may differ by a rounding step; a short halo would show as far more.
        const Image graded = render(src, in, DloRenderQuality::video, {}, std::nullopt, 0, threads);
        QVERIFY(maxDifference(graded.bitmap(), ref.toImage().bitmap()) <= 1);
        // Where streams start and stop changes no byte.
        QCOMPARE(graded.bitmap(), render(src, in, DloRenderQuality::video, {}, std::nullopt, 0, 4).bitmap());
    }

    // The glow is blurred small; it must still match a full-size blur closely.
    void halationMatchesAFullSizeGlow_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("sigma");
        QTest::addColumn<bool>("brightTop"); // the highlight is the whole top half, not a square
        QTest::newRow("preview, radius 7.2") << int(DloRenderQuality::preview) << 160 << 120 << 7.2 << false;
        QTest::newRow("full, radius 18") << int(DloRenderQuality::full) << 2400 << 240 << 18.0 << false;
        // Tall enough that the small glow is blurred in strips, the highlight's edge on a strip edge.
        QTest::newRow("preview, glow in strips") << int(DloRenderQuality::preview) << 160 << 384 << 7.2 << true;
    }
    void halationMatchesAFullSizeGlow()
    {
        QFETCH(int, quality);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, sigma);
        QFETCH(bool, brightTop);
        QImage q(width, height, QImage::Format_RGBA8888_Premultiplied);
        q.fill(QColor(70, 70, 70));
        for (int y = brightTop ? 0 : height / 2 - 10; y < height / 2 + (brightTop ? 0 : 10); ++y)
            for (int x = brightTop ? 0 : width / 2 - 10; x < (brightTop ? width : width / 2 + 10); ++x)
                q.setPixelColor(x, y, QColor(255, 255, 255));
        const Image src(q);
        GradingInputs in;
        in.strength = 100;
        in.halation = 0.16;
        const ColorCube identity = [] {
            auto data = std::make_shared<std::vector<float>>();
            for (int b = 0; b < 2; ++b)
                for (int g = 0; g < 2; ++g)
                    for (int r = 0; r < 2; ++r)
                        data->insert(data->end(), {float(r), float(g), float(b), 1.0f});
            return ColorCube{2, data};
        }();
        const Image out = render(src, in, DloRenderQuality(quality), identity);

        FloatImage look = FloatImage::fromImage(src);
        for (int y = 0; y < look.height(); ++y) {
            float *p = look.row(y);
            for (int x = 0; x < look.width(); ++x, p += 4)
                GradingKernels::headroomShoulder(p[0], p[1], p[2], 0.84f);
        }
        FloatImage glow = colorMatrix(look, {5.5f, 0, 0, 0}, {0, 5.5f, 0, 0}, {0, 0, 5.5f, 0}, {0, 0, 0, 1},
                                      {-4.52f, -4.52f, -4.52f, 0});
        glow = gaussianBlur(colorClamp(std::move(glow)), sigma);
        const float g = 0.16f * 0.85f;
        glow = colorMatrix(std::move(glow), {1.12f * g, 0, 0, 0}, {0, 0.38f * g, 0, 0}, {0, 0, 0.12f * g, 0},
                           {0, 0, 0, 1});
        const Image ref = screenBlend(glow, look).toImage();
        QVERIFY(maxDifference(out.bitmap(), ref.bitmap()) <= 2);
        // The glow is warm and reaches past the highlight.
        const QColor near = at(out, width / 2 - 14, height / 2);
        QVERIFY(near.red() >= 70 + 2);
        QVERIFY(near.red() - near.blue() >= 2);
    }

    // Preview and video frames look the base's bytes up in the cube instead of its floats; the
    // picture must stay within a level of the float lookup, with and without halation and a dissolve.
    void byteLookMatchesTheFloatLook_data()
    {
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("halation");
        QTest::newRow("look, halation") << 100.0 << 0.16;
        QTest::newRow("dissolve, halation") << 70.0 << 0.16;
        QTest::newRow("dissolve") << 70.0 << 0.0;
    }
    void byteLookMatchesTheFloatLook()
    {
        QFETCH(double, strength);
        QFETCH(double, halation);
        QImage q = textured(240, 180).bitmap();
        for (int y = 40; y < 90; ++y)
            for (int x = 60; x < 130; ++x)
                q.setPixelColor(x, y, QColor(250, 245, 235)); // a highlight to glow
        const Image src(q);
        // A curved cube that mixes the channels, so interpolation error would show.
        auto data = std::make_shared<std::vector<float>>();
        constexpr int dim = 9;
        for (int b = 0; b < dim; ++b)
            for (int g = 0; g < dim; ++g)
                for (int r = 0; r < dim; ++r) {
                    const float rf = r / 8.0f, gf = g / 8.0f, bf = b / 8.0f;
                    data->insert(data->end(), {std::sqrt(0.8f * rf + 0.2f * gf), gf * gf * 0.9f + 0.05f,
                                               0.5f * bf + 0.4f * rf * gf, 1.0f});
                }
        GradingInputs in;
        in.strength = strength;
        in.halation = halation;
        in.grain = 0.02;
        GradingPlan plan = GradingPlan::make(in, DloRenderQuality::video, src.width(), src.height(), {}, 3, 0.72);
        QVERIFY(plan.look && plan.lookOnBytes);
        static BandScheduler scheduler(4);
        const GradingRenderer::Inputs inputs{&src, &plan, ColorCube{dim, data}, nullptr};
        const Image onBytes = GradingRenderer::render(inputs, scheduler);
        plan.lookOnBytes = false;
        const Image onFloats = GradingRenderer::render(inputs, scheduler);
        QVERIFY(maxDifference(onBytes.bitmap(), onFloats.bitmap()) <= 1);
    }

    // Where the processor has AVX2 the band passes run eight lanes, their enlargements picking
    // columns out of registers; every lane does its four-lane twin's arithmetic, so the bytes are
    // the same. Odd widths leave row tails; highlights, shadows and a mask give every step work.
    // Clarity and noise reduction stay off: their blurs fuse multiply-adds only on the wide path.
    void eightLanesMatchFour_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("strength");
        QTest::addColumn<bool>("masked");
        QTest::newRow("preview, dissolve") << int(DloRenderQuality::preview) << 203 << 80.0 << false;
        QTest::newRow("video, masked") << int(DloRenderQuality::video) << 157 << 100.0 << true;
        QTest::newRow("full, dissolve, masked") << int(DloRenderQuality::full) << 141 << 80.0 << true;
    }
    void eightLanesMatchFour()
    {
        QFETCH(int, quality);
        QFETCH(int, width);
        QFETCH(double, strength);
        QFETCH(bool, masked);
        if (!SimdSupport::avx2())
            QSKIP("no AVX2 on this processor");
        QImage q = textured(width, 90).bitmap();
        for (int y = 10; y < 30; ++y)
            for (int x = width / 3; x < width / 2; ++x)
                q.setPixelColor(x, y, QColor(252, 250, 245)); // a highlight for the halation
        for (int y = 50; y < 80; ++y)
            for (int x = width / 2; x < width; ++x) {
                const QColor c = q.pixelColor(x, y);
                q.setPixelColor(x, y, QColor(c.red() * 2 / 3, c.green() * 2 / 3, c.blue() * 2 / 3)); // a shadow
            }
        const Image src(q);
        const Image mask = rectangleMask(QSize(40, 24), QRect(10, 6, 20, 12));
        GradingInputs in;
        in.strength = strength;
        in.autoCrispEnabled = true;
        in.backdropBright = 90;
        in.shadowErase = 80;
        in.halation = 0.16;
        in.grain = 0.02;
        const auto grade = [&] {
            return render(src, in, DloRenderQuality(quality), warmCube(), std::nullopt, 2, 4,
                          masked ? &mask : nullptr);
        };
        const Image wide = grade();
        SimdSupport::setNarrowForTesting(true);
        const Image narrow = grade();
        SimdSupport::setNarrowForTesting(false);
        QCOMPARE(wide.bitmap(), narrow.bitmap());
    }

    void shadowRecovery()
    {
        // A grey table with a soft, darker shadow in the middle.
        QImage q(200, 150, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < q.height(); ++y)
            for (int x = 0; x < q.width(); ++x) {
                const double d = std::hypot(x - 100.0, y - 75.0);
                const int v = int(160 - 50 * std::exp(-d * d / 800.0));
                q.setPixelColor(x, y, QColor(v, v, v));
            }
        const Image src(q);
        GradingInputs in;
        in.shadowErase = 100;
        const Image fast = render(src, in);
        QVERIFY(at(fast, 100, 75).red() > at(src, 100, 75).red() + 5);
        QVERIFY(at(fast, 100, 75).red() >= at(fast, 100, 75).blue()); // lifted a touch warm

        // The same with the shadowed middle marked as the product: it stays.
        const Image mask = rectangleMask(QSize(50, 50), QRect(10, 10, 30, 30));
        const Image guarded = render(src, in, DloRenderQuality::full, {}, std::nullopt, 0, 4, &mask);
        QCOMPARE(at(guarded, 100, 75), at(src, 100, 75));
    }

    // The illumination reference averages whole cells of the source (here six pixels wide, summed
    // four at a time and two singly): stripes shifted by half a cell have the same cell averages,
    // so every pixel is lifted as its twin half a cell along.
    void shadowReferenceIsTheCellAverage()
    {
        constexpr int w = 768, h = 384, half = 3; // the reference is 128 cells across, 6 pixels each
        const auto stripes = [&](int phase) {
            QImage q(w, h, QImage::Format_RGBA8888_Premultiplied);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = (x + phase) % (2 * half) < half ? 90 : 170;
                    q.setPixelColor(x, y, QColor(v, v, v));
                }
            return Image(q);
        };
        GradingInputs in;
        in.shadowErase = 100;
        const Image a = stripes(0), b = stripes(half);
        const Image liftedA = render(a, in), liftedB = render(b, in);
        QVERIFY(at(liftedA, 0, 10).red() > at(a, 0, 10).red()); // the dark stripes are lifted
        for (int y = 0; y < h; y += 37)
            for (int x = 0; x + half < w; ++x)
                QCOMPARE(at(liftedA, x, y), at(liftedB, x + half, y));
    }

    void clarityIsGentlerOnSkin_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("b");
        QTest::addColumn<bool>("skin");
        QTest::newRow("skin tone") << 0.70f << 0.55f << 0.45f << true;
        QTest::newRow("neutral grey") << 0.55f << 0.55f << 0.55f << false;
        QTest::newRow("saturated red") << 0.90f << 0.20f << 0.15f << false;
    }
    void clarityIsGentlerOnSkin()
    {
        QFETCH(float, r);
        QFETCH(float, g);
        QFETCH(float, b);
        QFETCH(bool, skin);
        const auto lift = [&](float protection) {
            float cr = r, cg = g, cb = b;
            GradingKernels::selectiveMidtoneClarity(cr, cg, cb, r - 0.05f, g - 0.05f, b - 0.05f, 0.6f, protection);
            return cg - g;
        };
        QVERIFY(lift(0) > 0);
        if (skin)
            QVERIFY(lift(1) < lift(0) * 0.7f);
        else
            QCOMPARE(lift(1), lift(0));
    }

    void shoulderKeepsEverythingInRange()
    {
        QRandomGenerator rng(3);
        for (int i = 0; i < 2000; ++i) {
            float r = float(rng.generateDouble() * 4 - 0.5), g = float(rng.generateDouble() * 4 - 0.5),
                  b = float(rng.generateDouble() * 4 - 0.5);
            const float r0 = r, g0 = g, b0 = b;
            GradingKernels::headroomShoulder(r, g, b, 0.84f);
            QVERIFY(r >= 0 && r <= 1 && g >= 0 && g <= 1 && b >= 0 && b <= 1);
            if (r0 >= 0 && g0 >= 0 && b0 >= 0 && std::max({r0, g0, b0}) <= 1
                && GradingKernels::luma(r0, g0, b0) <= 0.84f)
                QVERIFY(r == r0 && g == g0 && b == b0);
        }
    }
};

RUDIRU_TEST(TestGradingRenderer);

#include "tst_gradingrenderer.moc"
