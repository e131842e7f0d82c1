/*
 * Pins the numbers and on/off gates that GradingPlan::make derives from a set of grading inputs,
 * without rendering a pixel. A test starts from neutral inputs, changes the fields it is about,
 * builds a plan through planFor and reads the result, where an empty optional means the step does
 * not run. Most tests are table driven: Qt Test runs the slot once for each row its _data twin
 * adds. Rows tend to sit in pairs on both sides of a threshold or at a clamp, so changing a
 * constant in the plan means changing the rows here too. No state passes from one test to the
 * next.
 */
#include "RudiruTest.h"
#include "services/GradingPlan.h"

#include <QTest>

namespace {

// Strength 0 keeps the look and the strength-scaled preset biases out of the plan, so a test sees
// just the effect of the fields it sets. Tests of the look, grain, halation or a preset bias must
// raise the strength again.
GradingInputs neutral()
{
    GradingInputs in;
    in.strength = 0;
    return in;
}

// The defaults describe a full-quality 12 MP source with no split view and seed 0, so a call names
// only what its test varies. The size matters for blur radii and the pass-through check, the 95th
// percentile for automatic exposure.
GradingPlan planFor(const GradingInputs &in, DloRenderQuality q = DloRenderQuality::full, int w = 4032,
                    int h = 3024, std::optional<double> split = std::nullopt, float seed = 0, double p95 = 0.72)
{
    return GradingPlan::make(in, q, w, h, split, seed, p95);
}

} // namespace

class TestGradingPlan : public QObject {
    Q_OBJECT

private slots:
    // The shoulder is no optional step: even with nothing to correct, the plan is not a
    // pass-through and carries a knee.
    void neutralRecipeRunsOnlyTheShoulder()
    {
        const GradingPlan p = planFor(neutral());
        QVERIFY(!p.passThrough);
        QVERIFY(!p.whiteBalance && !p.exposureEV && !p.shadow && !p.noiseReduction && !p.clarity);
        QVERIFY(!p.look);
        QCOMPARE(p.mix, GradingPlan::Mix::base);
        QCOMPARE(p.shoulderKnee, 0.84f);
    }

    void tinySourcesPassThrough_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("passThrough");
        QTest::newRow("1 wide") << 1 << 500 << true;
        QTest::newRow("1 high") << 500 << 1 << true;
        QTest::newRow("2x2") << 2 << 2 << false;
    }
    void tinySourcesPassThrough()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, passThrough);
        GradingInputs in = neutral();
        // Full strength gives the plan real work, so a pass-through here can come from the size
        // alone.
        in.strength = 100;
        QCOMPARE(planFor(in, DloRenderQuality::full, w, h).passThrough, passThrough);
    }

    // Temperature and tint each have a dead zone around the neutral 6500 K and tint 0; leaving
    // either one is enough to turn the step on. The expected kelvin and tint of a row that is not
    // applied are fillers and go unread.
    void whiteBalanceGate_data()
    {
        QTest::addColumn<double>("warmth");
        QTest::addColumn<double>("deYellow");
        QTest::addColumn<double>("tintBias");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<double>("kelvin");
        QTest::addColumn<double>("tint");
        // Warmth counts 28 K a unit, so 12 / 28 lands on 6512 K and is dropped, while 13 / 28 in
        // the next row gives 6513 K and is kept.
        QTest::newRow("12 K away skips") << 12.0 / 28 << 0.0 << 0.0 << false << 0.0 << 0.0;
        QTest::newRow("13 K away applies") << 13.0 / 28 << 0.0 << 0.0 << true << 6513.0 << 0.0;
        // The bias is multiplied by 0.9, so dividing by it here puts the resulting tint exactly at
        // 0.25, which still skips.
        QTest::newRow("tint 0.25 skips") << 0.0 << 0.0 << 0.25 / 0.9 << false << 0.0 << 0.0;
        QTest::newRow("tint 0.3 applies") << 0.0 << 0.0 << 0.3 / 0.9 << true << 6500.0 << 0.3;
        // De-yellow works against warmth: 50 takes 320 K off 6500.
        QTest::newRow("de-yellow cools the neutral") << 0.0 << 50.0 << 0.0 << true << 6180.0 << 0.0;
        // Unclamped, 200 x 28 would reach 12100 K; the row below would fall to 900 K.
        QTest::newRow("kelvin clamps high") << 200.0 << 0.0 << 0.0 << true << 8800.0 << 0.0;
        QTest::newRow("kelvin clamps low") << -200.0 << 0.0 << 0.0 << true << 4400.0 << 0.0;
        // 40 x 0.9 would be 36, so the limit of 20 applies.
        QTest::newRow("tint clamps") << 0.0 << 0.0 << 40.0 << true << 6500.0 << 20.0;
    }
    void whiteBalanceGate()
    {
        QFETCH(double, warmth);
        QFETCH(double, deYellow);
        QFETCH(double, tintBias);
        QFETCH(bool, applied);
        GradingInputs in = neutral();
        // The preset's tint bias scales with strength, so the tint rows need full strength to
        // reach the values in the table.
        in.strength = 100;
        in.warmth = warmth;
        in.deYellow = deYellow;
        in.tintBias = tintBias;
        const GradingPlan p = planFor(in);
        QCOMPARE(p.whiteBalance.has_value(), applied);
        // A failed check above returns from the slot, so the optional is read only when it holds a
        // value.
        if (applied) {
            QFETCH(double, kelvin);
            QFETCH(double, tint);
            QVERIFY(qAbs(p.whiteBalance->temperature - kelvin) < 1e-9);
            QVERIFY(qAbs(p.whiteBalance->tint - tint) < 1e-9);
        }
    }

    void presetBiasScalesWithStrengthAndLock_data()
    {
        QTest::addColumn<bool>("lockable");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("kelvin");
        // warmthBias 10, trueColorWeight 0.5: damping 0.76 when locked.
        QTest::newRow("shop preset locked") << true << true << 100.0 << 6500.0 + 220 * 0.76;
        // A warmth bias counts 22 K a unit at full strength, so 10 gives the full 220 K here; the
        // locked row keeps 220 x 0.76 = 167.2 K of it.
        QTest::newRow("shop preset unlocked") << true << false << 100.0 << 6720.0;
        // The lock takes effect only together with a lockable preset, so this row must give the
        // same kelvin as the unlocked one.
        QTest::newRow("lock ignored off the shop category") << false << true << 100.0 << 6720.0;
        QTest::newRow("half strength") << false << false << 50.0 << 6610.0;
    }
    void presetBiasScalesWithStrengthAndLock()
    {
        QFETCH(bool, lockable);
        QFETCH(bool, lock);
        QFETCH(double, strength);
        QFETCH(double, kelvin);
        GradingInputs in = neutral();
        in.lockablePreset = lockable;
        in.trueColorLock = lock;
        in.strength = strength;
        in.warmthBias = 10;
        in.trueColorWeight = 0.5;
        const GradingPlan p = planFor(in);
        QCOMPARE(p.effectiveTrueColorLock, lockable && lock);
        QVERIFY(p.whiteBalance);
        QVERIFY(qAbs(p.whiteBalance->temperature - kelvin) < 1e-9);
    }

    // Exposure is the manual value plus, with auto crisp on, a share from the backdrop brightness
    // that shrinks in bright scenes. The sum is limited to 1.5 EV either way and dropped when it
    // is too small to see.
    void exposure_data()
    {
        QTest::addColumn<bool>("autoCrisp");
        QTest::addColumn<double>("bright");
        QTest::addColumn<double>("p95");
        QTest::addColumn<double>("manual");
        QTest::addColumn<double>("expected"); // NaN = not applied
        const double nan = qQNaN();
        QTest::newRow("auto, normal scene") << true << 100.0 << 0.85 << 0.0 << 0.58 * 0.26;
        // 0.1508 EV x 0.325 is about 0.049 EV, still above the 0.01 gate, so the step runs.
        QTest::newRow("auto, bright scene x0.325") << true << 100.0 << 1.0 << 0.0 << 0.58 * 0.26 * 0.325;
        QTest::newRow("auto off ignores brightness") << false << 100.0 << 0.5 << 0.0 << nan;
        QTest::newRow("-2 EV clamps") << false << 0.0 << 0.72 << -2.0 << -1.5;
        QTest::newRow("+3 EV clamps") << false << 0.0 << 0.72 << 3.0 << 1.5;
        // The gate is exclusive: exactly 0.01 is skipped and the next row, just above, runs.
        QTest::newRow("0.01 EV skipped") << false << 0.0 << 0.72 << 0.01 << nan;
        QTest::newRow("0.011 EV applied") << false << 0.0 << 0.72 << 0.011 << 0.011;
    }
    void exposure()
    {
        QFETCH(bool, autoCrisp);
        QFETCH(double, bright);
        QFETCH(double, p95);
        QFETCH(double, manual);
        QFETCH(double, expected);
        GradingInputs in = neutral();
        in.autoCrispEnabled = autoCrisp;
        in.backdropBright = bright;
        in.exposure = manual;
        const GradingPlan p = planFor(in, DloRenderQuality::full, 4032, 3024, std::nullopt, 0, p95);
        if (qIsNaN(expected)) {
            QVERIFY(!p.exposureEV);
        } else {
            QVERIFY(p.exposureEV);
            QVERIFY(qAbs(*p.exposureEV - expected) < 1e-9);
        }
    }

    void shadowGate_data()
    {
        QTest::addColumn<bool>("autoCrisp");
        QTest::addColumn<double>("erase");
        QTest::addColumn<double>("bright");
        QTest::addColumn<double>("amount"); // 0 = not run
        QTest::newRow("2 % skipped") << false << 2.0 << 0.0 << 0.0;
        QTest::newRow("4 % runs") << false << 4.0 << 0.0 << 0.04;
        // The slider gives 0.1 and the brightness 0.5 x 0.28 = 0.14, so 0.24 in all; the same
        // inputs without auto crisp stay at 0.1.
        QTest::newRow("brightness adds with auto") << true << 10.0 << 88.0 << 0.1 + 0.5 * 0.28;
        QTest::newRow("brightness ignored without auto") << false << 10.0 << 88.0 << 0.1;
        QTest::newRow("capped at 1") << true << 100.0 << 100.0 << 1.0;
    }
    void shadowGate()
    {
        QFETCH(bool, autoCrisp);
        QFETCH(double, erase);
        QFETCH(double, bright);
        QFETCH(double, amount);
        GradingInputs in = neutral();
        in.autoCrispEnabled = autoCrisp;
        in.shadowErase = erase;
        in.backdropBright = bright;
        // Only preview plans are built here, so the blur radius of 10 below is pinned for that
        // quality alone.
        const GradingPlan p = planFor(in, DloRenderQuality::preview);
        QCOMPARE(p.shadow.has_value(), amount > 0);
        if (p.shadow) {
            QVERIFY(qAbs(p.shadow->amount - amount) < 1e-9);
            QCOMPARE(p.shadow->blurRadius, 10.0);
        }
    }

    // Three conditions must hold at once: full quality, auto crisp on and enough polish. Each row
    // after the first breaks one of them. Quality travels as an int because a test column needs a
    // type Qt's meta-type system knows.
    void noiseReductionOnlyAtFullWithAutoCrisp_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("autoCrisp");
        QTest::addColumn<double>("polish");
        QTest::addColumn<bool>("runs");
        QTest::newRow("full") << int(DloRenderQuality::full) << true << 50.0 << true;
        QTest::newRow("preview") << int(DloRenderQuality::preview) << true << 50.0 << false;
        QTest::newRow("video") << int(DloRenderQuality::video) << true << 50.0 << false;
        QTest::newRow("auto off") << int(DloRenderQuality::full) << false << 50.0 << false;
        QTest::newRow("polish 10 %") << int(DloRenderQuality::full) << true << 10.0 << false;
    }
    void noiseReductionOnlyAtFullWithAutoCrisp()
    {
        QFETCH(int, quality);
        QFETCH(bool, autoCrisp);
        QFETCH(double, polish);
        QFETCH(bool, runs);
        GradingInputs in = neutral();
        in.autoCrispEnabled = autoCrisp;
        in.smoothPolish = polish;
        const GradingPlan p = planFor(in, DloRenderQuality(quality));
        QCOMPARE(p.noiseReduction.has_value(), runs);
        if (runs) {
            // At polish 50 the noise level is 0.0095 and the sharpness 0.43.
            QVERIFY(qAbs(p.noiseReduction->noiseLevel - (0.005 + 0.009 * 0.5)) < 1e-12);
            QVERIFY(qAbs(p.noiseReduction->sharpness - (0.38 + 0.05)) < 1e-12);
        }
    }

    void clarity_data()
    {
        QTest::addColumn<double>("clarity");
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("skin");
        QTest::addColumn<int>("shortSide");
        QTest::addColumn<double>("radius"); // 0 = not run
        // The slider has a gate of its own: at strength 0 the weighted value would be 0.04 x 0.679
        // = 0.027, which passes the 0.02 limit tested in the next row.
        QTest::newRow("4 % does nothing") << 4.0 << 0.0 << 0.0 << 1080 << 0.0;
        // Full strength with a preset of no micro clarity: 0.08 x 0.28 x 0.85 < 0.02.
        QTest::newRow("weighted below 0.02 does nothing") << 8.0 << 100.0 << 0.0 << 1080 << 0.0;
        // 1.35 is 1080 / 800. At that rate a short side of 200 would give 0.25 and one of 3024
        // would give 3.78, so the next two rows hit the lower and upper limits.
        QTest::newRow("1080 short side") << 60.0 << 0.0 << 0.0 << 1080 << 1.35;
        QTest::newRow("small image keeps 0.9") << 60.0 << 0.0 << 1.0 << 200 << 0.9;
        QTest::newRow("large image capped 3.2") << 60.0 << 100.0 << 0.45 << 3024 << 3.2;
    }
    void clarity()
    {
        QFETCH(double, clarity);
        QFETCH(double, strength);
        QFETCH(double, skin);
        QFETCH(int, shortSide);
        QFETCH(double, radius);
        GradingInputs in = neutral();
        in.autoCrispEnabled = true;
        in.crispClarity = clarity;
        in.strength = strength;
        // With no micro clarity the preset adds nothing to the weight, which leaves the simple
        // formula checked below.
        in.microClarity = 0;
        in.presetSkinProtection = skin;
        const GradingPlan p = planFor(in, DloRenderQuality::video, shortSide * 2, shortSide);
        QCOMPARE(p.clarity.has_value(), radius > 0);
        if (p.clarity) {
            QVERIFY(qAbs(p.clarity->blurRadius - radius) < 1e-9);
            QCOMPARE(p.clarity->skinProtection, float(skin));
            const double s = strength / 100;
            // Strength fades the slider's own share out: the weight is about 0.679 at strength 0
            // and 0.238 at 100. For clarity 60 that means about 0.407 and 0.143.
            const double weight = (0.28 + 0.72 * ((1 - s) * 0.72)) * 0.85;
            QVERIFY(qAbs(p.clarity->strength - float(clarity / 100 * weight)) < 1e-6);
        }
    }

    // Near the ends a dissolve is not worth its cost in accuracy or work: up to 0.5 % the plan
    // keeps the base alone, from 99.5 % it takes the look alone. Both boundary values belong to
    // the end, not to the dissolve.
    void mixByStrength_data()
    {
        QTest::addColumn<double>("strength");
        QTest::addColumn<bool>("look");
        QTest::addColumn<int>("mix");
        QTest::newRow("0") << 0.0 << false << int(GradingPlan::Mix::base);
        QTest::newRow("0.5 %") << 0.5 << false << int(GradingPlan::Mix::base);
        QTest::newRow("0.6 %") << 0.6 << true << int(GradingPlan::Mix::dissolve);
        QTest::newRow("50 %") << 50.0 << true << int(GradingPlan::Mix::dissolve);
        QTest::newRow("99.5 %") << 99.5 << true << int(GradingPlan::Mix::look);
        QTest::newRow("above 100 clamps") << 150.0 << true << int(GradingPlan::Mix::look);
    }
    void mixByStrength()
    {
        QFETCH(double, strength);
        QFETCH(bool, look);
        QFETCH(int, mix);
        GradingInputs in = neutral();
        in.strength = strength;
        in.grain = 0.02;
        in.halation = 0.05;
        const GradingPlan p = planFor(in);
        QCOMPARE(p.look, look);
        QCOMPARE(int(p.mix), mix);
        // Grain and halation belong to the look.
        QCOMPARE(p.grain.has_value(), look);
        QCOMPARE(p.halation.has_value(), look);
    }

    void halationRadius_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("longSide");
        QTest::addColumn<double>("radius");
        // Preview and video use a fixed radius whatever the source size. Full quality follows the
        // long side: 1800 / 120 = 15, while 1000 would give 8.3 and is raised to 10, and 4032
        // would give 33.6 and is cut to 18.
        QTest::newRow("preview") << int(DloRenderQuality::preview) << 4032 << 7.2;
        QTest::newRow("video") << int(DloRenderQuality::video) << 1920 << 7.2;
        QTest::newRow("full small") << int(DloRenderQuality::full) << 1000 << 10.0;
        QTest::newRow("full 1800") << int(DloRenderQuality::full) << 1800 << 15.0;
        QTest::newRow("full 12 MP capped") << int(DloRenderQuality::full) << 4032 << 18.0;
    }
    void halationRadius()
    {
        QFETCH(int, quality);
        QFETCH(int, longSide);
        QFETCH(double, radius);
        GradingInputs in = neutral();
        in.strength = 100;
        // Just above the gate of 0.01, which the last check shows to be exclusive. The gain there
        // is 0.011 x 0.85 = 0.00935; at 0.5 it would be 0.425 without the cap.
        in.halation = 0.011;
        const GradingPlan p = planFor(in, DloRenderQuality(quality), longSide, longSide * 3 / 4);
        QVERIFY(p.halation);
        QVERIFY(qAbs(p.halation->blurRadius - radius) < 1e-9);
        QCOMPARE(p.halation->glowGain, float(0.011 * 0.85));
        in.halation = 0.5; // the glow's gain stops at 0.18
        QCOMPARE(planFor(in, DloRenderQuality(quality), longSide, longSide * 3 / 4).halation->glowGain, 0.18f);
        in.halation = 0.01;
        QVERIFY(!planFor(in, DloRenderQuality(quality), longSide, longSide * 3 / 4).halation);
    }

    // Grain of 0.002 is too faint to run, and 0.2 runs but is held to an amount of 0.05.
    void grainGateAndClamp()
    {
        GradingInputs in = neutral();
        in.strength = 100;
        in.grain = 0.002;
        QVERIFY(!planFor(in).grain);
        in.grain = 0.2;
        QVERIFY(planFor(in).grain);
        QCOMPARE(planFor(in).grain->amount, 0.05f);
    }

    // The offset is the seed times 97 and 53, reduced by remainders of 251 and 197, so that each
    // seed shifts the grain differently.
    void grainOffset_data()
    {
        QTest::addColumn<float>("seed");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::newRow("0") << 0.0f << 0 << 0;
        QTest::newRow("1") << 1.0f << 97 << 53;
        // 3 x 97 = 291 leaves 40 after 251, while 3 x 53 = 159 is below 197 and stays.
        QTest::newRow("3") << 3.0f << 40 << 159;
        // The remainder keeps the sign of the seed, so callers must expect negative offsets.
        QTest::newRow("-1") << -1.0f << -97 << -53;
        // Truncation comes after the multiplication: 1.5 x 97 = 145.5 becomes 145, where
        // truncating the seed first would give 97.
        QTest::newRow("fraction truncates") << 1.5f << 145 << 79;
        QTest::newRow("huge stays in range") << 1e30f << 0 << 0;
        QTest::newRow("not a number counts as 0") << std::numeric_limits<float>::quiet_NaN() << 0 << 0;
    }
    void grainOffset()
    {
        QFETCH(float, seed);
        QFETCH(int, dx);
        QFETCH(int, dy);
        int x = -1, y = -1;
        GradingPlan::grainOffset(seed, x, y);
        // For a seed this large the exact remainder is not pinned, only its range, so the zeros in
        // that row are not compared. The tag is matched by text: renaming the row means renaming
        // it here as well.
        if (QByteArray(QTest::currentDataTag()) == "huge stays in range") {
            QVERIFY(qAbs(x) < 251 && qAbs(y) < 197);
            return;
        }
        QCOMPARE(x, dx);
        QCOMPARE(y, dy);
    }

    void splitRatioClamps_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("used");
        QTest::newRow("0 shows a 2 % strip") << 0.0 << 0.02;
        QTest::newRow("1 shows 98 %") << 1.0 << 0.98;
        QTest::newRow("inside") << 0.4 << 0.4;
    }
    void splitRatioClamps()
    {
        QFETCH(double, ratio);
        QFETCH(double, used);
        const GradingPlan p = planFor(neutral(), DloRenderQuality::preview, 1280, 720, ratio);
        QVERIFY(p.splitRatio);
        QCOMPARE(*p.splitRatio, used);
        // Without a requested ratio the split stays off instead of falling back to a clamped
        // value.
        QVERIFY(!planFor(neutral()).splitRatio);
    }
};

RUDIRU_TEST(TestGradingPlan);

#include "tst_gradingplan.moc"
