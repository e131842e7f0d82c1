/*
 * Checks the camera screen's view model against a real store, with no QML loaded. The fixture
 * supplies the store, the view model is attached to it, and each test then sets a starting state
 * on the store, calls the view model as a control would, and reads back the store, the list models
 * and the recorded haptics. The pure rules, such as viewfinder size, deck width, labels and mode
 * swap, are static functions and are checked from tables without the store. Haptics are counted
 * from a movable mark, so a test sees only what was played since its last mark. List models are
 * read anew after a change, because the rows come back as copies.
 */
#include "support/RudiruTest.h"

#include "data/FilterPresetCatalog.h"
#include "localization/L10n.h"
#include "models/DloRecipe.h"
#include "services/ProductCodeFormatter.h"
#include "services/TextTemplateStore.h"
#include "support/ModelRows.h"
#include "support/StoreFixture.h"
#include "screens/camera/LiveCameraViewModel.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Control = LiveCameraViewModel::Control;

// Returns a copy of the first row whose `key` equals `value`, so a test finds a control by its
// identity and not by its position. Enum keys are passed as int. With no match the map is empty,
// and an empty map reads as false or as an empty string; a check for "not active" or "no badge"
// therefore does not by itself show that the row exists.
QVariantMap rowOf(const QAbstractItemModel *model, const char *key, const QVariant &value)
{
    for (const QVariant &row : RudiruTest::modelRows(model))
        if (row.toMap().value(QLatin1String(key)) == value)
            return row.toMap();
    return {};
}

} // namespace

// The camera screen's rules and controls without QML: sizes, labels, the mode swap, the badge
// and what each control and panel row leaves in the store.
class CameraScreenModelTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // Not owned: it points at the store that f->start() hands out. It is valid until cleanup()
    // resets the fixture, and init() sets it again before the next test uses it.
    AppStateStore *store = nullptr;
    // Holds on to the store it was given in init(), so it has to be destroyed before the fixture.
    std::unique_ptr<LiveCameraViewModel> vm;

    QList<HapticFeedback> haptics() const { return f->haptics.played(); }
    // Length of the fixture's haptics list at the last mark. The list itself is not cleared;
    // newHaptics() skips this many entries.
    qsizetype playedBefore = 0;
    // Reading does not move the mark: two calls in a row return the same entries, and a later call
    // also includes the earlier ones until markHaptics() is called.
    QList<HapticFeedback> newHaptics() const { return f->haptics.played().mid(playedBefore); }
    void markHaptics() { playedBefore = f->haptics.played().size(); }

private slots:
    // Runs before each test function and again before each data row, so no store state carries
    // over from one row to the next.
    void init()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/camera-screen"));
        store = &f->start();
        vm = std::make_unique<LiveCameraViewModel>();
        vm->setStore(store);
        // Marked last, so that whatever starting the store or attaching the view model may play is
        // not counted as the test's own.
        markHaptics();
    }
    void cleanup()
    {
        // The view model goes first because it still refers to the store; resetting the fixture
        // before it would leave it pointing at a store that may be gone.
        vm.reset();
        f.reset();
    }

    // The largest size of the given ratio that fits the region. One side takes the full available
    // length and the other follows from the ratio: 390 wide at 4:5 gives 390 / 0.8 = 487.5, which
    // fits into 600.
    void fittedViewfinderSize_data()
    {
        QTest::addColumn<QSizeF>("available");
        QTest::addColumn<DloAspectRatio>("aspect");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("4:5 tall region") << QSizeF(390, 600) << DloAspectRatio::fourToFive << QSizeF(390, 487.5);
        QTest::newRow("4:3 tall region") << QSizeF(390, 600) << DloAspectRatio::fourToThree << QSizeF(390, 292.5);
        QTest::newRow("1:1 wide region") << QSizeF(500, 300) << DloAspectRatio::oneToOne << QSizeF(300, 300);
        // Full width would need 390 * 16 / 9, about 693, which is more than the 600 available. So
        // the height is the limit and the width becomes 600 * 9 / 16 = 337.5.
        QTest::newRow("9:16 height-bound") << QSizeF(390, 600) << DloAspectRatio::nineToSixteen << QSizeF(337.5, 600);
        QTest::newRow("3:4 exact fit") << QSizeF(300, 400) << DloAspectRatio::threeToFour << QSizeF(300, 400);
        // A height of 1 or less compares the width itself with the ratio.
        QTest::newRow("zero height") << QSizeF(0.5, 0) << DloAspectRatio::oneToOne << QSizeF(0.5, 0);
        // With no height the ratio test sees 2 against 1, so the region counts as too wide and the
        // width is derived from the height: 0 * 1 = 0. In the row above 0.5 is below 1, so the
        // width is kept and only the height is 0.
        QTest::newRow("zero height, wide") << QSizeF(2, 0) << DloAspectRatio::oneToOne << QSizeF(0, 0);
    }
    void fittedViewfinderSize()
    {
        QFETCH(QSizeF, available);
        QFETCH(DloAspectRatio, aspect);
        QFETCH(QSizeF, expected);
        QCOMPARE(LiveCameraViewModel::fittedViewfinderSize(available, aspect), expected);
    }

    // The expected widths fit 36 percent of the window, held between 284 and 336: 850 gives 306
    // and 900 gives 324, while 700 would give 252 and is raised to 284, and 1200 would give 432
    // and is cut to 336.
    void deckWidth_data()
    {
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("deck");
        QTest::newRow("600") << 600.0 << 284.0;
        QTest::newRow("700") << 700.0 << 284.0;
        QTest::newRow("850") << 850.0 << 306.0;
        QTest::newRow("900") << 900.0 << 324.0;
        QTest::newRow("1200") << 1200.0 << 336.0;
        QTest::newRow("1280") << 1280.0 << 336.0;
    }
    void deckWidth()
    {
        QFETCH(qreal, window);
        QFETCH(qreal, deck);
        // QCOMPARE compares floating-point values with a small relative tolerance, so rounding in
        // the product does not fail a row.
        QCOMPARE(LiveCameraViewModel::deckWidth(window), deck);
    }

    // Whole factors drop the decimals, "1x" and not "1.0x", while halves keep one. The second part
    // checks which chip lights up for a zoom that is not exactly a chip's value.
    void zoomLabelAndSelection()
    {
        QCOMPARE(LiveCameraViewModel::zoomLabel(0.5), QStringLiteral("0.5x"));
        QCOMPARE(LiveCameraViewModel::zoomLabel(1.0), QStringLiteral("1x"));
        QCOMPARE(LiveCameraViewModel::zoomLabel(1.5), QStringLiteral("1.5x"));
        QCOMPARE(LiveCameraViewModel::zoomLabel(2.0), QStringLiteral("2x"));
        QCOMPARE(LiveCameraViewModel::zoomLabel(3.0), QStringLiteral("3x"));

        // Collects the labels of all selected chips, not just the first, so that both no selection
        // and a double selection show up in the comparison.
        const auto selectedLabels = [this] {
            QStringList labels;
            for (const QVariant &chip : RudiruTest::modelRows(vm->zoomChips()))
                if (chip.toMap().value(QStringLiteral("selected")).toBool())
                    labels << chip.toMap().value(QStringLiteral("label")).toString();
            return labels;
        };
        QCOMPARE(vm->zoomChips()->count(), 5);
        // A zoom 0.02 away from a chip still selects it, but at 1.56, which is 0.06 away, no chip
        // is selected. The pair of values brackets the tolerance without fixing its exact size.
        store->setSelectedZoom(1.52);
        QCOMPARE(selectedLabels(), QStringList{QStringLiteral("1.5x")});
        store->setSelectedZoom(1.56);
        QCOMPARE(selectedLabels(), QStringList{});

        vm->selectZoom(3.0);
        QCOMPARE(store->selectedZoom(), 3.0);
        QCOMPARE(selectedLabels(), QStringList{QStringLiteral("3x")});
        // Only selectZoom() plays the selection haptic; the two zooms written straight to the
        // store above left nothing in the list.
        QCOMPARE(newHaptics(), QList{HapticFeedback::Selection});
    }

    // The rule in the table: food and product always set their own category, but replace the
    // recipe only if it is the other mode's default. A preset the user picked stays. Video changes
    // neither the category nor the recipe.
    void modeSwapRecipes_data()
    {
        QTest::addColumn<DloShootingMode>("mode");
        QTest::addColumn<QString>("startPreset"); // "product", "food" or a preset id
        QTest::addColumn<DloFilterCategory>("category");
        QTest::addColumn<QString>("endPreset");
        const QString product = DloRecipe::defaultProductRecipe().presetId;
        const QString food = DloRecipe::defaultFoodRecipe().presetId;
        // Stands for a preset the user chose. The rows need it to differ from both defaults, and
        // the catalogue needs at least 41 entries for this index.
        const QString other = FilterPresetCatalog::allPresets().at(40).id;
        QTest::newRow("food from default product") << DloShootingMode::foodCafe << product << DloFilterCategory::dloFood << food;
        QTest::newRow("food from another preset") << DloShootingMode::foodCafe << other << DloFilterCategory::dloFood << other;
        QTest::newRow("food from food") << DloShootingMode::foodCafe << food << DloFilterCategory::dloFood << food;
        QTest::newRow("product from default food") << DloShootingMode::product << food << DloFilterCategory::shopCrisp << product;
        QTest::newRow("product from another preset") << DloShootingMode::product << other << DloFilterCategory::shopCrisp << other;
        QTest::newRow("video keeps food") << DloShootingMode::video << food << DloFilterCategory::cafeSkin << food;
        QTest::newRow("video keeps product") << DloShootingMode::video << product << DloFilterCategory::cafeSkin << product;
    }
    void modeSwapRecipes()
    {
        QFETCH(DloShootingMode, mode);
        QFETCH(QString, startPreset);
        QFETCH(DloFilterCategory, category);
        QFETCH(QString, endPreset);
        // Tuned away from the default: a swap replaces the whole recipe, a keep keeps the tuning.
        DloRecipe start = DloRecipe::defaultProductRecipe();
        // Only the id is changed, so in the food rows the start is a product recipe carrying the
        // food id. The swap is thus expected to go by presetId and not by the other values.
        start.presetId = startPreset;
        start.crispClarity = 77;
        // cafeSkin goes in as the current category because the food and product rows expect
        // another one; seeing it come out in the video rows proves that it was passed through.
        const auto swap = LiveCameraViewModel::modeSwap(mode, DloFilterCategory::cafeSkin, start);
        QCOMPARE(swap.category, category);
        QCOMPARE(swap.recipe.presetId, endPreset);
        // Equal ids mean the recipe was kept, and then it must match the start in full, including
        // the clarity of 77. Otherwise the result must be the untouched default of the new mode.
        if (endPreset == startPreset)
            QCOMPARE(swap.recipe, start);
        else
            QCOMPARE(swap.recipe, endPreset == DloRecipe::defaultFoodRecipe().presetId ? DloRecipe::defaultFoodRecipe()
                                                                                        : DloRecipe::defaultProductRecipe());
    }

    // Through the store: the already selected product segment still swaps a food recipe back.
    void modeSwitcherWritesTheStore()
    {
        // Product is made the current mode first, so the selectMode() call below selects what is
        // already selected. An early return for an unchanged mode would leave the food recipe in
        // place and fail here.
        store->setShootingMode(DloShootingMode::product);
        store->setActiveRecipe(DloRecipe::defaultFoodRecipe());
        store->setSelectedFilterCategory(DloFilterCategory::dloFood);
        vm->selectMode(DloShootingMode::product);
        QCOMPARE(store->activeRecipe().presetId, DloRecipe::defaultProductRecipe().presetId);
        QCOMPARE(store->selectedFilterCategory(), DloFilterCategory::shopCrisp);
        QCOMPARE(rowOf(vm->modes(), "mode", int(DloShootingMode::product)).value("selected").toBool(), true);

        vm->selectMode(DloShootingMode::video);
        QCOMPARE(store->shootingMode(), DloShootingMode::video);
        // Still shopCrisp from the step before: switching to video writes no category of its own.
        QCOMPARE(store->selectedFilterCategory(), DloFilterCategory::shopCrisp);
        QCOMPARE(store->activeRecipe().presetId, DloRecipe::defaultProductRecipe().presetId);
        QVERIFY(vm->shutterVideoMode());
        // One per selectMode() call, so selecting the current segment again also gives feedback.
        QCOMPARE(newHaptics(), (QList{HapticFeedback::Selection, HapticFeedback::Selection}));
    }

    void badgeCap_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("badge");
        // The casts matter: Qt Test requires the type streamed into a row to be that of the
        // column, and a plain 0 would be an int.
        QTest::newRow("none") << qint64(0) << QString();
        QTest::newRow("one") << qint64(1) << QStringLiteral("1");
        QTest::newRow("99") << qint64(99) << QStringLiteral("99");
        // The cap shows a bare "99" without a plus sign, so 99 and 100 look the same on the badge.
        QTest::newRow("100") << qint64(100) << QStringLiteral("99");
        QTest::newRow("250") << qint64(250) << QStringLiteral("99");
    }
    void badgeCap()
    {
        QFETCH(qint64, count);
        QFETCH(QString, badge);
        store->setIndexedAnnotationCount(count);
        QCOMPARE(vm->studioBadge(), badge);
    }

    // A long press opens its panel, closes it when it is the one open and replaces another;
    // controls without a panel ignore it and play nothing.
    void longPressRules()
    {
        vm->longPressControl(Control::aspectRatio);
        QCOMPARE(store->activeCameraDropdown(), std::optional(CameraTopDropdown::aspectRatio));
        vm->longPressControl(Control::timer);
        QCOMPARE(store->activeCameraDropdown(), std::optional(CameraTopDropdown::timer));
        QCOMPARE(vm->dropdown(), int(CameraTopDropdown::timer));
        vm->longPressControl(Control::timer);
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        // One each for opening the aspect panel, replacing it by the timer panel and closing that
        // one. Replacing is a single step, not a close followed by an open.
        QCOMPARE(newHaptics(), QList<HapticFeedback>(3, HapticFeedback::MediumImpact));

        markHaptics();
        // No panel is open at this point, so a control that wrongly opened one would show in the
        // check after the loop.
        for (const Control c : {Control::settings, Control::torch, Control::silent, Control::split, Control::flip,
                                Control::tabletop})
            vm->longPressControl(c);
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        QCOMPARE(newHaptics(), {});
    }

    // A tap on the top bar closes an open panel before it acts and never reopens it; the deck's
    // taps leave it open.
    void tapsCloseThePanelOnTheTopBarOnly()
    {
        store->setActiveCameraDropdown(CameraTopDropdown::productCode);
        vm->tapTopControl(Control::settings);
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        QCOMPARE(store->activeSheet(), std::optional(DloActiveSheet::settings()));
        // Just the button's own impact: closing the panel on the way adds no second haptic, unlike
        // closeDropdown().
        QCOMPARE(newHaptics(), QList{HapticFeedback::LightImpact});
        // Cleared so that the settings sheet found after the deck tap further down must have been
        // opened by that tap.
        store->setActiveSheet(std::nullopt);

        // Read before the tap, so the test checks the toggle whichever way the switch starts.
        const bool silent = store->silentShutter();
        store->setActiveCameraDropdown(CameraTopDropdown::timer);
        markHaptics();
        vm->tapTopControl(Control::silent);
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        QCOMPARE(store->silentShutter(), !silent);
        // The order counts: first the light impact of the button, then the selection haptic of the
        // switch it flips.
        QCOMPARE(newHaptics(), (QList{HapticFeedback::LightImpact, HapticFeedback::Selection}));

        store->setActiveCameraDropdown(CameraTopDropdown::timer);
        vm->tapTopControl(Control::split);
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        QVERIFY(store->splitBeforeAfterEnabled());

        store->setActiveCameraDropdown(CameraTopDropdown::aspectRatio);
        vm->tapDeckButton(Control::settings);
        QCOMPARE(store->activeCameraDropdown(), std::optional(CameraTopDropdown::aspectRatio));
        QCOMPARE(store->activeSheet(), std::optional(DloActiveSheet::settings()));
        store->setActiveSheet(std::nullopt);

        markHaptics();
        vm->tapDeckButton(Control::tabletop);
        QVERIFY(store->tabletopFlexMode());
        QCOMPARE(newHaptics(), (QList{HapticFeedback::LightImpact, HapticFeedback::MediumImpact}));
    }

    // The bar and the deck run the shared quick actions: the bar after closing the panel, each
    // after the button's own light impact.
    void quickActionsFromBarAndDeck()
    {
        // Fixes the starting point of the cycle, since a tap moves on to the next ratio, here from
        // 4:3 to 1:1. The timer needs no such step: it starts at off and goes to three seconds.
        store->setAspectRatio(DloAspectRatio::fourToThree);
        store->setActiveCameraDropdown(CameraTopDropdown::aspectRatio);
        vm->tapTopControl(Control::aspectRatio);
        QCOMPARE(store->aspectRatio(), DloAspectRatio::oneToOne);
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        vm->tapTopControl(Control::timer);
        QCOMPARE(store->timerOption(), DloTimerOption::three);
        vm->tapTopControl(Control::torch);
        QVERIFY(store->torchEnabled());

        // Opened once for both deck taps below; the last check shows that neither of them closed
        // it.
        store->setActiveCameraDropdown(CameraTopDropdown::timer);
        markHaptics();
        vm->tapDeckButton(Control::codeStamp);
        QVERIFY(store->cameraCodeStampEnabled());
        QVERIFY(store->toastMessage().has_value());
        QCOMPARE(newHaptics(), (QList{HapticFeedback::LightImpact, HapticFeedback::Selection}));
        vm->tapDeckButton(Control::textTemplate);
        QVERIFY(store->cameraTemplateEnabled());
        QCOMPARE(store->activeCameraDropdown(), std::optional(CameraTopDropdown::timer));
    }

    // Which top-bar controls glow: the timer and the switches also while their panel is open,
    // the aspect label only then; badges follow the switches.
    void topBarStates()
    {
        // Reads the model again on each call, so the same expression gives the state before and
        // after a store change.
        const auto control = [this](Control c) { return rowOf(vm->topControls(), "control", int(c)); };
        QCOMPARE(vm->topControls()->count(), 9);
        QCOMPARE(control(Control::timer).value("badge").toString(), QString());
        QVERIFY(!control(Control::timer).value("active").toBool());
        QVERIFY(control(Control::silent).value("active").toBool()); // on by default
        // The store holds one open panel at a time. Opening the aspect panel next therefore takes
        // the glow from the timer, whose option is still off.
        store->setActiveCameraDropdown(CameraTopDropdown::timer);
        QVERIFY(control(Control::timer).value("active").toBool());
        QVERIFY(!control(Control::aspectRatio).value("active").toBool());
        store->setActiveCameraDropdown(CameraTopDropdown::aspectRatio);
        QVERIFY(control(Control::aspectRatio).value("active").toBool());
        QVERIFY(!control(Control::timer).value("active").toBool());

        store->setTimerOption(DloTimerOption::ten);
        store->setCameraCodeStampEnabled(true);
        store->setAspectRatio(DloAspectRatio::nineToSixteen);
        QCOMPARE(control(Control::timer).value("badge").toString(), QStringLiteral("10s"));
        QCOMPARE(control(Control::codeStamp).value("badge").toString(), L10n::t(QStringLiteral("sku.shortBadge"), DloLanguage::en));
        QCOMPARE(control(Control::codeStamp).value("symbol").toString(), QStringLiteral("number.square.fill"));
        QCOMPARE(control(Control::aspectRatio).value("text").toString(), QStringLiteral("9:16"));
        QCOMPARE(control(Control::textTemplate).value("badge").toString(), QString());
        // Marks the controls that react to a long press: aspect ratio has a panel, settings has
        // none, in line with longPressRules().
        QVERIFY(control(Control::aspectRatio).value("holds").toBool());
        QVERIFY(!control(Control::settings).value("holds").toBool());
    }

    // Panel rows: aspect and timer rows close the panel, the switches and the number buttons
    // do not; modals opened from the bar or a panel clear it, the filters button does not.
    void panelRowsAndModals()
    {
        store->setActiveCameraDropdown(CameraTopDropdown::aspectRatio);
        vm->chooseAspectRatio(DloAspectRatio::fourToFive);
        QCOMPARE(store->aspectRatio(), DloAspectRatio::fourToFive);
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        // Looked up after the choice, because the rows are copies and one fetched earlier would
        // still show the old selection.
        QVERIFY(rowOf(vm->aspectRows(), "ratio", int(DloAspectRatio::fourToFive)).value("selected").toBool());

        store->setActiveCameraDropdown(CameraTopDropdown::timer);
        vm->chooseTimer(DloTimerOption::five);
        QCOMPARE(store->timerOption(), DloTimerOption::five);
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);

        store->setActiveCameraDropdown(CameraTopDropdown::productCode);
        markHaptics();
        vm->setCodeStampEnabled(true);
        vm->setTemplateEnabled(true);
        QVERIFY(store->cameraCodeStampEnabled() && store->cameraTemplateEnabled());
        QCOMPARE(store->activeCameraDropdown(), std::optional(CameraTopDropdown::productCode));
        // The two switches are silent here, whereas the same settings changed through a tap on the
        // bar or the deck play haptics.
        QCOMPARE(newHaptics(), {});
        vm->closeDropdown(); // Done and the backdrop
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        QCOMPARE(newHaptics(), QList{HapticFeedback::LightImpact});

        store->setActiveCameraDropdown(CameraTopDropdown::textTemplate);
        vm->manageTemplates();
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        QCOMPARE(store->activeSheet(), std::optional(DloActiveSheet::templateManager()));

        // The same open panel serves both calls: the filter deck leaves it standing, and opening
        // the studio then clears it and replaces the filter deck as the active sheet.
        store->setActiveCameraDropdown(CameraTopDropdown::timer);
        vm->openFilters();
        QCOMPARE(store->activeCameraDropdown(), std::optional(CameraTopDropdown::timer));
        QCOMPARE(store->activeSheet(), std::optional(DloActiveSheet::filtersDeck()));
        vm->openStudio();
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        QCOMPARE(store->activeSheet(), std::optional(DloActiveSheet::batchStudio()));
    }

    // The product code panel: stepping and resetting the next number, its preview, and editing the
    // template. None of the number buttons closes the panel.
    void productCodePanel()
    {
        ProductCodeConfig config = store->productCodeConfig();
        config.codeTemplate = QStringLiteral("SKU: <xxxx>");
        config.nextSequence = 1;
        store->setProductCodeConfig(config);
        store->setActiveCameraDropdown(CameraTopDropdown::productCode);

        // The number does not go below 1, so this step changes nothing, yet it still plays its
        // haptic. That is why four selections are expected below for a number that changed only
        // three times.
        vm->decreaseNextCode();
        QCOMPARE(store->productCodeConfig().nextSequence, 1);
        // The count of x in the placeholder sets the minimum digits: four give 0001. The braces
        // form used further down works alike, with {000} giving 001.
        QCOMPARE(vm->nextCodePreview(), QStringLiteral("SKU: 0001"));
        vm->increaseNextCode();
        vm->increaseNextCode();
        QCOMPARE(store->productCodeConfig().nextSequence, 3);
        vm->decreaseNextCode();
        QCOMPARE(store->productCodeConfig().nextSequence, 2);
        QCOMPARE(vm->nextCodePreview(), QStringLiteral("SKU: 0002"));
        // Fetched again because the view model has changed the store's copy since the first read;
        // writing the old one back would also bring back its other, outdated values.
        config = store->productCodeConfig();
        config.nextSequence = 4711;
        store->setProductCodeConfig(config);
        vm->resetNextCode();
        QCOMPARE(store->productCodeConfig().nextSequence, 1);
        QCOMPARE(store->activeCameraDropdown(), std::optional(CameraTopDropdown::productCode));
        QCOMPARE(newHaptics(), (QList{HapticFeedback::Selection, HapticFeedback::Selection, HapticFeedback::Selection,
                                      HapticFeedback::Selection, HapticFeedback::LightImpact}));

        // The field writes the template as typed; a cleared field shows the language's placeholder
        // while the preview shows what the formatter makes of nothing.
        vm->editCodeTemplate(QStringLiteral("Item {000}"));
        QCOMPARE(store->productCodeConfig().codeTemplate, QStringLiteral("Item {000}"));
        QCOMPARE(vm->nextCodePreview(), QStringLiteral("Item 001"));
        // A pasted template is cut where it is typed, and the panel says why.
        vm->editCodeTemplate(QStringLiteral("Item {000}") + QString(500, QLatin1Char('x')));
        // The ten characters of the template plus 500 make 510, of which the first 64 are expected
        // to remain. The notice goes away with the next edit that fits.
        QCOMPARE(store->productCodeConfig().codeTemplate.size(), ProductCodeFormatter::kMaxTemplateLength);
        QCOMPARE(vm->codeTemplateLimitText(), QStringLiteral("A code template holds at most 64 characters"));
        vm->editCodeTemplate(QString());
        QCOMPARE(vm->codeTemplate(), QString());
        QCOMPARE(vm->codeTemplateLimitText(), QString());
        QCOMPARE(vm->codePlaceholder(), QStringLiteral("SKU: <xxxx>"));
        QCOMPARE(vm->nextCodePreview(), ProductCodeFormatter::format(QString(), 1).display);
        // Editing the template leaves the number alone: it is still the 1 set by the reset.
        QCOMPARE(store->productCodeConfig().nextSequence, 1);
    }

    void templatePanel()
    {
        // A snapshot taken before the choice. Its ids and names are used throughout the test,
        // while the selected flags are always read from a fresh copy.
        const QVariantList rows = RudiruTest::modelRows(vm->templateRows());
        QVERIFY(rows.size() >= 6);
        const QVariantMap first = rows.first().toMap();
        store->setSelectedTemplateID(first.value("templateId").toString());
        // An id is remembered but the template is switched off, so no row may appear selected. The
        // id alone is not enough.
        store->setCameraTemplateEnabled(false);
        for (const QVariant &row : RudiruTest::modelRows(vm->templateRows()))
            QVERIFY(!row.toMap().value("selected").toBool());

        store->setActiveCameraDropdown(CameraTopDropdown::textTemplate);
        const QVariantMap second = rows.at(1).toMap();
        vm->chooseTemplate(second.value("templateId").toString());
        QVERIFY(store->cameraTemplateEnabled());
        QCOMPARE(store->selectedTemplateID(), second.value("templateId").toString());
        QCOMPARE(store->activeCameraDropdown(), std::nullopt);
        QCOMPARE(store->toastMessage(), std::optional(L10n::tf(QStringLiteral("tpl.enabledToast"), DloLanguage::en,
                                                              second.value("name").toString())));
        QVERIFY(rowOf(vm->templateRows(), "templateId", second.value("templateId")).value("selected").toBool());
        // The expected count comes from the second built-in template, which relies on the panel
        // listing the built-in ones first and in the same order.
        QCOMPARE(rowOf(vm->templateRows(), "templateId", second.value("templateId")).value("count").toString(),
                 L10n::tn(QStringLiteral("tpl.itemsCount"), DloLanguage::en,
                          {TextTemplateStore::builtInTemplates(DloLanguage::en, store->currencyPreference(),
                                                               store->productCodeConfig().badgeStyle)
                               .at(1).items.size()}));
    }

    void panelTexts_data()
    {
        QTest::addColumn<DloLanguage>("language");
        QTest::addColumn<DloAspectRatio>("ratio");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("en 1:1") << DloLanguage::en << DloAspectRatio::oneToOne << QStringLiteral("Shopee");
        QTest::newRow("en 9:16") << DloLanguage::en << DloAspectRatio::nineToSixteen << QStringLiteral("Reels");
        QTest::newRow("vi 4:5") << DloLanguage::vi << DloAspectRatio::fourToFive << QStringLiteral("Mạng xã hội");
        QTest::newRow("ar 4:3") << DloLanguage::ar << DloAspectRatio::fourToThree << QStringLiteral("كلاسيكي");
        // German has no subtitle of its own for this ratio and gets the English word.
        QTest::newRow("de falls back") << DloLanguage::de << DloAspectRatio::fourToThree << QStringLiteral("Classic");
    }
    void panelTexts()
    {
        QFETCH(DloLanguage, language);
        QFETCH(DloAspectRatio, ratio);
        QFETCH(QString, subtitle);
        QCOMPARE(LiveCameraViewModel::ratioPlatformSubtitle(ratio, language), subtitle);
        QCOMPARE(LiveCameraViewModel::timerOptionDisplayLabel(DloTimerOption::off, language),
                 L10n::t(QStringLiteral("dropdown.timerOff"), language));
        QCOMPARE(LiveCameraViewModel::timerOptionDisplayLabel(DloTimerOption::ten, language),
                 L10n::tf(QStringLiteral("dropdown.timerSeconds"), language, 10));
    }

    // The pill opens the editor on its text-art tab only when there is a photo to edit.
    void quickTextArtPill()
    {
        // A null image stands for "no photo". The prompt flag alone must not show the pill, and
        // opening it anyway only clears the flag without bringing up a sheet.
        store->setCurrentEditingImage(QImage());
        store->setShowQuickTextArtPrompt(true);
        QVERIFY(!vm->quickPillShown());
        vm->openQuickTextArt();
        QVERIFY(!store->showQuickTextArtPrompt());
        QCOMPARE(store->activeSheet(), std::nullopt);

        QImage photo(40, 30, QImage::Format_RGB32);
        photo.fill(Qt::gray);
        store->setCurrentEditingImage(photo);
        store->setCurrentEditingAssignedCode(ProductCodeFormatter::format(QStringLiteral("SKU: <xxxx>"), 12));
        store->setShowQuickTextArtPrompt(true);
        QVERIFY(vm->quickPillShown());
        // The pill shows the number part only, padded to four digits, without the "SKU: " in front
        // of it.
        QCOMPARE(vm->quickPillCode(), QStringLiteral("0012"));
        vm->openQuickTextArt();
        QCOMPARE(store->editorTab(), EditorBottomTab::textArt);
        QCOMPARE(store->activeSheet(), std::optional(DloActiveSheet::photoEditor(EditorBottomTab::textArt)));
    }

    void deckSlidersAndPresets()
    {
        vm->setBackdropBright(42);
        // Above the range on purpose: 140 is stored as 100, while the 42 before it passes
        // unchanged.
        vm->setCrispClarity(140);
        QCOMPARE(store->activeRecipe().backdropBright, 42.0);
        QCOMPARE(store->activeRecipe().crispClarity, 100.0);

        // The category decides which presets the strip offers, so it is set before the tiles are
        // read. The id is taken from the strip itself, which keeps the test independent of the
        // catalogue's contents.
        store->setSelectedFilterCategory(DloFilterCategory::dloFood);
        const QVariantList tiles = RudiruTest::modelRows(vm->presetTiles());
        QCOMPARE(tiles.size(), LiveCameraViewModel::kPresetStripCount);
        const QString id = tiles.at(3).toMap().value("presetId").toString();
        vm->selectPreset(id);
        QCOMPARE(store->activeRecipe().presetId, id);
        QVERIFY(rowOf(vm->presetTiles(), "presetId", id).value("selected").toBool());
    }
};

RUDIRU_TEST(CameraScreenModelTest);

#include "tst_camera_screen.moc"
