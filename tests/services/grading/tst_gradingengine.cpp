/*
 * Tests the grading engine from recipe to finished bitmap. A recipe and its preset become grading
 * inputs and a plan, and the engine renders an image from them, using a cache of colour cubes. The
 * tests compare whole bitmaps, so they rely on equal input giving equal pixels, also across
 * threads. They also cover the cases where the source comes back unchanged: tiny images, neutral
 * recipes and failed renders.
 */
#include "RudiruTest.h"
#include "data/FilterPresetCatalog.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/ImageHelpers.h"

#include <QRandomGenerator>
#include <QTest>

#include <thread>
#include <vector>

using namespace imagekit;

namespace {

// Gives an opaque test image with red rising to the right, green rising downwards and noise from
// -12 to 11 on each colour. The generator is seeded, so the same size and seed give the same
// pixels.
Image photo(int w, int h, quint32 seed = 11)
{
    QImage q(w, h, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        uchar *p = q.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const int n = int(rng.bounded(24)) - 12;
            // The clamp is needed because uchar wraps: at w = 64 and x = 63 the ramp gives 90 +
            // 157 = 247, and noise of 11 makes 258, which would be stored as 2.
            p[0] = uchar(std::clamp(90 + 160 * x / w + n, 0, 255));
            p[1] = uchar(std::clamp(80 + 120 * y / h + n, 0, 255));
            p[2] = uchar(std::clamp(70 + n, 0, 255));
            p[3] = 255;
        }
    }
    return Image(q);
}

DloRecipe recipeWith(const QString &presetId, double strength)
{
    DloRecipe r = DloRecipe::defaultProductRecipe();
    r.presetId = presetId;
    r.strength = strength;
    return r;
}

// Leaves all but the preset at the type's own defaults, whereas recipeWith() starts from the
// default product recipe.
DloRecipe neutralRecipe()
{
    DloRecipe r;
    r.presetId = "film_cinestill_cool";
    return r;
}

} // namespace

class TestGradingEngine : public QObject {
    Q_OBJECT

private slots:
    void presetCategoryDecidesLockAndSkin_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<bool>("lockable");
        QTest::addColumn<double>("skin");
        QTest::newRow("shop") << "shop_pure_flagship" << true << 0.0;
        QTest::newRow("food") << "food_dlo_fresh" << false << 0.0;
        QTest::newRow("cafe: locked recipe is not damped") << "cafe_seoul_milk" << false << 1.0;
        QTest::newRow("film") << "film_portra_soft" << false << 0.45;
    }
    void presetCategoryDecidesLockAndSkin()
    {
        QFETCH(QString, presetId);
        QFETCH(bool, lockable);
        QFETCH(double, skin);
        DloRecipe r = recipeWith(presetId, 100);
        // The lock is requested in each row, so the preset alone decides whether it takes effect.
        r.trueColorLock = true;
        const DloFilterPreset &preset = FilterPresetCatalog::preset(presetId);
        const GradingInputs in = AutoCrispGradingEngine::inputsFor(r, preset);
        QCOMPARE(in.lockablePreset, lockable);
        QCOMPARE(in.presetSkinProtection, skin);
        QCOMPARE(in.grain, preset.toneProfile.grain);
        QCOMPARE(in.halation, preset.toneProfile.halation);
        const GradingPlan plan = GradingPlan::make(in, DloRenderQuality::full, 100, 100, {}, 0, 0.72);
        // Checked both ways: damping falls below 1 for the shop preset and must not do so for the
        // others, despite the lock in the recipe.
        QCOMPARE(plan.trueColorDamping < 1.0, lockable);
    }

    void tinySourceComesBackUnchanged()
    {
        AutoCrispGradingEngine engine(2);
        // One pixel of width is too little to grade, so even a strength of 100 leaves the bitmap
        // as it was.
        const Image src = photo(1, 30);
        QCOMPARE(engine.gradeImage(src, recipeWith("film_ccd_2006", 100), DloRenderQuality::full).bitmap(),
                 src.bitmap());
        QVERIFY(engine.gradeImage(Image(), recipeWith("film_ccd_2006", 100), DloRenderQuality::full).isNull());
    }

    void neutralRecipeNeedsNoCube()
    {
        AutoCrispGradingEngine engine(2);
        const Image src = photo(64, 48);
        const Image out = engine.gradeImage(src, neutralRecipe(), DloRenderQuality::preview);
        // This must be checked before the second render, which uses the same preset with a
        // strength of 50 and adds the first cube.
        QCOMPARE(engine.colorCubeCache().size(), 0);
        // Only the headroom shoulder ran, and these tones sit below its knee.
        QCOMPARE(out.bitmap(), src.bitmap());
        engine.gradeImage(src, recipeWith("film_cinestill_cool", 50), DloRenderQuality::preview);
        QCOMPARE(engine.colorCubeCache().size(), 1);
    }

    void failedRenderGivesTheSource()
    {
        AutoCrispGradingEngine engine(2);
        const Image src = photo(80, 60);
        const DloRecipe r = recipeWith("film_kodak_warm", 90);
        // The forced failure lasts for one render: the next call with the same recipe gives a
        // changed bitmap, so the first result was not kept.
        engine.failNextRenderForTesting();
        QCOMPARE(engine.gradeImage(src, r, DloRenderQuality::full).bitmap(), src.bitmap());
        QVERIFY(engine.gradeImage(src, r, DloRenderQuality::full).bitmap() != src.bitmap());
        engine.failNextRenderForTesting();
        const Image still = engine.renderGradedStill(src.withScale(2), r);
        QCOMPARE(still.bitmap(), src.bitmap());
        // The fallback still has the source's pixels but a scale of 1, although the input carried
        // 2.
        QCOMPARE(still.scale(), 1.0);
    }

    void stillIsGradedUpright()
    {
        AutoCrispGradingEngine engine(2);
        const Image stored = photo(60, 40);
        const Image rotated = stored.withOrientation(Orientation::Right);
        const DloRecipe r = recipeWith("shop_clean_white", 95);
        // The orientation is applied to the pixels before grading, so 60 x 40 becomes 40 x 60 and
        // the result is marked Up.
        const Image still = engine.renderGradedStill(rotated, r);
        QCOMPARE(still.orientation(), Orientation::Up);
        QCOMPARE(still.width(), 40);
        QCOMPARE(still.height(), 60);
        const Image upright(applyOrientation(stored.bitmap(), Orientation::Right));
        // The expected bitmap is built by hand: turn the pixels, measure the luminance on the
        // upright image, then pass that value to gradeImage. An exact match shows that the still
        // takes the same path.
        const double p95 = ImageHelpers::estimateP95Luminance(upright);
        QCOMPARE(still.bitmap(), engine.gradeImage(upright, r, DloRenderQuality::full, {}, {}, 0, p95).bitmap());
        QVERIFY(engine.renderGradedStill(Image(), r).isNull());
    }

    void concurrentCallersGetTheSerialResult()
    {
        AutoCrispGradingEngine engine(4);
        const DloRecipe r = recipeWith("film_polaroid_98", 80);
        std::vector<Image> sources, expected;
        for (int i = 0; i < 6; ++i) {
            // Each source has its own width (160 to 240), noise seed and float argument, so a
            // result mixed up between threads would not match.
            sources.push_back(photo(160 + 16 * i, 120, quint32(i)));
            expected.push_back(engine.gradeImage(sources.back(), r, DloRenderQuality::video, {}, {}, float(i)));
        }
        // Sized in advance so that each thread writes to its own element and no lock is needed.
        std::vector<Image> results(sources.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < sources.size(); ++i)
            threads.emplace_back([&, i] {
                results[i] = engine.gradeImage(sources[i], r, DloRenderQuality::video, {}, {}, float(i));
            });
        for (auto &t : threads)
            t.join();
        for (std::size_t i = 0; i < sources.size(); ++i)
            QCOMPARE(results[i].bitmap(), expected[i].bitmap());
    }
};

RUDIRU_TEST(TestGradingEngine);

#include "tst_gradingengine.moc"
