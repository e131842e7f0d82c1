/*
 * Tests the deck's view model on a store that is new for each test. Calls on the deck, such as
 * tapPreset(), write to the store, and the checks read the outcome from the store and from the
 * deck's row models. Thumbnails and QR previews are rendered in the background, so tests either
 * poll with the QTRY macros or drain the background work before they look. The QR delay runs on
 * the fixture's clock, which moves only when a test advances it. The thumbnail cache is shared and
 * outlives the store, so tests that need fresh renders clear it first.
 */
#include "DeckFixture.h"
#include "RudiruTest.h"
#include "support/ModelRows.h"

#include "platform/BackgroundTask.h"
#include "data/FilterPresetCatalog.h"
#include "services/QRRecipeCodec.h"
#include "services/StudioThumbnailCache.h"
#include "screens/deck/FiltersCrispQRDeckModel.h"
#include "ui/DloSliderLabel.h"

#include <QSignalSpy>
#include <QtTest>

using DeckFixture::recipeWith;

// The deck's view model over a real store: tabs, thumbnails, preset taps, hue bands, recipes and
// the QR preview of the active recipe.
class DeckModelTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;

    // Valid only between init() and cleanup(). The decks are locals of the tests, so they are gone
    // before the store is.
    AppStateStore &store() { return *f->store; }
    // setStore() already starts the first thumbnail pass. A test that has to count signals from
    // the very beginning must build the deck by hand and attach its spy before that call.
    std::unique_ptr<FiltersCrispQRDeckModel> openDeck()
    {
        auto deck = std::make_unique<FiltersCrispQRDeckModel>();
        deck->setStore(&store());
        return deck;
    }
    // Until every thumbnail and code render the deck started has handed its result back.
    static void waitForDeck(FiltersCrispQRDeckModel &)
    {
        BackgroundTask::waitForIdle();
    }

private slots:
    void init()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        f->start();
    }
    void cleanup() { f.reset(); }

    // First so that the shared cache starts empty.
    void thumbnailsRenderOncePerPresetAndReopenRendersNothing()
    {
        StudioThumbnailCache::shared().filterCache.removeAllObjects();
        {
            auto deck = std::make_unique<FiltersCrispQRDeckModel>();
            // Attached before setStore(), otherwise the first render signals would be missed.
            QSignalSpy started(deck.get(), &FiltersCrispQRDeckModel::thumbnailRenderStarted);
            deck->setStore(&store());
            QTRY_COMPARE_WITH_TIMEOUT(deck->presetThumbnails().size(), 16, RudiruTest::kWaitLimitMs);
            QCOMPARE(started.size(), 16);
            // In catalogue order.
            const auto shop = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp);
            // The signal's first argument is the preset id, so this checks the order in which
            // renders were started, not the order in which they finished.
            for (int i = 0; i < 16; ++i)
                QCOMPARE(started[i][0].toString(), shop[i].id);
            const QImage first = deck->presetThumbnails().value(shop[0].id);
            QCOMPARE(first.size(), QSize(148, 168));
            for (int c = 1; c < 4; ++c) {
                deck->selectCategory(c);
                // Thumbnails of earlier categories stay in the map, so its size grows to 32, 48
                // and then 64.
                QTRY_COMPARE_WITH_TIMEOUT(deck->presetThumbnails().size(), 16 * (c + 1), RudiruTest::kWaitLimitMs);
            }
            // Four categories of 16 presets make 64 starts, so no preset was rendered twice.
            QCOMPARE(started.size(), 64);
            // The cards show the graded thumbnail.
            const QVariantMap card = RudiruTest::modelRow(deck->presetCards(), 0);
            QVERIFY(card.value("hasPicture").toBool());
            QCOMPARE(card.value("picture").value<QImage>(),
                     deck->presetThumbnails().value(card.value("presetId").toString()));
        }
        auto reopened = std::make_unique<FiltersCrispQRDeckModel>();
        QSignalSpy started(reopened.get(), &FiltersCrispQRDeckModel::thumbnailRenderStarted);
        reopened->setStore(&store());
        for (int c = 0; c < 4; ++c)
            reopened->selectCategory(c);
        // Compared without polling: with a full cache the thumbnails must be there as soon as the
        // category is selected.
        QCOMPARE(reopened->presetThumbnails().size(), 64);
        // Drained before the count, so that a render started late would still show up in it.
        waitForDeck(*reopened);
        QCOMPARE(started.size(), 0);
    }

    // Closing the sheet does not stop its pass: the category's whole list still lands in the
    // shared cache for the next presentation.
    void closedSheetsPassFinishesItsList()
    {
        StudioThumbnailCache::shared().filterCache.removeAllObjects();
        const auto presets = FilterPresetCatalog::presets(store().selectedFilterCategory());
        // The deck is destroyed right after setStore() has started its pass, before the test waits
        // for anything.
        openDeck().reset();
        const auto allCached = [&presets] {
            return std::all_of(presets.begin(), presets.end(), [](const DloFilterPreset &preset) {
                return StudioThumbnailCache::shared().filterCache.object(preset.id).has_value();
            });
        };
        // No deck is left to ask, so the shared cache itself is polled until it holds the whole
        // category.
        QTRY_VERIFY_WITH_TIMEOUT(allCached(), RudiruTest::kWaitLimitMs);
    }

    void thumbnailsIgnoreTheUsersRecipe()
    {
        const DloFilterPreset shop = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp)[3];
        const DloFilterPreset food = FilterPresetCatalog::presets(DloFilterCategory::dloFood)[2];
        // These values are far from the defaults, and a second strength is stored for the same
        // preset, so a leak from either source would change the results below.
        DloRecipe user = recipeWith(shop.id, 5);
        user.hsl.insert(HSLChannel::orange, {25, -40, 30});
        user.deYellow = 100;
        store().setActiveRecipe(user);
        store().setPerPresetStrengths({{shop.id, 3.0}});

        // thumbnailRecipe() gets nothing but the preset. The shop preset builds on the product
        // defaults with the colour lock on, the food preset on the food defaults with the lock
        // off.
        const DloRecipe shopRecipe = FiltersCrispQRDeckModel::thumbnailRecipe(shop);
        QCOMPARE(shopRecipe.strength, shop.toneProfile.defaultStrength);
        QVERIFY(shopRecipe.trueColorLock);
        QVERIFY(shopRecipe.hsl.isEmpty());
        QCOMPARE(shopRecipe.deYellow, DloRecipe::defaultProductRecipe().deYellow);
        const DloRecipe foodRecipe = FiltersCrispQRDeckModel::thumbnailRecipe(food);
        QVERIFY(!foodRecipe.trueColorLock);
        QCOMPARE(foodRecipe.crispClarity, DloRecipe::defaultFoodRecipe().crispClarity);
        QCOMPARE(foodRecipe.presetId, food.id);

        // What the deck shows is the user-independent render.
        StudioThumbnailCache::shared().filterCache.removeAllObjects();
        // The cache was just emptied, so this deck has to render while the unusual user recipe is
        // active.
        auto deck = openDeck();
        QTRY_VERIFY_WITH_TIMEOUT(deck->presetThumbnails().contains(shop.id), RudiruTest::kWaitLimitMs);
        // Compared with a direct render of the same preset, which takes no store at all.
        QCOMPARE(deck->presetThumbnails().value(shop.id), *FiltersCrispQRDeckModel::renderPresetThumbnail(shop));
    }

    void presetTapsRememberStrengthAndSecondTapResets()
    {
        auto deck = openDeck();
        const auto presets = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp);
        const DloFilterPreset &a = presets[4];
        const DloFilterPreset &b = presets[5];

        deck->tapPreset(a.id);
        QCOMPARE(store().activeRecipe().presetId, a.id);
        QCOMPARE(store().activeRecipe().strength, a.toneProfile.defaultStrength);
        QCOMPARE(store().activeRecipe().name, a.name);
        deck->setRecipeValue("strength", 40.5);
        QCOMPARE(store().perPresetStrengths().value(a.id), 40.5);
        // The badge rounds, so 40.5 shows as 41%, while the store keeps the exact 40.5.
        QCOMPARE(RudiruTest::modelRow(deck->presetCards(), 4).value("badge").toString(), QStringLiteral("41%"));

        deck->tapPreset(b.id);
        QCOMPARE(store().activeRecipe().strength, b.toneProfile.defaultStrength);
        QVERIFY(!RudiruTest::modelRow(deck->presetCards(), 4).value("selected").toBool());
        deck->tapPreset(a.id);
        // Preset b was selected in between, so this tap selects a anew and brings back the stored
        // 40.5 instead of the default.
        QCOMPARE(store().activeRecipe().strength, 40.5);

        // A second tap on the selected card: back to the default, and that is remembered.
        deck->tapPreset(a.id);
        QCOMPARE(store().activeRecipe().strength, a.toneProfile.defaultStrength);
        QCOMPARE(store().perPresetStrengths().value(a.id), a.toneProfile.defaultStrength);
        // Four taps on cards were made: a, b, a and a again. The strength change in between adds
        // no selection feedback.
        QCOMPARE(f->haptics.played().count(HapticFeedback::Selection), 4);
    }

    void hueBandsCreateEntriesAndNeverRemoveThem()
    {
        auto deck = openDeck();
        QCOMPARE(deck->selectedHSLChannel(), HSLChannel::orange);
        QVERIFY(store().activeRecipe().hsl.isEmpty());
        // Reads the edited mark from the swatch row. Row 1 is orange, the band selected when the
        // deck opens.
        auto dotOf = [&](int band) { return RudiruTest::modelRow(deck->bandSwatches(), band).value("edited").toBool(); };

        // The first argument picks the slider: 0 is hue, 1 saturation, 2 luminance. A hue of 0.4
        // creates the entry but rounds to 0, so the dot stays off; 0.5 rounds to 1 and turns it
        // on.
        deck->setBandValue(0, 0.4);
        QVERIFY(store().activeRecipe().hsl.contains(HSLChannel::orange));
        QVERIFY(!dotOf(1));
        deck->setBandValue(0, 0.5);
        QVERIFY(dotOf(1));
        deck->setBandValue(0, 0);
        QVERIFY(!dotOf(1));
        QCOMPARE(store().activeRecipe().hsl.value(HSLChannel::orange), HSLAdjustment{});
        // Needed beside the check above, because value() also returns a default adjustment for a
        // missing key. Only contains() proves that the zeroed entry is still there.
        QVERIFY(store().activeRecipe().hsl.contains(HSLChannel::orange));

        // Another band keeps its own entry; the first keeps its values.
        deck->setBandValue(1, 12);
        // Band 5 is blue. From here on setBandValue() writes to the blue entry and must leave
        // orange at its saturation of 12.
        deck->selectBand(5);
        deck->setBandValue(2, -7);
        QCOMPARE(store().activeRecipe().hsl.value(HSLChannel::orange).saturation, 12.0);
        QCOMPARE(store().activeRecipe().hsl.value(HSLChannel::blue).luminance, -7.0);
        QCOMPARE(RudiruTest::modelRow(deck->bandSliders(), 2).value("valueText").toString(), QStringLiteral("-7"));

        // A value beyond the slider's range is kept and shown until moved.
        DloRecipe wide = store().activeRecipe();
        // Written straight to the store and not through the deck, so the slider row also has to
        // follow changes made elsewhere.
        wide.hsl[HSLChannel::blue].hue = 45;
        store().setActiveRecipe(wide);
        QCOMPARE(RudiruTest::modelRow(deck->bandSliders(), 0).value("valueText").toString(), QStringLiteral("+45"));
    }

    // Halves round away from zero, so 0.5 gives +1 and -0.5 gives -1. Values that round to zero
    // lose their sign: both 0.3 and -0.4 show a plain 0.
    void bandValueTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("twelve") << 12.0 << "+12";
        QTest::newRow("small positive") << 0.3 << "0";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("half up") << 0.5 << "+1";
        QTest::newRow("half down") << -0.5 << "-1";
        QTest::newRow("minus seven") << -7.0 << "-7";
        QTest::newRow("small negative") << -0.4 << "0";
    }
    void bandValueTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(DloSliderLabel::signedText(value), text);
    }

    void savedRecipesAreNumberedAndCappedAt24()
    {
        auto deck = openDeck();
        // The store may already hold recipes, so the expected numbers are counted from here. New
        // ones go to the front: starting from none, the second save is #2 at index 0 and the first
        // is #1 at index 1.
        const int before = int(store().savedRecipes().size());
        deck->saveRecipe();
        deck->saveRecipe();
        QCOMPARE(store().savedRecipes()[0].name, QStringLiteral("Shop Recipe #%1").arg(before + 2));
        QCOMPARE(store().savedRecipes()[1].name, QStringLiteral("Shop Recipe #%1").arg(before + 1));
        QCOMPARE(store().toastMessage().value_or(QString()), QStringLiteral("Recipe saved"));
        // Neither copy is highlighted: the active recipe keeps its own id.
        QVERIFY(!RudiruTest::modelRow(deck->savedRows(), 0).value("active").toBool());

        while (store().savedRecipes().size() < 24)
            deck->saveRecipe();
        // With the list full, the last entry is the one that the next save has to push out.
        const QString oldest = store().savedRecipes().last().id;
        deck->saveRecipe();
        QCOMPARE(store().savedRecipes().size(), 24);
        // The number is one more than the count before the save. With 24 stored the new recipe is
        // #25, although the list then goes back to 24.
        QCOMPARE(store().savedRecipes()[0].name, QStringLiteral("Shop Recipe #25"));
        QVERIFY(store().savedRecipes().last().id != oldest);

        // A row tap makes that recipe active and highlights it.
        const DloRecipe row = store().savedRecipes()[3];
        deck->applySavedRecipe(row.id);
        // The whole recipe is taken over, including its id, and so the row now counts as active,
        // unlike the fresh copies above.
        QCOMPARE(store().activeRecipe(), row);
        QVERIFY(RudiruTest::modelRow(deck->savedRows(), 3).value("active").toBool());
        QCOMPARE(deck->activeRecipeName(), row.name);
    }

    void savedRowMetricsDropTheFraction()
    {
        DloRecipe recipe = recipeWith("shop_pure_flagship", 87.9);
        recipe.crispClarity = 62.4;
        store().setSavedRecipes({recipe});
        auto deck = openDeck();
        // The fraction is cut off here, so 87.9 gives 87%, whereas the preset badge rounds 40.5 up
        // to 41%.
        QCOMPARE(RudiruTest::modelRow(deck->savedRows(), 0).value("metrics").toString(), QStringLiteral("87% • 62%"));
    }

    // The key decides whether a new code is rendered. A changed name must change it, a changed id
    // alone must not.
    void qrKeyCoversTheWholeRecipe_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("keyChanges");
        const int recipes = int(FilterDeckSubTab::recipesQR);
        // Off the recipes tab the key is a constant, so even a new strength leaves it alone.
        QTest::newRow("other tab") << int(FilterDeckSubTab::crispTune) << "strength" << false;
        QTest::newRow("strength") << recipes << "strength" << true;
        QTest::newRow("preset") << recipes << "preset" << true;
        QTest::newRow("smooth polish") << recipes << "smoothPolish" << true;
        QTest::newRow("de-yellow") << recipes << "deYellow" << true;
        QTest::newRow("shadow erase") << recipes << "shadowErase" << true;
        QTest::newRow("hue band") << recipes << "hsl" << true;
        QTest::newRow("name") << recipes << "name" << true;
        QTest::newRow("id only") << recipes << "id" << false;
    }
    void qrKeyCoversTheWholeRecipe()
    {
        QFETCH(int, tab);
        QFETCH(QString, change);
        QFETCH(bool, keyChanges);
        const DloRecipe base = DloRecipe::defaultProductRecipe();
        // A copy and not a second default recipe, so the two differ only in the field that the row
        // names. A row whose change matches none of the lines below would compare two equal
        // recipes.
        DloRecipe changed = base;
        if (change == "strength") changed.strength += 5;
        if (change == "preset") changed.presetId = "shop_clean_white";
        if (change == "smoothPolish") changed.smoothPolish += 10;
        if (change == "deYellow") changed.deYellow += 10;
        if (change == "shadowErase") changed.shadowErase += 10;
        if (change == "hsl") changed.hsl.insert(HSLChannel::green, {0, 20, 0});
        if (change == "name") changed.name = "Counter Light";
        if (change == "id") changed.id = "another-id";
        const auto t = FilterDeckSubTab(tab);
        QCOMPARE(FiltersCrispQRDeckModel::qrPreviewKey(t, base) != FiltersCrispQRDeckModel::qrPreviewKey(t, changed),
                 keyChanges);
        if (t != FilterDeckSubTab::recipesQR)
            QCOMPARE(FiltersCrispQRDeckModel::qrPreviewKey(t, base), QStringLiteral("inactive"));
    }

    void openingOnTheRecipesTabRendersAfterTheDelay()
    {
        // Set before the deck opens, so the delay has to start from setStore() and not from a tab
        // change.
        store().setFilterDeckTab(FilterDeckSubTab::recipesQR);
        auto deck = openDeck();
        f->clock.advance(FiltersCrispQRDeckModel::kQrPreviewDelayMs - 1);
        // Drained one millisecond before the delay ends, so a render that started too early would
        // have landed and would be seen.
        waitForDeck(*deck);
        QVERIFY(!deck->hasQrPreview());
        f->clock.advance(1);
        // The last millisecond only starts the render; the image comes from the background, hence
        // the polling.
        QTRY_VERIFY(deck->hasQrPreview());
        QCOMPARE(deck->qrPreviewImage(),
                 QRRecipeCodec::generateQRCodeImage(store().activeRecipe(), 140).bitmap());

        // A hue band change alone renders a new code.
        const QImage before = deck->qrPreviewImage();
        DloRecipe banded = store().activeRecipe();
        banded.hsl.insert(HSLChannel::red, {10, 0, 0});
        store().setActiveRecipe(banded);
        // A changed key waits for the full delay again before its code is rendered.
        f->clock.advance(FiltersCrispQRDeckModel::kQrPreviewDelayMs);
        QTRY_VERIFY(deck->qrPreviewImage() != before);
    }

    void aCancelledQrRunNeverWrites()
    {
        store().setFilterDeckTab(FilterDeckSubTab::recipesQR);
        auto deck = openDeck();
        QSignalSpy landed(deck.get(), &FiltersCrispQRDeckModel::qrPreviewImageChanged);
        // The render is on its way when the tab is left: its result is dropped.
        f->clock.advance(FiltersCrispQRDeckModel::kQrPreviewDelayMs);
        store().setFilterDeckTab(FilterDeckSubTab::filters);
        // The finished render gets its chance to deliver here, so a count of zero means that the
        // result was dropped and not that it is still on its way.
        waitForDeck(*deck);
        QCOMPARE(landed.size(), 0);
        QVERIFY(!deck->hasQrPreview());

        // Back on the tab, a key change during the wait ends in one render of the newest recipe.
        store().setFilterDeckTab(FilterDeckSubTab::recipesQR);
        f->clock.advance(100);
        // The recipe changes 100 milliseconds into the wait. Advancing by a full delay afterwards
        // is enough for the new key even if its wait began only at the change.
        store().setActiveRecipe(recipeWith("shop_clean_white", 61));
        f->clock.advance(FiltersCrispQRDeckModel::kQrPreviewDelayMs);
        waitForDeck(*deck);
        // The spy counted nothing in the first half, so this single signal belongs to the second
        // visit to the tab.
        QCOMPARE(landed.size(), 1);
        QCOMPARE(deck->qrPreviewImage(),
                 QRRecipeCodec::generateQRCodeImage(store().activeRecipe(), 140).bitmap());
    }

    void qrButtonHandsOver()
    {
        auto deck = openDeck();
        QSignalSpy requested(deck.get(), &FiltersCrispQRDeckModel::qrSheetRequested);
        deck->selectTab(1);
        deck->openQRSheet();
        QCOMPARE(requested.size(), 1);
        // openQRSheet() only emits the request and leaves the tab where selectTab(1) put it.
        QCOMPARE(store().filterDeckTab(), FilterDeckSubTab::crispTune);
        // The list is compared in full and in order: selecting the tab gives the first feedback,
        // asking for the sheet the second.
        QCOMPARE(f->haptics.played(), (QList<HapticFeedback>{HapticFeedback::Selection, HapticFeedback::LightImpact}));
    }
};

RUDIRU_TEST(DeckModelTest);
#include "tst_deck_model.moc"
