/*
 * Pins the shape and selected contents of the built-in preset and backdrop tables. The tests read
 * from FilterPresetCatalog and share no state, so none depends on another having run. One group
 * checks counts, unique ids, id prefixes and the agreement between the full list and the
 * per-category lists; another checks what a lookup gives for an id it does not know; the rest hold
 * sample rows to exact numbers and check rules that span a whole category.
 */
#include "RudiruTest.h"
#include "data/FilterPresetCatalog.h"

#include <QSet>
#include <QTest>

class PresetCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void catalogueShape()
    {
        const auto& all = FilterPresetCatalog::allPresets();
        QCOMPARE(all.size(), 64);
        // A set folds duplicates, so 64 distinct ids are needed to reach the size of the list; one
        // repeated id would leave 63.
        QSet<QString> ids;
        for (const auto& p : all)
            ids.insert(p.id);
        QCOMPARE(ids.size(), 64);

        // Joining the groups in allCases order has to rebuild the full list exactly, so this
        // checks order as well as membership. With 16 presets in each group, the total of 64 also
        // means four categories.
        QList<DloFilterPreset> concatenated;
        for (DloFilterCategory category : Dlo::allCases<DloFilterCategory>()) {
            const auto group = FilterPresetCatalog::presets(category);
            QCOMPARE(group.size(), 16);
            for (const auto& p : group) {
                QCOMPARE(p.category, category);
                // The message names the offending id, which a bare failure inside the loop would
                // not show.
                QVERIFY2(p.id.startsWith(Dlo::presetIdPrefix(category)), qPrintable(p.id));
                QCOMPARE(p.toneProfile.curve.size(), 5);
                QCOMPARE(p.toneProfile.shadowRGB.size(), 3);
                QCOMPARE(p.toneProfile.highlightRGB.size(), 3);
                QVERIFY(!p.sampleAssetName.isEmpty());
            }
            concatenated += group;
        }
        QCOMPARE(concatenated, all);
    }

    void lookupWithFallback_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // An id that is unknown, empty or different only in case gives the same default preset
        // instead of an error, so the caller still has a preset to work with.
        QTest::newRow("unknown") << "shop_nope" << "shop_pure_flagship";
        QTest::newRow("empty") << "" << "shop_pure_flagship";
        QTest::newRow("upper case") << "FOOD_DLO_FRESH" << "shop_pure_flagship";
        QTest::newRow("first food") << "food_dlo_fresh" << "food_dlo_fresh";
        QTest::newRow("last film") << "film_warm_sepia" << "film_warm_sepia";
    }
    void lookupWithFallback()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(FilterPresetCatalog::preset(id).id, expected);
    }

    void tableValues()
    {
        // Rows from each table, checked field by field against the published numbers.
        const auto& flagship = FilterPresetCatalog::preset("shop_pure_flagship");
        QCOMPARE(flagship.name, QString("Pure Flagship"));
        QCOMPARE(flagship.sampleAssetName, QString("SampleSerum"));
        QCOMPARE(flagship.bGain, 1.04);
        QCOMPARE(flagship.warmthBias, -4.0);
        QCOMPARE(flagship.trueColorWeight, 0.94);
        QCOMPARE(flagship.toneProfile.curve, (QList<double>{0.012, 0.285, 0.552, 0.795, 0.992}));
        QCOMPARE(flagship.toneProfile.defaultStrength, 90.0);

        const auto& night = FilterPresetCatalog::preset("film_cinestill_cool");
        QCOMPARE(night.name, QString("Night Halation"));
        QCOMPARE(night.toneProfile.halation, 0.16);
        QCOMPARE(night.toneProfile.grain, 0.026);
        QCOMPARE(night.toneProfile.shadowRGB, (QList<double>{-0.046, 0.024, 0.064}));

        const auto& truffle = FilterPresetCatalog::preset("food_truffle_mood");
        QCOMPARE(truffle.sampleAssetName, QString("SampleCroissantLatte"));
        QCOMPARE(truffle.contrast, 1.24);
        QCOMPARE(truffle.toneProfile.grain, 0.01);

        const auto& honey = FilterPresetCatalog::preset("cafe_honey_blush");
        QCOMPARE(honey.tintBias, 10.0);
        QCOMPARE(honey.toneProfile.highlightRGB, (QList<double>{0.036, 0.018, -0.008}));
    }

    void categoryInvariants()
    {
        QStringList monochrome;
        for (const auto& p : FilterPresetCatalog::allPresets()) {
            // Near-zero saturation stands for monochrome here. The ids are gathered in catalogue
            // order and compared as a list, so a new preset below 0.05 or a swap of the two rows
            // fails the test.
            if (p.saturation < 0.05)
                monochrome << p.id;
            if (p.category == DloFilterCategory::shopCrisp) {
                QCOMPARE(p.toneProfile.grain, 0.0);
                QCOMPARE(p.toneProfile.halation, 0.0);
            }
            if (p.category == DloFilterCategory::filmDigicam)
                QVERIFY2(p.toneProfile.grain > 0, qPrintable(p.id));
            if (p.category == DloFilterCategory::dloFood)
                QCOMPARE(p.sampleAssetName, QString("SampleCroissantLatte"));
        }
        QCOMPARE(monochrome, (QStringList{"film_mono_chic", "film_silver_noir"}));
    }

    void backdrops()
    {
        const auto& all = FilterPresetCatalog::studioBackdrops();
        QCOMPARE(all.size(), 12);
        QSet<QString> ids;
        for (const auto& b : all)
            ids.insert(b.id);
        QCOMPARE(ids.size(), 12);
        QCOMPARE(all.first().id, QString("studio_pure_white"));
        QCOMPARE(FilterPresetCatalog::backdrop("studio_pure_white").id, QString("studio_pure_white"));
        // Unknown and empty ids both fall back to the marble podium, which is not the first entry
        // of the list.
        QCOMPARE(FilterPresetCatalog::backdrop("").id, QString("studio_marble_podium"));
        QCOMPARE(FilterPresetCatalog::backdrop("studio_unknown").id, QString("studio_marble_podium"));
        const auto& espresso = FilterPresetCatalog::backdrop("studio_espresso_wood");
        QCOMPARE(espresso.primaryHex, QString("#61493B"));
        QCOMPARE(espresso.styleKind, QString("oak_wood"));
        QCOMPARE(espresso.warmthKelvinOffset, 360.0);
    }
};

RUDIRU_TEST(PresetCatalogTest);

#include "tst_presetcatalog.moc"
