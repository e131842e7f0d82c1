/*
 * Pins the exact text of the editor's render keys and which of them react to each kind of edit.
 * One example set of inputs feeds both halves: the first compares whole strings, the second
 * changes a copy and checks that each of four keys changes or stays as its row says. The number
 * and selection formatting that the keys are built from is tested on its own in between. No store,
 * engine or window is needed, as the keys are worked out from the inputs alone.
 */
#include "RudiruTest.h"

#include "screens/editor/EditorRenderKeys.h"

#include <QtTest>

namespace {

// Fields left alone keep their defaults, and these show up in the expected strings too, such as
// the watermark text and the "clean" at the front of the render key. Changing a default therefore
// breaks exampleKeys.
EditorKeyInputs exampleInputs()
{
    EditorKeyInputs in;
    in.compositeEnabled = true;
    in.imageID = QStringLiteral("capture_A1");
    in.assetName = QStringLiteral("SampleHandbag");
    in.recipe.presetId = QStringLiteral("shop_pure_flagship");
    // Has a fraction on purpose: the keys must show 80, where rounding would give 81.
    in.recipe.strength = 80.6;
    in.recipe.autoCrispEnabled = true;
    in.recipe.trueColorLock = false;
    in.recipe.backdropBright = 40;
    in.recipe.crispClarity = 25;
    in.recipe.smoothPolish = 10;
    in.recipe.deYellow = 0;
    in.recipe.shadowErase = 72;
    in.spotCleanCount = 2;
    // The default config supplies the studioPodium source and studio_marble_podium preset seen in
    // the expected keys; only the two offsets below are set by hand.
    in.backdrop = BackdropCompositeConfig();
    in.backdrop.subjectOffsetX = 0.12;
    in.backdrop.subjectOffsetY = -0.05;
    in.aspect = DloAspectRatio::fourToFive;
    // Given out of order, and QSet has no order of its own, so the keys have to sort the numbers
    // to give a stable "1,3".
    in.selectedInstances = QSet<int>{3, 1};
    return in;
}

using Edit = std::function<void(EditorKeyInputs &)>;

} // namespace

class EditorKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void exampleKeys()
    {
        const EditorKeyInputs in = exampleInputs();
        // One group of hue, saturation and luminance for each of the eight bands, all zero because
        // the example adjusts none.
        const QString hue = QStringLiteral("0_0_0|0_0_0|0_0_0|0_0_0|0_0_0|0_0_0|0_0_0|0_0_0");
        // Offsets are written in hundredths, so 0.12 and -0.05 appear as 12 and -5, just before
        // the aspect. The composite switch is the leading "true".
        QCOMPARE(EditorRenderKeys::baseExportKey(in),
                 QStringLiteral("true_capture_A1_SampleHandbag_shop_pure_flagship_80_true_false_40_25_10_0_72_2_"
                                "studioPodium_studio_marble_podium_74_86_30_10_8_100_12_-5_4:5_")
                     + hue + QStringLiteral("_false_1,3"));
        // Holds nothing of the recipe, the subject's place or the selection, so such edits leave
        // the backdrop's fingerprint as it is.
        QCOMPARE(EditorRenderKeys::backdropLayerFingerprint(in), QStringLiteral("studioPodium_studio_marble_podium_4:5_false"));
        // Lacks the leading composite switch and the 12 and -5 of the offsets, so moving the
        // subject does not count as a new cut-out.
        QCOMPARE(EditorRenderKeys::cutoutSubjectFingerprint(in),
                 QStringLiteral("capture_A1_SampleHandbag_shop_pure_flagship_80_true_false_40_25_10_0_72_2_"
                                "studioPodium_studio_marble_podium_86_10_8_4:5_")
                     + hue + QStringLiteral("_false_1,3"));
        // Wraps the export key: the tab goes in front and the watermark's settings behind, so
        // whatever changes the export key changes this one as well.
        QCOMPARE(EditorRenderKeys::renderKey(in),
                 QStringLiteral("clean_") + EditorRenderKeys::baseExportKey(in)
                     + QStringLiteral("_true_RURERA VUDIDI_bottomRight_35_false_0"));
    }

    void integerText_data()
    {
        // The value is multiplied by the factor, then cut toward zero rather than rounded.
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.9") << 12.9 << 1.0 << "12";
        // A negative value that is cut to zero must lose its sign, or "-0" and "0" would be two
        // keys for the same number.
        QTest::newRow("-0.4") << -0.4 << 1.0 << "0";
        QTest::newRow("-12.7") << -12.7 << 1.0 << "-12";
        // In binary floating point 0.29 * 100 falls just below 29, so the cut gives 28; 1.15 * 100
        // likewise gives 114. These rows fix that behaviour, and rounding in its place would alter
        // existing key text.
        QTest::newRow("offset 0.29") << 0.29 << 100.0 << "28";
        QTest::newRow("scale 1.15") << 1.15 << 100.0 << "114";
        QTest::newRow("offset 0.12") << 0.12 << 100.0 << "12";
        QTest::newRow("feather 0.8") << 0.8 << 10.0 << "8";
    }
    void integerText()
    {
        QFETCH(double, value);
        QFETCH(double, factor);
        QFETCH(QString, text);
        QCOMPARE(EditorRenderKeys::integerText(value, factor), text);
    }

    void signatures()
    {
        // No selection at all and an empty selection are different states, so they need different
        // text: "auto" against an empty string.
        QCOMPARE(EditorRenderKeys::selectionSignature(std::nullopt), QStringLiteral("auto"));
        QCOMPARE(EditorRenderKeys::selectionSignature(QSet<int>{}), QString());
        QCOMPARE(EditorRenderKeys::selectionSignature(QSet<int>{3, 1}), QStringLiteral("1,3"));
        DloRecipe recipe;
        const QString none = EditorRenderKeys::hueSignature(recipe);
        // All three parts are below 1 in size and cut to 0, so the signature equals that of an
        // untouched recipe.
        recipe.hsl[HSLChannel::orange] = HSLAdjustment{0.6, -0.9, 0.2};
        QCOMPARE(EditorRenderKeys::hueSignature(recipe), none);
        // A whole step does show, and it lands in the second group because orange is the second
        // band.
        recipe.hsl[HSLChannel::orange] = HSLAdjustment{1.0, 0, 0};
        QCOMPARE(EditorRenderKeys::hueSignature(recipe),
                 QStringLiteral("0_0_0|1_0_0|0_0_0|0_0_0|0_0_0|0_0_0|0_0_0|0_0_0"));
    }

    // Which keys an edit changes: export, cut-out, backdrop, render.
    void whichKeysChange_data()
    {
        // Each lambda is wrapped in Edit in the rows because QTest requires the type of a value to
        // match that of its column.
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("exportKey");
        QTest::addColumn<bool>("cutout");
        QTest::addColumn<bool>("backdrop");
        QTest::addColumn<bool>("render");
        QTest::newRow("spot point") << Edit([](auto &in) { ++in.spotCleanCount; }) << true << true << false << true;
        // Starts from the 80.2 set in whichKeysChange: 80.2 and 80.9 both cut to 80, so no key
        // moves, while the next row crosses to 81.
        QTest::newRow("strength 80.2 to 80.9")
            << Edit([](auto &in) { in.recipe.strength = 80.9; }) << false << false << false << false;
        QTest::newRow("strength to 81") << Edit([](auto &in) { in.recipe.strength = 81.0; }) << true << true << false << true;
        QTest::newRow("subject move") << Edit([](auto &in) { in.backdrop.subjectOffsetX = 0.2; }) << true << false << false << true;
        QTest::newRow("subject scale") << Edit([](auto &in) { in.backdrop.subjectScale = 1.2; }) << true << false << false << true;
        QTest::newRow("pure white")
            << Edit([](auto &in) { in.backdrop.sourceType = BackdropSourceType::pureWhite; }) << true << true << true << true;
        QTest::newRow("light match") << Edit([](auto &in) { in.backdrop.lightMatch = 50; }) << true << true << false << true;
        QTest::newRow("contact shadow") << Edit([](auto &in) { in.backdrop.contactShadow = 20; }) << true << false << false << true;
        // Neither value is part of any of the four keys, so editing them alone asks for nothing
        // new.
        QTest::newRow("exposure and warmth")
            << Edit([](auto &in) { in.recipe.exposure = 1; in.recipe.warmth = 30; }) << false << false << false << false;
        QTest::newRow("tab") << Edit([](auto &in) { in.activeTab = EditorBottomTab::logo; }) << false << false << false << true;
        QTest::newRow("watermark") << Edit([](auto &in) { in.watermark.opacity = 80; }) << false << false << false << true;
        // The cut-out's fingerprint stays because the switch decides whether the subject is
        // composited, not how it is cut.
        QTest::newRow("composite switch") << Edit([](auto &in) { in.compositeEnabled = false; }) << true << false << false << true;
        QTest::newRow("selection") << Edit([](auto &in) { in.selectedInstances = QSet<int>{1}; }) << true << true << false << true;
        QTest::newRow("aspect") << Edit([](auto &in) { in.aspect = DloAspectRatio::oneToOne; }) << true << true << true << true;
        // A replacement backdrop photo is a new generation even though one was present before.
        QTest::newRow("new custom photo")
            << Edit([](auto &in) { in.customBackdropGeneration = 2; }) << true << true << true << true;
    }
    void whichKeysChange()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, exportKey);
        QFETCH(bool, cutout);
        QFETCH(bool, backdrop);
        QFETCH(bool, render);
        EditorKeyInputs before = exampleInputs();
        // Replaces the example's 80.6 so that the strength rows start from the number in their
        // names.
        before.recipe.strength = 80.2;
        // A custom photo is already present at generation 1, so the last row changes only the
        // generation, from 1 to 2, and shows that presence alone is not enough.
        before.customBackdropPresent = true;
        before.customBackdropGeneration = 1;
        EditorKeyInputs after = before;
        edit(after);
        // Compares "did it change" with the row's flag, so a key that changes without need fails
        // just as one that misses an edit does.
        QCOMPARE(EditorRenderKeys::baseExportKey(after) != EditorRenderKeys::baseExportKey(before), exportKey);
        QCOMPARE(EditorRenderKeys::cutoutSubjectFingerprint(after) != EditorRenderKeys::cutoutSubjectFingerprint(before), cutout);
        QCOMPARE(EditorRenderKeys::backdropLayerFingerprint(after) != EditorRenderKeys::backdropLayerFingerprint(before), backdrop);
        QCOMPARE(EditorRenderKeys::renderKey(after) != EditorRenderKeys::renderKey(before), render);
    }
};

RUDIRU_TEST(EditorKeysTest);
#include "tst_editorkeys.moc"
