/*
 * Drives a store through toasts, the quick text-art prompt, preset selection and recipe saving,
 * then checks the state it exposes. Each test gets a new fixture, takes its store from start() and
 * moves time by advancing the fixture's clock, so timer limits are pinned to the millisecond
 * without real waiting.
 */
#include "RudiruTest.h"
#include "support/StoreFixture.h"

#include "data/FilterPresetCatalog.h"
#include "localization/L10n.h"

#include <QtTest>

// Toasts, presets, recipes and the quick text-art prompt.
class StoreActionsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;

private slots:
    void init() { f = std::make_unique<StoreFixture>(RudiruTest::runRoot()); }
    void cleanup() { f.reset(); }

    void toastTimeline()
    {
        AppStateStore &s = f->start();
        s.showToast(QStringLiteral("A"));
        f->clock.advance(1000);
        s.showToast(QStringLiteral("B"));
        f->clock.advance(1399); // 2.399 s: A's timer has fired and left B alone
        QCOMPARE(s.toastMessage(), std::optional<QString>(QStringLiteral("B")));
        // B appeared at 1.0 s, so its own age is now 1399 + 1001 = 2400 ms.
        f->clock.advance(1001); // 3.4 s
        QCOMPARE(s.toastMessage(), std::nullopt);

        s.showToast(QStringLiteral("same"));
        f->clock.advance(1000);
        // Repeating a text does not prolong it: the second showing is just 1.4 s old when the
        // toast goes, on the schedule of the first.
        s.showToast(QStringLiteral("same"));
        f->clock.advance(1400); // 2.4 s after the first showing
        QCOMPARE(s.toastMessage(), std::nullopt);

        s.showToast(QString()); // an empty text is still a toast
        // Presence is told by the optional, not by the text, and the variant form must keep that
        // distinction.
        QVERIFY(s.toastMessage().has_value());
        QVERIFY(s.toastMessageVariant().isValid());
    }

    void quickPromptRestartsWait()
    {
        AppStateStore &s = f->start();
        s.triggerQuickTextArtPrompt();
        QVERIFY(s.showQuickTextArtPrompt());
        f->clock.advance(4000);
        // The second trigger restarts the full 6 s: the prompt is still up 9.999 s after the first
        // trigger and goes at 10 s.
        s.triggerQuickTextArtPrompt();
        f->clock.advance(5999);
        QVERIFY(s.showQuickTextArtPrompt());
        f->clock.advance(1);
        QVERIFY(!s.showQuickTextArtPrompt());
    }

    void presetChoiceRemembersStrength()
    {
        AppStateStore &s = f->start();
        const QString p = QStringLiteral("shop_pure_flagship");
        const QString q = QStringLiteral("food_dlo_fresh");
        // Read from the catalogue so that retuning the preset keeps the test valid; a default of
        // 40 would make the reset below indistinguishable from the remembered value.
        const double pDefault = FilterPresetCatalog::preset(p).toneProfile.defaultStrength;
        const QString recipeID = s.activeRecipe().id;

        s.selectPreset(p);
        QCOMPARE(s.activeRecipe().strength, pDefault);
        DloRecipe moved = s.activeRecipe();
        moved.strength = 40;
        // Setting an edited recipe is what records 40 as the strength for p, to be found again
        // after the detour through q.
        s.setActiveRecipe(moved);
        s.selectPreset(q);
        QCOMPARE(s.activeRecipe().presetId, q);
        QCOMPARE(s.activeRecipe().name, FilterPresetCatalog::preset(q).name);
        QCOMPARE(s.activeRecipe().trueColorLock, false);
        s.selectPreset(p);
        QCOMPARE(s.activeRecipe().strength, 40.0);
        QCOMPARE(s.activeRecipe().trueColorLock, true);

        // Tapping the active preset again resets to its default and remembers that.
        s.selectPreset(p);
        QCOMPARE(s.activeRecipe().strength, pDefault);
        QCOMPARE(s.perPresetStrengths().value(p), pDefault);
        QCOMPARE(s.activeRecipe().id, recipeID);

        // An unknown id leaves the active recipe alone.
        s.selectPreset(QStringLiteral("no_such_preset"));
        QCOMPARE(s.activeRecipe().presetId, p);
    }

    void presetLockIgnoresMode()
    {
        AppStateStore &s = f->start();
        s.setShootingMode(DloShootingMode::video);
        s.selectPreset(QStringLiteral("food_dlo_fresh"));
        // Coming from a preset without the lock makes the true value a result of this selection,
        // even in video mode.
        s.selectPreset(QStringLiteral("shop_pure_flagship"));
        QCOMPARE(s.activeRecipe().trueColorLock, true);
    }

    void saveAsRecipeNamesAndCaps()
    {
        AppStateStore &s = f->start();
        // A new store holds two recipes. The copy goes in front with its own id, and its generated
        // name uses the new count: 2 + 1 gives #3.
        s.saveCurrentAsRecipe();
        QCOMPARE(s.savedRecipes().size(), 3);
        QCOMPARE(s.savedRecipes().first().name, QStringLiteral("Shop Recipe #3"));
        QVERIFY(s.savedRecipes().first().id != s.activeRecipe().id);
        QCOMPARE(s.savedRecipes().first().createdAt, f->clock.now());
        QCOMPARE(f->haptics.played(), QList<HapticFeedback>{HapticFeedback::Success});
        // The save says it saved; the imported-and-applied text belongs to links and scans.
        QCOMPARE(s.toastMessage().value_or(QString()), QStringLiteral("Recipe saved"));

        s.saveCurrentAsRecipe(QStringLiteral("  "));
        QCOMPARE(s.savedRecipes().first().name, QStringLiteral("  "));
        // An empty name gets a generated one, while the blanks above were kept as typed.
        s.saveCurrentAsRecipe(QString());
        QCOMPARE(s.savedRecipes().first().name, QStringLiteral("Shop Recipe #5"));

        while (s.savedRecipes().size() < 24)
            s.saveCurrentAsRecipe(QStringLiteral("fill"));
        const QString oldest = s.savedRecipes().last().id;
        // At 24 recipes a further save pushes out the last entry, the oldest.
        s.saveCurrentAsRecipe(QStringLiteral("newest"));
        QCOMPARE(s.savedRecipes().size(), 24);
        QCOMPARE(s.savedRecipes().first().name, QStringLiteral("newest"));
        QVERIFY(s.savedRecipes().last().id != oldest);
    }
};

RUDIRU_TEST(StoreActionsTest);

#include "tst_store_actions.moc"
