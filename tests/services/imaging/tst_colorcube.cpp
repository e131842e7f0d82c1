/*
 * Checks the colour maths, the cube builder and the cube cache in that order, each resting on the
 * one before. The maths tests call the tone curve, the OKLab and HSL conversions and the gamut
 * compression directly. The builder tests turn catalogue presets into lattices of RGBA floats and
 * read single nodes, or compare two whole cubes. The cache tests create a local cache, so no
 * entries carry over from one test to another, and tell a hit from a rebuild by the identity of
 * the data pointer.
 */
#include "RudiruTest.h"
#include "data/FilterPresetCatalog.h"
#include "platform/imagekit/Srgb.h"
#include "services/ColorCubeBuilder.h"
#include "services/ColorCubeCache.h"
#include "services/ColorCubeMath.h"

#include <QTest>
#include <QtConcurrent>

#include <cmath>

using namespace ColorCubeMath;

namespace {

constexpr int kN = ColorCubeBuilder::kDimension;

// Points at the four floats (red, green, blue, alpha) of one lattice node. The pointer leads into
// the cube's own storage, so the cube has to stay alive while it is read.
const float* entry(const imagekit::ColorCube& cube, int r, int g, int b)
{
    return cube.data->data() + cube.offset(r, g, b);
}

// Largest absolute difference over all floats, alpha included. The length comes from the first
// cube, so the second must be at least as long. Callers expect exactly 0.0, which leaves no room
// for rounding.
double maxCubeDifference(const imagekit::ColorCube& a, const imagekit::ColorCube& b)
{
    double worst = 0;
    for (std::size_t i = 0; i < a.data->size(); ++i)
        worst = std::max(worst, double(std::abs((*a.data)[i] - (*b.data)[i])));
    return worst;
}

// The map sorts by channel, so the order of the list has no effect, and a channel listed twice
// keeps its last adjustment.
QMap<HSLChannel, HSLAdjustment> bands(std::initializer_list<std::pair<HSLChannel, HSLAdjustment>> list)
{
    QMap<HSLChannel, HSLAdjustment> map;
    for (const auto& [channel, adjustment] : list)
        map.insert(channel, adjustment);
    return map;
}

using HslMap = QMap<HSLChannel, HSLAdjustment>;

} // namespace

class ColorCubeTest : public QObject {
    Q_OBJECT
private slots:
    void curve_data()
    {
        QTest::addColumn<QList<double>>("levels");
        QTest::newRow("identity") << QList<double>{0, 0.25, 0.5, 0.75, 1};
        QTest::newRow("preset") << QList<double>{0.012, 0.285, 0.552, 0.795, 0.992};
        // Knots may not fall: 0.2, 0.6, 0.3, 0.9, 0.5 is expected to act as 0.2, 0.6, 0.6, 0.9,
        // 0.9.
        QTest::newRow("decreasing") << QList<double>{0.2, 0.6, 0.3, 0.9, 0.5};
        // Clamping comes before the running maximum, so this row acts as 0, 0.1, 1, 1, 1.
        QTest::newRow("out of range") << QList<double>{-0.3, 0.1, 1.4, 0.2, 2.0};
    }
    void curve()
    {
        QFETCH(QList<double>, levels);
        std::array<double, 5> y{};
        // The array has room for five values and the copy checks no bounds, so a new row must not
        // hold more than five levels.
        std::copy(levels.begin(), levels.end(), y.begin());
        double previous = -1;
        // 401 samples put 99 points between neighbouring knots, where an overshooting
        // interpolation would show up as a dip or a value outside 0 to 1.
        for (int i = 0; i <= 400; ++i) {
            const double v = evalFivePointCurve(i / 400.0, y);
            QVERIFY(v >= previous - 1e-12);
            QVERIFY(v >= 0 && v <= 1);
            previous = v;
        }
        // Through the knots (after clamping and making them non-decreasing).
        double knot = 0;
        for (int k = 0; k < 5; ++k) {
            knot = std::max(knot, std::clamp(y[k], 0.0, 1.0));
            if (k == 0)
                knot = std::clamp(y[0], 0.0, 1.0);
            QVERIFY(std::abs(evalFivePointCurve(k / 4.0, y) - knot) < 1e-12);
        }
        // Inputs beyond either end take the end value instead of extrapolating.
        QCOMPARE(evalFivePointCurve(-2, y), evalFivePointCurve(0, y));
        QCOMPARE(evalFivePointCurve(3, y), evalFivePointCurve(1, y));
        // 0.37 lies between knots, so this shows that evenly spaced levels give a straight line
        // there too, not just at the five points.
        if (levels == QList<double>{0, 0.25, 0.5, 0.75, 1})
            QVERIFY(std::abs(evalFivePointCurve(0.37, y) - 0.37) < 1e-12);
    }

    void okLabAndHsl()
    {
        const Rgb white = linearSRGBToOKLab(1, 1, 1);
        QVERIFY(std::abs(white[0] - 1) < 1e-4 && std::abs(white[1]) < 1e-4 && std::abs(white[2]) < 1e-4);
        for (const Rgb c : {Rgb{0.2, 0.5, 0.9}, Rgb{0.9, 0.1, 0.05}, Rgb{0.01, 0.02, 0.0}}) {
            const Rgb lab = linearSRGBToOKLab(c[0], c[1], c[2]);
            const Rgb back = okLabToLinearSRGB(lab[0], lab[1], lab[2]);
            for (int i = 0; i < 3; ++i)
                QVERIFY(std::abs(back[i] - c[i]) < 1e-6);
            // The same triples go through HSL as plain numbers. The last one has a zero channel,
            // which gives full saturation at a very low lightness.
            const Rgb hsl = rgbToHSL(c[0], c[1], c[2]);
            const Rgb rgb = hslToRGB(hsl[0], hsl[1], hsl[2]);
            for (int i = 0; i < 3; ++i)
                QVERIFY(std::abs(rgb[i] - c[i]) < 1e-9);
        }
        const Rgb red = rgbToHSL(1, 0, 0);
        QCOMPARE(red[0], 0.0);
        QCOMPARE(red[1], 1.0);
        QCOMPARE(rgbToHSL(0, 0, 1)[0], 240.0);
        // A channel spread of 0.00005 counts as grey and gives a saturation of exactly 0, so
        // rounding noise can't produce a strong hue. The way back has the same threshold: hue 200
        // is ignored and the lightness fills all three channels.
        const Rgb nearGrey = rgbToHSL(0.5, 0.50005, 0.5);
        QCOMPARE(nearGrey[1], 0.0);
        QCOMPARE(hslToRGB(200, 0.00005, 0.3), (Rgb{0.3, 0.3, 0.3}));
    }

    void gamutCompression()
    {
        // Only red is out of range here. The result must fit the range and keep the channel order,
        // which rules out a collapse to grey.
        const Rgb c = compressToLinearSRGBGamut(1.2, 0.4, 0.1);
        for (double v : c)
            QVERIFY(v >= 0 && v <= 1);
        QVERIFY(c[0] > c[1] && c[1] > c[2]); // still reddish
        // Nothing saturated survives at full lightness: the grey of that lightness comes back.
        const Rgb bright = compressToLinearSRGBGamut(10, 0, 0);
        // Linear red of 10 has an OKLab lightness of about 1.35, above white, so the expected grey
        // is the one at lightness 1. Its channels are clamped because the conversion can land a
        // hair outside the range.
        const Rgb grey = okLabToLinearSRGB(1, 0, 0);
        for (int i = 0; i < 3; ++i)
            QVERIFY(std::abs(bright[i] - std::clamp(grey[i], 0.0, 1.0)) < 1e-9);
    }

    // A key joins a fixed prefix, the preset id, the lock as 1 or 0, and the active bands with
    // rounded offsets, or 0 when there are none. These strings pin the format, so a change to it
    // has to be made here as well.
    void cacheKeys_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<HslMap>("hsl");
        QTest::addColumn<QString>("key");
        QTest::newRow("no bands") << "shop_pure_flagship" << true << HslMap{}
                                  << "v13_shop_pure_flagship_1_0";
        // Blue is listed first but red leads the key, so equal adjustments give one key however
        // they were entered.
        QTest::newRow("two bands") << "food_dlo_fresh" << false
                                   << bands({{HSLChannel::blue, {0, 20, 0}}, {HSLChannel::red, {10, -5, 0}}})
                                   << "v13_food_dlo_fresh_0_red:10,-5,0;blue:0,20,0";
        // All three offsets round to 0, so the band drops out and the key equals that of an
        // untouched preset.
        QTest::newRow("inactive only") << "food_dlo_fresh" << false
                                       << bands({{HSLChannel::red, {0.4, -0.49, 0.3}}}) << "v13_food_dlo_fresh_0_0";
        QTest::newRow("10.4 rounds down") << "cafe_oat_latte" << false << bands({{HSLChannel::red, {10.4, 0, 0}}})
                                          << "v13_cafe_oat_latte_0_red:10,0,0";
        QTest::newRow("9.6 rounds up") << "cafe_oat_latte" << false << bands({{HSLChannel::red, {9.6, 0, 0}}})
                                       << "v13_cafe_oat_latte_0_red:10,0,0";
        // Halves round away from zero: -0.5 becomes -1 and keeps the band, while -0.49 in the row
        // above does not.
        QTest::newRow("-0.5 is active") << "cafe_oat_latte" << false
                                        << bands({{HSLChannel::magenta, {-0.5, 0, 0}}})
                                        << "v13_cafe_oat_latte_0_magenta:-1,0,0";
    }
    void cacheKeys()
    {
        QFETCH(QString, preset);
        QFETCH(bool, lock);
        QFETCH(HslMap, hsl);
        QFETCH(QString, key);
        QCOMPARE(ColorCubeCache::cacheKey(preset, lock, hsl), key);
    }

    void everyPresetGivesAValidMonotoneCube()
    {
        for (const DloFilterPreset& preset : FilterPresetCatalog::allPresets()) {
            for (bool lock : {false, true}) {
                const imagekit::ColorCube cube = ColorCubeBuilder::build(preset, lock, {});
                QVERIFY(cube.isValid());
                QCOMPARE(cube.dimension, 33);
                double previous = -1;
                // Walks the grey diagonal from black to white. Each step may fall by at most 1e-4
                // against the one before, which allows for rounding but not for a visible tone
                // reversal.
                for (int i = 0; i < kN; ++i) {
                    const float* e = entry(cube, i, i, i);
                    const double y = imagekit::luminance(e[0], e[1], e[2]);
                    QVERIFY2(y >= previous - 1e-4, qPrintable(preset.id + " grey " + QString::number(i)));
                    previous = y;
                }
                // Nodes are four floats apart. Colour must stay within 0 to 1 and alpha must be
                // exactly 1.
                for (std::size_t i = 0; i < cube.data->size(); i += 4) {
                    for (int c = 0; c < 3; ++c)
                        QVERIFY((*cube.data)[i + c] >= 0.0f && (*cube.data)[i + c] <= 1.0f);
                    QCOMPARE((*cube.data)[i + 3], 1.0f);
                }
            }
        }
    }

    void neutralPresetKeepsColours()
    {
        // Unit gains, identity curve, no lift, contrast, saturation change or split:
        // only the highlight shoulder acts, so dark and mid colours pass through.
        DloFilterPreset neutral = FilterPresetCatalog::preset("film_portra_soft");
        // The preset is a copy, so these overrides leave the catalogue untouched for the other
        // tests.
        neutral.rGain = neutral.gGain = neutral.bGain = 1;
        neutral.shadowLift = 0;
        neutral.contrast = 1;
        neutral.saturation = 1;
        neutral.highlightSoftness = 0;
        neutral.toneProfile.curve = {0, 0.25, 0.5, 0.75, 1};
        neutral.toneProfile.splitAmount = 0;
        const imagekit::ColorCube cube = ColorCubeBuilder::build(neutral, false, {});
        // With 33 nodes per axis, node n stands for n/32: 4, 10, 20 is 0.125, 0.3125, 0.625. The
        // brightest value used is 0.625, which stays below the shoulder.
        for (auto [r, g, b] : {std::array{4, 10, 20}, std::array{16, 8, 2}, std::array{12, 12, 12}}) {
            const float* e = entry(cube, r, g, b);
            QVERIFY(std::abs(e[0] - r / 32.0) < 2e-4);
            QVERIFY(std::abs(e[1] - g / 32.0) < 2e-4);
            QVERIFY(std::abs(e[2] - b / 32.0) < 2e-4);
        }
    }

    void monochromeAndMalformedTone()
    {
        DloFilterPreset mono = FilterPresetCatalog::preset("film_mono_chic");
        // Split toning would tint the greys, so it is switched off before the channels are
        // compared.
        mono.toneProfile.splitAmount = 0;
        const imagekit::ColorCube grey = ColorCubeBuilder::build(mono, false, {});
        for (std::size_t i = 0; i < grey.data->size(); i += 4) {
            QVERIFY(std::abs((*grey.data)[i] - (*grey.data)[i + 1]) < 1e-5f);
            QVERIFY(std::abs((*grey.data)[i] - (*grey.data)[i + 2]) < 1e-5f);
        }

        DloFilterPreset badCurve = FilterPresetCatalog::preset("shop_catalog_pro");
        DloFilterPreset identityCurve = badCurve;
        // Four levels instead of five: the whole curve is ignored and the identity used, rather
        // than the missing knot being filled in.
        badCurve.toneProfile.curve = {0.1, 0.4, 0.6, 0.9};
        identityCurve.toneProfile.curve = {0, 0.25, 0.5, 0.75, 1};
        QCOMPARE(maxCubeDifference(ColorCubeBuilder::build(badCurve, false, {}),
                                   ColorCubeBuilder::build(identityCurve, false, {})), 0.0);

        DloFilterPreset badSplit = FilterPresetCatalog::preset("cafe_rose_milk");
        DloFilterPreset noSplit = badSplit;
        // One colour has two components and the other none. The builder must then skip the split
        // entirely, giving the same cube as an amount of 0.
        badSplit.toneProfile.shadowRGB = {0.1, 0.2};
        badSplit.toneProfile.highlightRGB = {};
        noSplit.toneProfile.splitAmount = 0;
        QCOMPARE(maxCubeDifference(ColorCubeBuilder::build(badSplit, false, {}),
                                   ColorCubeBuilder::build(noSplit, false, {})), 0.0);
    }

    void hueBands()
    {
        const DloFilterPreset& preset = FilterPresetCatalog::preset("food_berry_tart");
        const imagekit::ColorCube plain = ColorCubeBuilder::build(preset, false, {});
        // Offsets that round to 0 must not change the cube, because the cache files them under the
        // same key as no bands at all.
        QCOMPARE(maxCubeDifference(ColorCubeBuilder::build(preset, false, bands({{HSLChannel::red, {0.4, 0.2, -0.3}}})),
                                   plain), 0.0);
        const imagekit::ColorCube shifted =
            ColorCubeBuilder::build(preset, false, bands({{HSLChannel::blue, {0, -50, 0}}}));
        // Blues lose saturation; greys and reds are left alone.
        const auto sat = [](const float* e) { return rgbToHSL(e[0], e[1], e[2])[1]; };
        // Node 4, 8, 30 has a hue near 231 degrees, well inside the blues. The margin of 0.1
        // demands a clear loss of saturation, not a rounding difference.
        QVERIFY(sat(entry(shifted, 4, 8, 30)) < sat(entry(plain, 4, 8, 30)) - 0.1);
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(entry(shifted, 20, 20, 20)[c], entry(plain, 20, 20, 20)[c]);
            QCOMPARE(entry(shifted, 30, 4, 4)[c], entry(plain, 30, 4, 4)[c]);
        }
    }

    void cacheHitsAndEvicts()
    {
        ColorCubeCache cache;
        const auto& presets = FilterPresetCatalog::allPresets();
        const imagekit::ColorCube first = cache.cachedColorCubeData(presets[0], false, {});
        // The same pointer, not merely equal contents, proves that the second call returned the
        // stored cube.
        QCOMPARE(cache.cachedColorCubeData(presets[0], false, {}).data, first.data);
        // Offsets that round alike share the cube.
        cache.cachedColorCubeData(presets[1], false, bands({{HSLChannel::red, {10.4, 0, 0}}}));
        const auto before = cache.cachedColorCubeData(presets[1], false, bands({{HSLChannel::red, {9.6, 0, 0}}})).data;
        QCOMPARE(cache.size(), 2);
        QCOMPARE(cache.cachedColorCubeData(presets[1], false, bands({{HSLChannel::red, {10.2, 0, 0}}})).data, before);

        // Thirty more presets join the two keys already stored, which fills the cache to its limit
        // of 32 without evicting anything.
        for (int i = 2; i < 32; ++i)
            cache.cachedColorCubeData(presets[i], false, {});
        QCOMPARE(cache.size(), 32);
        // A hit moves the first key to the end, so the 33rd key evicts the second.
        cache.cachedColorCubeData(presets[0], false, {});
        // The order list runs from least to most recently used.
        QCOMPARE(cache.lruOrder().last(), ColorCubeCache::cacheKey(presets[0].id, false, {}));
        // Needs a catalogue of at least 41 presets, and an index not used above so that the key is
        // new.
        cache.cachedColorCubeData(presets[40], false, {});
        QCOMPARE(cache.size(), 32);
        QVERIFY(!cache.lruOrder().contains(ColorCubeCache::cacheKey(presets[1].id, false,
                                                                    bands({{HSLChannel::red, {10, 0, 0}}}))));
        QVERIFY(cache.lruOrder().contains(ColorCubeCache::cacheKey(presets[0].id, false, {})));
        // The order list and the stored cubes must shrink together on eviction.
        QCOMPARE(cache.lruOrder().size(), 32);
    }

    void cacheIsSafeAcrossThreads()
    {
        ColorCubeCache cache;
        QList<int> jobs;
        for (int i = 0; i < 200; ++i)
            jobs << i;
        const auto& presets = FilterPresetCatalog::allPresets();
        std::atomic<int> invalid{0};
        // Index and lock share their parity, so the 200 jobs ask for 40 different cubes five times
        // each. That exceeds the limit of 32, so lookups, inserts and evictions can overlap.
        // Workers only count failures, since a failed check inside the lambda would leave just
        // that lambda; the call blocks until all are done, which keeps the captured locals alive.
        QtConcurrent::blockingMap(jobs, [&](int i) {
            if (!cache.cachedColorCubeData(presets[i % 40], i % 2 == 0, {}).isValid())
                ++invalid;
        });
        QCOMPARE(invalid.load(), 0);
        QCOMPARE(cache.size(), 32);
        const QStringList order = cache.lruOrder();
        // Threads that miss on the same key together must not list it twice; the set would then be
        // smaller than the list.
        QCOMPARE(QSet<QString>(order.begin(), order.end()).size(), order.size());
    }
};

RUDIRU_TEST(ColorCubeTest);

#include "tst_colorcube.moc"
