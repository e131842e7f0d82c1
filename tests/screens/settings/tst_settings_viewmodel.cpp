/*
 * Checks the settings model without a window: a test calls the model as a control would and
 * compares what reaches the store, the menus, the toast, the haptics and the preview image. The
 * test framework runs init() and cleanup() around every test function and data row, so each starts
 * from a new store, a new model and empty fakes. Preview renders and logo decoding finish later,
 * so tests either drain the background tasks or poll for the result. Delays run on the fixture's
 * clock and pass when a test advances it. The music test replaces the plain store with a whole
 * application.
 */
#include "RudiruTest.h"
#include "support/TestData.h"

#include "platform/BackgroundTask.h"

#include "support/ModelRows.h"
#include "support/ShellFixture.h"

#include "data/FilterPresetCatalog.h"
#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "platform/PhotoPicker.h"
#include "platform/UrlOpener.h"
#include "services/CameraService.h"
#include "services/ProductCodeFormatter.h"
#include "services/OverlayStamper.h"
#include "screens/settings/CameraSettingsViewModel.h"
#include "support/HeicFixture.h"
#include "support/HostileImages.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtTest>

#include <limits>

// Renders run on the pool; a loaded machine can take seconds, a wait ends when they land.
constexpr int kRenderWaitMs = RudiruTest::kWaitLimitMs;

// The settings screen's model over a real store with the platform fakes: every rule of the six
// cards, the preview keying, the logo pick, the legal links and the footer.
class SettingsViewModelTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // Holds a pointer to the store inside f, so it is declared after f and is destroyed before it.
    std::unique_ptr<CameraSettingsViewModel> vm;
    // Installed by address as the current picker. It records the requests, and a test decides the
    // outcome with respond() or cancel().
    FakePhotoPicker picker;
    FakeUrlOpener opener;

    AppStateStore &store() { return *f->store; }
    // Until the preview renders the model started have handed their results back.
    void waitForRender()
    {
        // Once the tasks are idle the results have been handed back, so the preview can be checked
        // without polling.
        BackgroundTask::waitForIdle();
        QVERIFY(vm->hasPreview());
    }

private slots:
    void init()
    {
        // The fakes go in before the model is made, so no pick or link can reach the platform.
        // setStore() comes last and starts the first preview render, which is why the render count
        // is already 1 when a test begins.
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        f->start();
        PhotoPicker::setCurrent(&picker);
        UrlOpener::setCurrent(&opener);
        vm = std::make_unique<CameraSettingsViewModel>();
        vm->setStore(f->store.get());
    }
    void cleanup()
    {
        // The model goes before the store it points to, and the fakes are uninstalled after both.
        vm.reset();
        f.reset();
        PhotoPicker::setCurrent(nullptr);
        UrlOpener::setCurrent(nullptr);
        // The fakes live as long as the test object, so they are replaced here; otherwise links
        // opened in one data row would show up in the next row's opened() list.
        picker = FakePhotoPicker();
        opener = FakeUrlOpener();
    }

    void legalLinksUseTheRouteCode_data()
    {
        // The route is not simply the language code: both Chinese scripts share one route, and
        // Russian is sent to the English pages.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("route");
        QTest::newRow("en") << int(DloLanguage::en) << "en";
        QTest::newRow("vi") << int(DloLanguage::vi) << "vi";
        QTest::newRow("ru reads English") << int(DloLanguage::ru) << "en";
        QTest::newRow("zh-Hans") << int(DloLanguage::zhHans) << "zh";
        QTest::newRow("zh-Hant") << int(DloLanguage::zhHant) << "zh";
        QTest::newRow("ar") << int(DloLanguage::ar) << "ar";
    }
    void legalLinksUseTheRouteCode()
    {
        QFETCH(int, language);
        QFETCH(QString, route);
        vm->chooseLanguage(language);
        QCOMPARE(vm->privacyUrl(), QUrl(CameraSettingsViewModel::kLegalPagesBaseUrl + route + "/privacy"));
        QCOMPARE(vm->termsUrl(), QUrl(CameraSettingsViewModel::kLegalPagesBaseUrl + route + "/terms"));
        vm->openTerms();
        vm->openPrivacy();
        // The list is compared whole, so it also proves that each call opened one address and in
        // the order of the calls.
        QCOMPARE(opener.opened(), (QList<QUrl>{vm->termsUrl(), vm->privacyUrl()}));
    }

    void invalidLegalAddressesAreLeftOut_data()
    {
        // The rows fail for different reasons: no scheme, a space in the host, no host at all, or
        // a scheme that is not a web one.
        QTest::addColumn<QString>("base");
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "legal/";
        QTest::newRow("spaces") << "https://exa mple.org/";
        QTest::newRow("no host") << "https:///";
        QTest::newRow("other scheme") << "javascript:alert(1)//";
    }
    void invalidLegalAddressesAreLeftOut()
    {
        QFETCH(QString, base);
        // A refused base gives an empty QUrl, not an address joined from the parts.
        QVERIFY(CameraSettingsViewModel::legalPageUrl(base, DloLanguage::en, "privacy").isEmpty());
    }

    void versionFallbacks_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing version") << "" << "1.4.0" << "1.4.0";
        // Text of nothing but spaces counts as missing, so the fallback is shown.
        QTest::newRow("blank build") << "  " << "5" << "5";
        QTest::newRow("given") << "2.3.1" << "1.4.0" << "2.3.1";
    }
    void versionFallbacks()
    {
        QFETCH(QString, configured);
        QFETCH(QString, fallback);
        QFETCH(QString, shown);
        QCOMPARE(CameraSettingsViewModel::versionOr(configured, fallback), shown);
        // This check does not depend on the row. It pins the footer's wording in the fixture's
        // language, English.
        QCOMPARE(vm->versionFooter(), QStringLiteral("Rudiru \u2022 v%1 (Build %2)")
                                          .arg(CameraSettingsViewModel::appVersion(), CameraSettingsViewModel::appBuild()));
    }

    void trueColorLockFollowsOnlyWithAShopCrispPreset_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("follows");
        QTest::newRow("shop crisp") << int(DloFilterCategory::shopCrisp) << true;
        QTest::newRow("food") << int(DloFilterCategory::dloFood) << false;
    }
    void trueColorLockFollowsOnlyWithAShopCrispPreset()
    {
        QFETCH(int, category);
        QFETCH(bool, follows);
        // The recipe starts locked. Switching off unlocks it for shop crisp and leaves it locked
        // for food, while the store's product mode flag goes off in both rows. Switching on must
        // end with a locked recipe in both.
        DloRecipe recipe = store().activeRecipe();
        recipe.presetId = FilterPresetCatalog::presets(DloFilterCategory(category)).first().id;
        recipe.trueColorLock = true;
        // The recipe has to be active before the switch is flipped, because the category of its
        // preset decides whether it follows.
        store().setActiveRecipe(recipe);
        vm->setTrueColorLock(false);
        QVERIFY(!store().trueColorLockInProductMode());
        QCOMPARE(store().activeRecipe().trueColorLock, !follows);
        vm->setTrueColorLock(true);
        QVERIFY(store().activeRecipe().trueColorLock);
    }

    void musicSwitchReconfiguresTheCameraOncePerFlip()
    {
        // Both fixtures are built on the same run root, so the one from init() is taken down
        // first, again with the model before its store.
        vm.reset();
        f.reset();
        auto shell = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        shell->cameraDevice.setHasCamera(false);
        ZezidaVoz &app = shell->start();
        app.windowContentShown();
        // The application configures audio once on its own. Waiting for that entry fixes the start
        // of the list, so the flips below are recorded after it.
        QTRY_COMPARE_WITH_TIMEOUT(shell->cameraDevice.record().audioConfigurations.size(), 1, kRenderWaitMs);
        CameraSettingsViewModel settings;
        settings.setStore(&app.state());
        const bool initial = app.state().keepBackgroundMusicPlaying();
        settings.setKeepMusicPlaying(!initial);
        settings.setKeepMusicPlaying(!initial); // the same value again is no flip
        settings.setKeepMusicPlaying(initial);
        // Configuration runs on the session queue, so that queue is drained first and the events
        // it posted to this thread are delivered next. The other way round could miss the last
        // ones.
        app.camera().waitForSessionQueue();
        QCoreApplication::sendPostedEvents(); // what the session queue handed back
        // If the switch starts on, the list reads on, off, on: one entry from the start and one
        // for each real flip, with none for the repeated value.
        QCOMPARE(shell->cameraDevice.record().audioConfigurations, (QList<bool>{initial, !initial, initial}));
        // With no camera a session may not run, so the fallback counts as well. What must not
        // happen is that a flip leaves neither.
        QVERIFY(shell->cameraDevice.record().running || app.camera().isSimulatorFallback());
    }

    void previewRendersOnlyForWholeNumberChanges()
    {
        // This one render comes from setStore() in init().
        QCOMPARE(vm->previewRenderCount(), 1);
        // The preview key takes the whole part of the opacity. 35.6 counts as 35, which is already
        // drawn, and 36 is a new key. With rounding, 35.6 and 36 would share a key and the next
        // step would start no render.
        vm->setWatermarkOpacity(35.6);
        QCOMPARE(vm->previewRenderCount(), 1);
        vm->setWatermarkOpacity(36);
        QCOMPARE(vm->previewRenderCount(), 2);
        // Settings outside the key, and re-choosing the mode already on, start nothing.
        vm->setSaveCleanOriginalCopy(true);
        vm->chooseCurrency(int(DloCurrencyPreference::eur));
        vm->chooseLogoMode(false);
        QCOMPARE(vm->previewRenderCount(), 2);
        vm->setShopName(QString());
        QCOMPARE(store().shopWatermark().shopName, QString());
        QCOMPARE(vm->previewRenderCount(), 3);
        // Presenting the screen renders again although nothing in the key has changed.
        vm->presentationStarted();
        QCOMPARE(vm->previewRenderCount(), 4);
    }

    void previewShowsTheNextCodeWithoutTakingIt()
    {
        waitForRender();
        // With the watermark off and no code the preview is the bare sample, so a later difference
        // from it can come only from the code badge.
        vm->setWatermarkEnabled(false);
        // The newest render always lands, whether or not the first one did before it.
        const QImage plain = CameraSettingsViewModel::renderPreview(store().shopWatermark(), store().productCodeConfig(),
                                                                    QString(), store().language());
        QTRY_COMPARE_WITH_TIMEOUT(vm->previewImage(), plain, kRenderWaitMs);
        vm->setCodeAutoEnabled(true);
        QVERIFY(store().cameraCodeStampEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(vm->previewImage() != plain, kRenderWaitMs);
        // Showing a code must not use it up: the number stays at 1 while the preview already
        // carries 0001.
        QCOMPARE(store().productCodeConfig().nextSequence, 1);
        QCOMPARE(vm->nextCodeText(), QStringLiteral("SKU: 0001"));
        // Two quick changes: only the newer render lands.
        vm->incrementNextNumber();
        vm->incrementNextNumber();
        // Drawn here directly by the function named for the preview, so the images can be compared
        // pixel for pixel. The render for 0002 may still be running, and it must not replace this
        // one.
        const QImage expected = CameraSettingsViewModel::renderPreview(store().shopWatermark(), store().productCodeConfig(),
                                                                       QStringLiteral("SKU: 0003"), store().language());
        QTRY_COMPARE_WITH_TIMEOUT(vm->previewImage(), expected, kRenderWaitMs);
        QCOMPARE(store().productCodeConfig().nextSequence, 3);
    }

    // The preview is what a photo gets: one stamping pass in the store's language, and the badge
    // moves aside only for a watermark that is shown.
    void previewIsStampedLikeThePhoto_data()
    {
        QTest::addColumn<bool>("watermarkOn");
        QTest::addColumn<int>("language");
        QTest::newRow("mark and badge, ar") << true << int(DloLanguage::ar);
        QTest::newRow("badge alone where the mark would be, th") << false << int(DloLanguage::th);
        QTest::newRow("badge alone, en") << false << int(DloLanguage::en);
    }
    void previewIsStampedLikeThePhoto()
    {
        QFETCH(bool, watermarkOn);
        QFETCH(int, language);
        store().setLanguage(DloLanguage(language));
        ProductCodeConfig own = store().productCodeConfig();
        own.codeTemplate = QStringLiteral("SHOP-<xxxx>"); // the user's own: no language swaps it
        store().setProductCodeConfig(own);
        vm->setShopName(QStringLiteral("متجر الورد ร้านดอกไม้"));
        // Mark and badge are given the same corner on purpose. With the mark on, the badge has to
        // move aside; with it off, the badge must stay in the corner.
        vm->setWatermarkPosition(int(ShopWatermarkPosition::bottomRight));
        vm->setCodePosition(int(ShopWatermarkPosition::bottomRight));
        vm->setWatermarkEnabled(watermarkOn);
        vm->setCodeAutoEnabled(true);
        const QString code = vm->nextCodeText();
        // The expected image comes from the stamper itself, run once over the sample photo, so a
        // preview that drew mark and badge by other rules would differ.
        const QImage photo = OverlayStamper::renderCombinedOverlays(
                                 imagekit::Image(CameraSettingsViewModel::samplePhoto()), store().shopWatermark(), code,
                                 store().productCodeConfig(), {}, false, store().language())
                                 .bitmap();
        // Each setter above may have started a render of its own, so the wait is for the image
        // that matches the final settings.
        QTRY_COMPARE_WITH_TIMEOUT(vm->previewImage(), photo, kRenderWaitMs);
        // A new language stamps the preview anew, as the next photo would be.
        const int renders = vm->previewRenderCount();
        // The choice keeps the new language different from the row's, since setting the same one
        // would be no change. The template is the user's own and stays, so the language alone
        // accounts for the one extra render.
        store().setLanguage(DloLanguage(language) == DloLanguage::vi ? DloLanguage::en : DloLanguage::vi);
        QCOMPARE(vm->previewRenderCount(), renders + 1);
    }

    void templateSetsTheStartNumber_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<QString>("pill");
        QTest::newRow("SKU-<0100>") << "SKU-<0100>" << qint64(100) << "SKU-0100";
        // The digits give both the number and its width: two digits print 42, where <0100> above
        // prints four.
        QTest::newRow("ITEM {42}") << "ITEM {42}" << qint64(42) << "ITEM 42";
        // Letters x set only the width, so the 7 already reached is kept and printed with four
        // digits.
        QTest::newRow("<xxxx> keeps") << "<xxxx>" << qint64(7) << "0007";
        // Zeros alone do not count as a start number. They set the width as the x's do.
        QTest::newRow("<0000> keeps") << "<0000>" << qint64(7) << "0007";
        // <xx> comes first and sets two digits, so 7 becomes 07. The later <12> stays plain text
        // and its number is not read.
        QTest::newRow("first placeholder only") << "A<xx>-<12>" << qint64(7) << "A07-<12>";
        // With no placeholder the number still appears, after a space and padded to four digits.
        QTest::newRow("no placeholder") << "ABC" << qint64(7) << "ABC 0007";
    }
    void templateSetsTheStartNumber()
    {
        QFETCH(QString, templateText);
        QFETCH(qint64, next);
        QFETCH(QString, pill);
        // Six steps take the number from 1 to 7, a value no template here contains, so a kept
        // number can be told from one that was read.
        for (int i = 1; i < 7; ++i)
            vm->incrementNextNumber();
        // Typed one character at a time, as the field reports it.
        for (int length = 1; length <= templateText.size(); ++length)
            vm->editCodeTemplate(templateText.left(length));
        // Half-typed text must do no harm. "SKU-<0100" has no closed placeholder and keeps 7; the
        // closing bracket then makes it 100.
        QCOMPARE(store().productCodeConfig().nextSequence, next);
        QCOMPARE(vm->nextCodeText(), pill);
    }

    void everyTemplateEditReadsTheNumberAgain()
    {
        vm->editCodeTemplate(QStringLiteral("SKU-<0100>"));
        for (int i = 0; i < 3; ++i)
            vm->incrementNextNumber();
        QCOMPARE(vm->nextNumberText(), QStringLiteral("103"));
        // The added letter leaves the placeholder as it was, yet the edit reads 100 again and
        // drops the 103 reached with the plus button.
        vm->editCodeTemplate(QStringLiteral("SKU-<0100>A"));
        QCOMPARE(store().productCodeConfig().nextSequence, 100);
        vm->resetNextNumber();
        // The reset changes the number and not the template, so the width of four and the final A
        // remain.
        QCOMPARE(vm->nextCodeText(), QStringLiteral("SKU-0001A"));
        vm->decrementNextNumber();
        // Minus stops at 1, the lowest number it reaches here.
        QCOMPARE(store().productCodeConfig().nextSequence, 1);
        // The two counts add up to five, one for each plus, minus and reset call. The two template
        // edits add none.
        QCOMPARE(f->haptics.played().count(HapticFeedback::Selection), 4);
        QCOMPARE(f->haptics.played().count(HapticFeedback::LightImpact), 1);
    }

    // A template is capped where it is typed, and the field says why it takes no more.
    void codeTemplateIsCappedWithItsReason_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Six short of the limit, because "<xxxx>" is six characters long. With a limit of 64 that
        // is 58 letters plus 6.
        const QString limit = QString(ProductCodeFormatter::kMaxTemplateLength - 6, QLatin1Char('A'));
        QTest::newRow("short") << "SKU-<xxxx>" << "SKU-<xxxx>";
        QTest::newRow("at the limit") << limit + "<xxxx>" << limit + "<xxxx>";
        // The start "SKU-<xxxx>" takes 10 characters, so 54 of the pasted sevens fit.
        QTest::newRow("pasted 10,000 characters") << "SKU-<xxxx>" + QString(10000, QLatin1Char('7'))
                                                  << "SKU-<xxxx>" + QString(ProductCodeFormatter::kMaxTemplateLength - 10, QLatin1Char('7'));
        // An emoji (two UTF-16 units) across the limit is left out whole.
        QTest::newRow("emoji across the limit") << QString(ProductCodeFormatter::kMaxTemplateLength - 1, QLatin1Char('B')) + QStringLiteral("😀")
                                                << QString(ProductCodeFormatter::kMaxTemplateLength - 1, QLatin1Char('B'));
    }
    void codeTemplateIsCappedWithItsReason()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        vm->editCodeTemplate(typed);
        QCOMPARE(store().productCodeConfig().codeTemplate, stored);
        QCOMPARE(vm->codeTemplateMaxLength(), ProductCodeFormatter::kMaxTemplateLength);
        // The reason depends on the stored length and not on whether text was cut. It shows for
        // the row that fits exactly, and not for the emoji row, which ends at 63.
        const bool full = stored.size() >= ProductCodeFormatter::kMaxTemplateLength;
        QCOMPARE(vm->codeTemplateLimitText(),
                 full ? QStringLiteral("A code template holds at most 64 characters") : QString());
    }

    void plusSaturatesAtTheLargestNumber()
    {
        const qint64 max = std::numeric_limits<qint64>::max();
        // The template is the way to get there: its placeholder holds the largest qint64, so the
        // next plus has no higher number to go to. Signed overflow is undefined in C++, so the
        // step has to be stopped before the addition.
        vm->editCodeTemplate(QStringLiteral("<9223372036854775807>"));
        QCOMPARE(store().productCodeConfig().nextSequence, max);
        vm->incrementNextNumber();
        QCOMPARE(store().productCodeConfig().nextSequence, max);
        QCOMPARE(vm->nextNumberText(), QStringLiteral("9223372036854775807"));
        // One below the largest number still moves up, so the stop does not come a step too early.
        QCOMPARE(CameraSettingsViewModel::incremented(max - 1), max);
    }

    void templateMenuMarksTheSelectedOne()
    {
        // First run: the built-in full shop card is chosen.
        QCOMPARE(vm->currentTemplateName(), L10n::t("tpl.builtin.fullShop", DloLanguage::en));
        QVariantList entries = RudiruTest::modelRows(vm->templateMenu());
        QCOMPARE(entries.size(), 6);
        int checked = 0;
        // Counts the checked rows, so a second check mark fails the test as surely as a missing
        // one.
        for (const QVariant &entry : entries)
            checked += entry.toMap().value("checked").toBool() ? 1 : 0;
        QCOMPARE(checked, 1);
        QCOMPARE(entries.first().toMap().value("text").toString(), vm->currentTemplateName());

        // An id that matches no template makes the model show the first entry's name, but no row
        // is checked, since nothing in the menu was really chosen.
        store().setSelectedTemplateID(QStringLiteral("deleted-elsewhere"));
        entries = RudiruTest::modelRows(vm->templateMenu());
        QCOMPARE(vm->currentTemplateName(), entries.first().toMap().value("text").toString());
        for (const QVariant &entry : entries)
            QVERIFY(!entry.toMap().value("checked").toBool());

        // The row's value is the template's id, which is what chooseTemplate() takes and the store
        // keeps.
        const QString flash = entries[1].toMap().value("value").toString();
        // Turned off first to show that choosing a template turns the camera's templates on again.
        // The separate default switch must keep its value.
        store().setCameraTemplateEnabled(false);
        const bool defaultSwitch = store().defaultAutoTemplateEnabled();
        vm->chooseTemplate(flash);
        QCOMPARE(store().selectedTemplateID(), flash);
        QVERIFY(store().cameraTemplateEnabled());
        QCOMPARE(store().defaultAutoTemplateEnabled(), defaultSwitch);

        // The built-in names follow the interface language at once.
        const QString englishName = vm->currentTemplateName();
        vm->chooseLanguage(int(DloLanguage::vi));
        // The rows are read again because entries is a copy made in English. The id in row 1 stays
        // the same and its text changes.
        QCOMPARE(RudiruTest::modelRow(vm->templateMenu(), 1).value("value").toString(), flash);
        QCOMPARE(vm->currentTemplateName(), RudiruTest::modelRow(vm->templateMenu(), 1).value("text").toString());
        QVERIFY(vm->currentTemplateName() != englishName);
    }

    void manageHandsOverToTheTemplateLibrary()
    {
        store().setActiveSheet(DloActiveSheet::settings());
        // The settings sheet closes at once and the library opens after a delay of 180 on the
        // fixture's clock. At 179 there must still be no sheet, and one step more opens it.
        vm->manageTemplates();
        QCOMPARE(store().activeSheet(), std::nullopt);
        f->clock.advance(179);
        QCOMPARE(store().activeSheet(), std::nullopt);
        f->clock.advance(1);
        QCOMPARE(store().activeSheet(), std::optional(DloActiveSheet::templateManager()));
        QCOMPARE(f->haptics.played(), QList<HapticFeedback>{HapticFeedback::LightImpact});
    }

    void germanInterfaceOnAUsDeviceUsesTheEuro()
    {
        // Choosing a language by hand stops following the device, and the automatic currency then
        // comes from the chosen German and not from the device's region.
        vm->chooseLanguage(int(DloLanguage::de));
        QVERIFY(!store().useSystemLanguage());
        const QString autoText = L10n::t("settings.currencyAuto", DloLanguage::de);
        QCOMPARE(vm->currencyLabel(), autoText + QStringLiteral(" \u2022 €"));
        // The automatic entry first, checked, then a divider and the currencies.
        const QVariantMap automatic = RudiruTest::modelRow(vm->currencyMenu(), 0);
        QCOMPARE(automatic.value("text").toString(), autoText + QStringLiteral(" (EUR €)"));
        QVERIFY(automatic.value("checked").toBool());
        // The value in the row is the number chooseCurrency() takes, so a click can pass it
        // straight back.
        QCOMPARE(automatic.value("value").toInt(), int(DloCurrencyPreference::autoDevice));
        QVERIFY(RudiruTest::modelRow(vm->currencyMenu(), 1).value("divider").toBool());
        vm->chooseCurrency(int(DloCurrencyPreference::jpy));
        QCOMPARE(vm->currencyLabel(), QStringLiteral("JPY (¥)"));
        QStringList checked;
        // Gathers the text of the checked rows, so the comparison also proves that the automatic
        // entry has lost its check mark.
        for (const QVariant &entry : RudiruTest::modelRows(vm->currencyMenu()))
            if (entry.toMap().value("checked").toBool())
                checked << entry.toMap().value("text").toString();
        QCOMPARE(checked, QStringList{QStringLiteral("JPY (¥)")});
    }

    void languageMenuFollowsTheDeviceOrAChoice()
    {
        // The device language is changed before the model is told to follow it, so that call has
        // to read the new list: ja-JP becomes Japanese.
        f->locale.m_languages = {QStringLiteral("ja-JP")};
        vm->chooseFollowDevice();
        QVERIFY(store().useSystemLanguage());
        QCOMPARE(store().language(), DloLanguage::ja);
        // The label is worded in the new language and carries the device language's own name.
        QCOMPARE(vm->languageLabel(), L10n::tf("settings.languageSystem", DloLanguage::ja, QStringLiteral("日本語")));
        // Following the device is marked by its symbol; no language is checked.
        QCOMPARE(RudiruTest::modelRow(vm->languageMenu(), 0).value("symbol").toString(), QStringLiteral("checkmark"));
        for (const QVariant &entry : RudiruTest::modelRows(vm->languageMenu()))
            QVERIFY(!entry.toMap().value("checked").toBool());
        vm->chooseLanguage(int(DloLanguage::de));
        QCOMPARE(vm->languageLabel(), QStringLiteral("Deutsch"));
        // Following the device, a divider, then the languages in order.
        const QVariantMap german = RudiruTest::modelRow(vm->languageMenu(), 2 + int(DloLanguage::de));
        QCOMPARE(german.value("value").toInt(), int(DloLanguage::de));
        QVERIFY(german.value("checked").toBool());
        QCOMPARE(RudiruTest::modelRow(vm->languageMenu(), 0).value("symbol").toString(), QStringLiteral("globe"));
        QVERIFY(!vm->followsDevice());
    }

    void languageChangeSwapsOnlyADefaultCodeTemplate()
    {
        // The template starts as the English default, which is what lets a language change replace
        // it.
        QCOMPARE(store().productCodeConfig().codeTemplate, DloLocaleFormatter::defaultSKUTemplate(DloLanguage::en));
        vm->incrementNextNumber();
        vm->chooseLanguage(int(DloLanguage::fr));
        QCOMPARE(store().productCodeConfig().codeTemplate, DloLocaleFormatter::defaultSKUTemplate(DloLanguage::fr));
        QCOMPARE(store().productCodeConfig().nextSequence, 2); // "<xxxx>" holds no number
        // This text is no language's default, so the next language change must leave it alone.
        vm->editCodeTemplate(QStringLiteral("SHOP-<xxxx>"));
        vm->chooseLanguage(int(DloLanguage::vi));
        QCOMPARE(store().productCodeConfig().codeTemplate, QStringLiteral("SHOP-<xxxx>"));
    }

    void pickedLogoIsCappedAndKeepsItsTransparency()
    {
        vm->pickLogo();
        // pickLogo() only asks. Nothing is loaded until the fake picker responds.
        QCOMPARE(picker.requests().size(), 1);
        QCOMPARE(picker.requests().first().filter, PickerFilter::Images);
        QCOMPARE(picker.requests().first().maximumCount, 1);
        QImage logo(3000, 1500, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        // The temporary painter ends with this statement, so the image is free to be encoded
        // below. The left half becomes red and the right half stays transparent.
        QPainter(&logo).fillRect(0, 0, 1500, 1500, Qt::red);
        picker.respond({PickedMedia{PickedMediaType::Image, {}, TestData::encoded(logo), "logo.png"}});
        QTRY_VERIFY_WITH_TIMEOUT(store().shopWatermark().customLogoPNGData.has_value(), kRenderWaitMs);
        QVERIFY(store().shopWatermark().useCustomLogoImage);
        QVERIFY(store().shopWatermark().enabled);
        // The whole list is compared: a pick plays one success and nothing else.
        QCOMPARE(f->haptics.played(), QList<HapticFeedback>{HapticFeedback::Success});
        QByteArray stored = *store().shopWatermark().customLogoPNGData;
        QBuffer buffer(&stored);
        QImageReader reader(&buffer, "png");
        const QImage back = reader.read();
        // The longer side is cut to 1024 and the other follows in proportion: 1500 x 1024 / 3000 =
        // 512.
        QCOMPARE(back.size(), QSize(1024, 512));
        QVERIFY(back.hasAlphaChannel());
        // In the stored image the colours meet at x = 512, so 900 lies in the transparent half and
        // 100 in the red one.
        QCOMPARE(back.pixelColor(900, 200).alpha(), 0);
        QCOMPARE(back.pixelColor(100, 200), QColor(Qt::red));
        // The store's data and the model's own logo need not arrive together, so this is a second
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(vm->hasLogo(), kRenderWaitMs);
    }

    // Whatever the application's reader decodes makes a logo, reduced on load; anything else is
    // refused with its reason and changes nothing.
    void pickedLogos_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty when taken
        QTest::addColumn<QSize>("stored");
        QImage square(600, 600, QImage::Format_RGB32);
        square.fill(Qt::blue);
        // The cut rows below keep the first half of the bytes. The header survives, so the format
        // is still recognised and the refusal says damaged, not "not a photo".
        const QByteArray jpeg = hostile::jpeg(hostile::scene(QSize(1200, 900)), false);
        const QByteArray png = TestData::encoded(hostile::scene(QSize(1200, 900)));
        QByteArray webp;
        QBuffer buffer(&webp);
        buffer.open(QIODevice::WriteOnly);
        hostile::scene(QSize(1200, 900)).save(&buffer, "WEBP");
        // 600 x 600 is under the cap and is stored at its own size, not enlarged.
        QTest::newRow("heic") << heicfixture::encode(square) << "" << QSize(600, 600);
        // Past Qt's own 128 MB decode limit, well within the picker's 100 MP.
        QImage wide(6000, 6000, QImage::Format_RGB888);
        // At four bytes a pixel this is 144 million bytes, about 137 MB by Qt's count, but only 36
        // megapixels.
        wide.fill(Qt::darkGreen);
        QTest::newRow("6000 x 6000 png") << TestData::encoded(wide) << "" << QSize(1024, 1024);
        // Frees the large image before the rows that follow are built.
        wide = QImage();
        QTest::newRow("not a picture") << QByteArray("plain text, not a picture") << "“x” is not a photo." << QSize();
        QTest::newRow("jpeg cut short") << jpeg.left(jpeg.size() / 2) << "“x” is damaged or cut short." << QSize();
        QTest::newRow("png cut short") << png.left(png.size() / 2) << "“x” is damaged or cut short." << QSize();
        QTest::newRow("webp cut short") << webp.left(webp.size() / 2) << "“x” is damaged or cut short." << QSize();
        // 20000 x 20000 is 400 megapixels. The size claimed in the header is enough to refuse it.
        QTest::newRow("2 kB claiming 400 MP") << hostile::progressiveJpegBomb(QSize(20000, 20000))
                                              << "“x” has more than 100 megapixels." << QSize();
    }
    void pickedLogos()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(QSize, stored);
        // A copy of the whole config, so that a refused logo is shown to leave the mode and the
        // enabled switch alone as well as the image.
        const ShopWatermarkConfig before = store().shopWatermark();
        vm->pickLogo();
        picker.respond({PickedMedia{PickedMediaType::Image, {}, bytes, "x"}});
        // Once the tasks are idle a pick has been either stored or refused, so everything below is
        // checked without polling.
        BackgroundTask::waitForIdle();
        if (!refusal.isEmpty()) {
            QCOMPARE(store().toastMessage().value_or(QString()), refusal);
            QCOMPARE(store().shopWatermark(), before);
            QVERIFY(f->haptics.played().isEmpty());
            return;
        }
        QVERIFY(store().shopWatermark().customLogoPNGData.has_value());
        QCOMPARE(QImage::fromData(*store().shopWatermark().customLogoPNGData, "PNG").size(), stored);
        QVERIFY(store().shopWatermark().useCustomLogoImage);
        QVERIFY(!store().toastMessage());
    }

    void cancelledLogoPickChangesNothing()
    {
        const ShopWatermarkConfig before = store().shopWatermark();
        vm->pickLogo();
        picker.cancel();
        // Waits as a real pick would, so that a late write or toast would be seen. A cancelled
        // pick is silent, where a refused one gives its reason.
        BackgroundTask::waitForIdle();
        QCOMPARE(store().shopWatermark(), before);
        QVERIFY(!store().toastMessage());
        QVERIFY(f->haptics.played().isEmpty());
    }

    void resolutionButtonWritesEvenTheSameValue()
    {
        // Counts assignments and not changes: the signal is expected for every accepted choice,
        // even one equal to the current value.
        QSignalSpy assigned(f->store.get(), &AppStateStore::captureResolutionChanged);
        vm->chooseResolution(24);
        vm->chooseResolution(48);
        // 13 is not one of the resolutions on offer, so it is ignored: no signal, no haptic, and
        // 48 stays.
        vm->chooseResolution(13);
        QCOMPARE(assigned.count(), 2);
        QCOMPARE(store().captureResolution(), DloCaptureResolution::mp48);
        QCOMPARE(f->haptics.played().size(), 2);
    }
};

RUDIRU_TEST(SettingsViewModelTest);

#include "tst_settings_viewmodel.moc"

