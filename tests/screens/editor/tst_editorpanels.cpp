/*
 * Drives the editor's panel models as taps and sliders would and checks what reaches the shared
 * store. Most tests open an editor on fakes, attach one model to the same store and editor, act on
 * the model, then read the result from the store or back from the model. The thumbnail tests need
 * no editor: they step the fake runner by hand and watch the cache that all preloaders share. Each
 * test has its own fixture, but that cache lives on between tests and has to be emptied.
 */
#include "RudiruTest.h"

#include "support/ModelRows.h"
#include "EditorFixture.h"

#include "data/FilterPresetCatalog.h"
#include "services/StudioThumbnailCache.h"
#include "screens/editor/BackdropThumbnailPreloader.h"
#include "screens/editor/EditorBackdropPanelModel.h"
#include "screens/editor/EditorCleanPanelModel.h"
#include "screens/editor/EditorFiltersPanelModel.h"
#include "screens/editor/EditorLogoPanelModel.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>

class EditorPanelsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorFixture> f;

    AppStateStore &store() { return *f->store; }
    // Call it after open(), since f->editor is null until then. The test owns the model as a
    // local, so the model is gone before cleanup takes down the store and editor it was given.
    template <typename Model>
    std::unique_ptr<Model> panel()
    {
        auto model = std::make_unique<Model>();
        model->setStore(&store());
        model->setEditor(f->editor.get());
        return model;
    }
    // The index must lie within the category's list; nothing here checks it.
    static QString presetAt(DloFilterCategory category, int index)
    {
        return FilterPresetCatalog::presets(category).at(index).id;
    }

private slots:
    void init()
    {
        f = std::make_unique<EditorFixture>(RudiruTest::runRoot() + QStringLiteral("/editorpanels"));
    }
    void cleanup()
    {
        // Has to come before the cache is emptied: the fixture's destructor runs the jobs still
        // queued, and one of those could put a picture back.
        f.reset();
        // The cache outlives every editor: the flat test pictures must not reach later windows.
        StudioThumbnailCache::shared().backdropCache.removeAllObjects();
    }

    // The studio row's white tile is a studio backdrop; the white card is another source.
    void pureWhiteTileIsNotPureWhiteCard()
    {
        f->open(EditorBottomTab::clean);
        auto model = panel<EditorBackdropPanelModel>();
        QVERIFY(!f->editor->compositeEnabled());
        // Attached after the model is set up, so only writes caused by the taps are counted.
        QSignalSpy writes(&store(), &AppStateStore::backdropConfigChanged);
        model->tapTile(QStringLiteral("studio_pure_white"));
        // A single tap on a tile gives two change signals; the exact count catches a write that is
        // added or dropped.
        QCOMPARE(writes.count(), 2);
        QCOMPARE(store().backdropConfig().sourceType, BackdropSourceType::studioPodium);
        QCOMPARE(store().backdropConfig().presetId, QStringLiteral("studio_pure_white"));
        QCOMPARE(model->selectedSource(), int(BackdropSourceType::studioPodium));
        QCOMPARE(model->selectedTile(), QStringLiteral("studio_pure_white"));
        QVERIFY(f->editor->compositeEnabled());

        model->tapSource(int(BackdropSourceType::pureWhite));
        QCOMPARE(model->selectedSource(), int(BackdropSourceType::pureWhite));
        // The tile loses its mark as soon as another source is chosen, but the preset stays in the
        // config. That is why going back to the studio source marks the same tile without a new
        // tap on it.
        QCOMPARE(model->selectedTile(), QString());
        QCOMPARE(store().backdropConfig().presetId, QStringLiteral("studio_pure_white"));
        model->tapSource(int(BackdropSourceType::studioPodium));
        QCOMPARE(model->selectedTile(), QStringLiteral("studio_pure_white"));

        // The switch alone changes neither the source nor the backdrop.
        f->editor->setCompositeEnabled(false);
        QCOMPARE(store().backdropConfig().sourceType, BackdropSourceType::studioPodium);
        // The composite was switched off just above; choosing any source has to turn it on again.
        model->tapSource(int(BackdropSourceType::transparentPNG));
        QVERIFY(f->editor->compositeEnabled());
        // One for the tile and one for each of the three source taps. Setting the switch directly
        // on the editor plays nothing.
        QCOMPARE(f->haptics.played().count(HapticFeedback::Selection), 4);
    }

    // Values outside a slider's range are pulled to its nearest end before they are stored: -9
    // becomes -4 and 140 becomes 100. Values inside keep their fraction, as 2.6 does.
    void backdropSlidersKeepTheirRanges()
    {
        f->open(EditorBottomTab::backdrop);
        auto model = panel<EditorBackdropPanelModel>();
        model->setValue(QStringLiteral("edgeShrink"), -9);
        model->setValue(QStringLiteral("edgeFeather"), 2.6);
        model->setValue(QStringLiteral("contactShadow"), 140);
        QCOMPARE(store().backdropConfig().edgeShrink, -4.0);
        QCOMPARE(store().backdropConfig().edgeFeather, 2.6);
        QCOMPARE(store().backdropConfig().contactShadow, 100.0);
        QCOMPARE(model->values().value(QStringLiteral("edgeFeather")).toDouble(), 2.6);
    }

    // One paint at a time on the first opening; a second opening paints nothing.
    void thumbnailsPaintOnceAndComeFromTheCache()
    {
        // Pictures left in the shared cache would be used in place of paints and make the counts
        // below too low.
        StudioThumbnailCache::shared().backdropCache.removeAllObjects();
        std::atomic_int paints = 0;
        auto painter = [&paints](const StudioBackdropPreset &, QSize size) {
            ++paints;
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::gray);
            return image;
        };
        {
            BackdropThumbnailPreloader first(f->runner, painter);
            // Declared after the preloader it points to, so it is destroyed first and does not
            // outlive it.
            EditorBackdropPanelModel tiles;
            tiles.setThumbnails(&first);
            first.preload();
            // Only one of the twelve paints is queued. The next is started when the previous
            // picture has been handed back, so the queue never holds the whole walk.
            QCOMPARE(int(f->runner->jobs.size()), 1);
            QVERIFY(first.thumbnails().isEmpty());
            QVERIFY(!RudiruTest::modelRow(tiles.tiles(), 0).value("hasThumbnail").toBool());
            // Each picture takes a job and then an event to hand it back, which queues the next
            // paint; runAll alternates between the two until all twelve are done.
            f->runner->runAll();
            QCOMPARE(paints.load(), 12);
            QCOMPARE(first.thumbnails().size(), 12);
            QCOMPARE(first.thumbnail(QStringLiteral("studio_terrazzo")).size(), BackdropThumbnailPreloader::kThumbnailSize);
            // The tiles show each thumbnail once it is stored.
            for (const QVariant &tile : RudiruTest::modelRows(tiles.tiles())) {
                QVERIFY(tile.toMap().value("hasThumbnail").toBool());
                QCOMPARE(tile.toMap().value("thumbnail").value<QImage>().size(), BackdropThumbnailPreloader::kThumbnailSize);
            }
        }
        // A new preloader with nothing of its own, so whatever it shows has to come from the cache
        // the first one filled.
        BackdropThumbnailPreloader second(f->runner, painter);
        second.preload();
        // The full set is there as soon as preload returns, with no job run and no events
        // processed.
        QCOMPARE(second.thumbnails().size(), 12);
        QVERIFY(f->runner->jobs.empty());
        QCOMPARE(paints.load(), 12);
    }

    // Closing the editor stops the walk: the queued paint is skipped and nothing comes back.
    void closingStopsThePreload()
    {
        StudioThumbnailCache::shared().backdropCache.removeAllObjects();
        int paints = 0;
        auto painter = [&paints](const StudioBackdropPreset &, QSize size) {
            ++paints;
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::gray);
            return image;
        };
        auto preloader = std::make_unique<BackdropThumbnailPreloader>(f->runner, painter);
        preloader->preload();
        // runNext paints one picture and processEvents delivers it. Using runAll here would finish
        // the whole walk and leave nothing to interrupt.
        f->runner->runNext();
        QCoreApplication::processEvents();
        QCOMPARE(preloader->thumbnails().size(), 1);
        // The second paint is queued, then the editor closes.
        QCOMPARE(int(f->runner->jobs.size()), 1);
        preloader.reset();
        // The queued job does run, yet the count stays at 1: it has to notice that its preloader
        // is gone before it calls the painter.
        f->runner->runAll();
        QCOMPARE(paints, 1);

        // A paint already running when the editor closes hands back to nobody.
        auto again = std::make_unique<BackdropThumbnailPreloader>(f->runner, painter);
        again->preload();
        // The first picture is already in the cache from the round above, so it shows without a
        // paint, and the one job waiting is for the second.
        QVERIFY(again->thumbnails().size() == 1 && f->runner->jobs.size() == 1);
        // The order matters: the paint ends and its result is posted, the preloader is destroyed,
        // and only then are events processed. The late result must be dropped without queuing a
        // third paint.
        f->runner->runNext();
        again.reset();
        QCoreApplication::processEvents();
        QCOMPARE(paints, 2);
        QVERIFY(f->runner->jobs.empty());
    }

    // A chip is active strictly above its threshold, 5 for the shadow and 10 for the yellow, so
    // each threshold is tried at the value and just above it. A tap on an active chip sets 0; on
    // an inactive one it sets 72 or 65.
    void twoLevelChips_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("active");
        QTest::addColumn<double>("afterTap");
        QTest::newRow("shadow at 5") << "eraseShadow" << 5.0 << false << 72.0;
        QTest::newRow("shadow at 5.01") << "eraseShadow" << 5.01 << true << 0.0;
        QTest::newRow("shadow at 0") << "eraseShadow" << 0.0 << false << 72.0;
        QTest::newRow("shadow at 40") << "eraseShadow" << 40.0 << true << 0.0;
        QTest::newRow("yellow at 10") << "deYellow" << 10.0 << false << 65.0;
        QTest::newRow("yellow at 10.5") << "deYellow" << 10.5 << true << 0.0;
        // Above zero but under the threshold: the tap raises it to 65 rather than clearing it.
        QTest::newRow("yellow at 8") << "deYellow" << 8.0 << false << 65.0;
    }
    void twoLevelChips()
    {
        QFETCH(QString, chip);
        QFETCH(double, start);
        QFETCH(bool, active);
        QFETCH(double, afterTap);
        f->open(EditorBottomTab::clean);
        auto model = panel<EditorCleanPanelModel>();
        // Chooses the recipe field that belongs to the chip. Any name other than eraseShadow falls
        // to deYellow, so rows for a further chip need a case of their own here.
        double DloRecipe::*field = chip == QLatin1String("eraseShadow") ? &DloRecipe::shadowErase : &DloRecipe::deYellow;
        DloRecipe recipe = store().activeRecipe();
        recipe.*field = start;
        store().setActiveRecipe(recipe);
        QCOMPARE(model->activeChips().value(chip).toBool(), active);
        model->tapChip(chip);
        QCOMPARE(store().activeRecipe().*field, afterTap);
        // Holds for every row because the levels a tap sets lie on either side of the threshold:
        // 72 and 65 are above, 0 is below.
        QCOMPARE(model->activeChips().value(chip).toBool(), !active);
    }

    void cleanPanelRowsAndSpotClean()
    {
        f->open(EditorBottomTab::autoCrisp);
        auto model = panel<EditorCleanPanelModel>();
        // The same model gives a different answer after the tab changes, so the row follows the
        // editor's current tab and not the one it was opened on.
        QVERIFY(model->showsBackdropBright());
        f->editor->tapTab(EditorBottomTab::clean);
        QVERIFY(!model->showsBackdropBright());
        model->tapChip(QStringLiteral("spotClean"));
        QVERIFY(f->editor->spotCleanMode());
        f->editor->tapSpotClean(0.4, 0.4);
        // Two taps, off and on again: the point placed before must survive leaving the mode.
        model->tapChip(QStringLiteral("spotClean"));
        model->tapChip(QStringLiteral("spotClean"));
        QCOMPARE(f->editor->spotCleanPoints().size(), 1);
        model->setValue(QStringLiteral("crispClarity"), 44.5);
        QCOMPARE(store().activeRecipe().crispClarity, 44.5);
    }

    void tappingTheSelectedPresetRestoresItsDefault()
    {
        f->open(EditorBottomTab::filters);
        auto model = panel<EditorFiltersPanelModel>();
        const DloFilterPreset a = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp).at(1);
        model->tapPreset(a.id);
        // Moves the strength away from the preset's default so that the second tap has something
        // to restore.
        model->setStrength(40);
        QCOMPARE(model->strength(), 40.0);
        model->tapPreset(a.id);
        QCOMPARE(store().activeRecipe().strength, a.toneProfile.defaultStrength);
        // The remembered strength must be reset along with the recipe, or choosing another preset
        // and coming back would bring the 40 again.
        QCOMPARE(store().perPresetStrengths().value(a.id), a.toneProfile.defaultStrength);
    }

    // Sets 40 on one preset, moves to a second that starts at its own default, then returns and
    // expects 40. The return tap restores the memory instead of the default because that preset is
    // not the selected one at that moment.
    void eachPresetRemembersItsStrength()
    {
        f->open(EditorBottomTab::filters);
        auto model = panel<EditorFiltersPanelModel>();
        const QString a = presetAt(DloFilterCategory::shopCrisp, 2);
        const QString b = presetAt(DloFilterCategory::dloFood, 3);
        model->tapPreset(a);
        model->setStrength(40);
        model->tapCategory(int(DloFilterCategory::dloFood));
        // Another category lists other presets; the recipe stays.
        QCOMPARE(model->selectedPreset(), a);
        // Rows are compared as whole maps, so this one has to carry the same roles as the model's
        // rows; a role added there must be added here for the check to keep its meaning.
        QVERIFY(!RudiruTest::modelRows(model->presets())
                     .contains(QVariantMap{{"presetId", a}, {"name", FilterPresetCatalog::preset(a).name}}));
        model->tapPreset(b);
        QCOMPARE(store().activeRecipe().strength, FilterPresetCatalog::preset(b).toneProfile.defaultStrength);
        model->tapPreset(a);
        QCOMPARE(store().activeRecipe().strength, 40.0);
    }

    // The lock needs both the switch and a shop preset: with the switch on, food and film presets
    // still come out unlocked.
    void trueColourLock_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("lockInProductMode");
        QTest::addColumn<bool>("locked");
        QTest::newRow("shop, switch on") << int(DloFilterCategory::shopCrisp) << true << true;
        QTest::newRow("shop, switch off") << int(DloFilterCategory::shopCrisp) << false << false;
        QTest::newRow("food, switch on") << int(DloFilterCategory::dloFood) << true << false;
        QTest::newRow("film, switch on") << int(DloFilterCategory::filmDigicam) << true << false;
    }
    void trueColourLock()
    {
        QFETCH(int, category);
        QFETCH(bool, lockInProductMode);
        QFETCH(bool, locked);
        f->open(EditorBottomTab::filters);
        auto model = panel<EditorFiltersPanelModel>();
        // Set before the tap, since the check is on the lock that choosing a preset writes into
        // the recipe.
        store().setTrueColorLockInProductMode(lockInProductMode);
        model->tapPreset(presetAt(DloFilterCategory(category), 5));
        QCOMPARE(store().activeRecipe().trueColorLock, locked);
    }

    // The text is rounded to a whole number and given a plus only when the rounded number is above
    // zero: 0.6 reads "+1" and 0.4 reads "0". The render keys cut instead, so the same 0.6 counts
    // as 0 there.
    void saturationValueText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.6") << 0.6 << "+1";
        QTest::newRow("0.4") << 0.4 << "0";
        QTest::newRow("-0.6") << -0.6 << "-1";
        QTest::newRow("50") << 50.0 << "+50";
        QTest::newRow("-50") << -50.0 << "-50";
    }
    void saturationValueText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        f->open(EditorBottomTab::filters);
        auto model = panel<EditorFiltersPanelModel>();
        model->setSaturation(value);
        QCOMPARE(model->saturationText(), text);
    }

    void saturationEditsOnlyTheSelectedBand()
    {
        f->open(EditorBottomTab::filters);
        auto model = panel<EditorFiltersPanelModel>();
        QCOMPARE(model->selectedHSLChannel(), HSLChannel::orange);
        DloRecipe recipe = store().activeRecipe();
        // Hue and luminance are given values of their own so that a later saturation edit that
        // overwrites the whole adjustment would show.
        recipe.hsl.insert(HSLChannel::blue, HSLAdjustment{12, 5, -7});
        store().setActiveRecipe(recipe);
        model->tapBand(int(HSLChannel::green));
        // Green has no entry in this recipe yet and reads as 0; setting its saturation creates one
        // with hue and luminance at 0.
        QCOMPARE(model->saturation(), 0.0);
        model->setSaturation(-20);
        const HSLAdjustment green = store().activeRecipe().hsl.value(HSLChannel::green);
        QVERIFY(green.hue == 0 && green.saturation == -20 && green.luminance == 0);
        model->tapBand(int(HSLChannel::blue));
        QCOMPARE(model->saturation(), 5.0);
        QCOMPARE(model->bandColor(), QColor(QStringLiteral("#3B82F6")));
        model->setSaturation(30);
        const HSLAdjustment blue = store().activeRecipe().hsl.value(HSLChannel::blue);
        // Only the saturation moves, from 5 to 30, while 12 and -7 stay as they were put in.
        QVERIFY(blue.hue == 12 && blue.saturation == 30 && blue.luminance == -7);
    }

    void logoPanelWatermarkAndCode()
    {
        f->open(EditorBottomTab::logo);
        auto model = panel<EditorLogoPanelModel>();
        QSignalSpy writes(&store(), &AppStateStore::shopWatermarkChanged);
        model->tapLogoMode(false);
        QCOMPARE(writes.count(), 1);
        QVERIFY(!model->useCustomLogo());
        model->tapLogoMode(true);
        QVERIFY(store().shopWatermark().useCustomLogoImage);
        // Opacity is held between 10 and 85, so 5 is stored as 10 and 99 as 85.
        model->setOpacity(5);
        QCOMPARE(model->opacity(), 10.0);
        model->setOpacity(99);
        QCOMPARE(model->opacity(), 85.0);
        // The ratio buttons sit in this panel but write the store's aspect ratio, not the
        // watermark.
        model->tapRatio(int(DloAspectRatio::nineToSixteen));
        QCOMPARE(store().aspectRatio(), DloAspectRatio::nineToSixteen);

        ProductCodeConfig config = store().productCodeConfig();
        config.codeTemplate = QStringLiteral("SKU-<xxxx>");
        config.nextSequence = 7;
        store().setProductCodeConfig(config);
        // The run of four x is replaced by the next number, padded with zeros to the same width: 7
        // becomes 0007.
        QCOMPARE(model->codePlaceholder(), QStringLiteral("SKU-0007"));
        // Showing the placeholder is only a look ahead and must not use the number up, so the
        // sequence is still 7 after the read.
        QCOMPARE(store().productCodeConfig().nextSequence, 7);
    }
};

RUDIRU_TEST(EditorPanelsTest);
#include "tst_editorpanels.moc"
