/*
 * Drives the deck through the real shell window, once per row of window size and language, and
 * checks each tap against the app state, the deck's model or a fake platform service. The fakes
 * are put in place before the window is shown and taken out after the fixture is gone. One long
 * test walks the tabs in a fixed order, and later steps lean on earlier ones: the recipe saved and
 * tapped on the third tab is the one the QR sheet then copies and shares.
 */
#include "RudiruTest.h"
#include "support/ScreenHarness.h"
#include "support/ShellFixture.h"

#include "localization/L10n.h"
#include "platform/Pasteboard.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareService.h"
#include "services/QRRecipeCodec.h"
#include "ui/DloTheme.h"
#include "screens/deck/FiltersCrispQRDeckModel.h"
#include "data/FilterPresetCatalog.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The deck's three tabs and the QR sheet in the real window: clicks and probes, in both reading
// directions and both window sizes.
class DeckUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    // Set by init and cleared by cleanup; f owns the harness, so the pointer must not be kept past
    // f.reset().
    ScreenHarness *screen = nullptr; // the fixture's
    // The fakes belong to the test object and init does not empty them, so their records run on
    // from row to row. That is why the test compares shares and picks with a count taken just
    // before the click.
    FakePasteboard pasteboard;
    FakeShareService share;
    FakePhotoPicker picker;

    QQuickItem *item(const QString &name) const { return screen->item(name); }
    void click(const QString &name) { screen->click(name); }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        Pasteboard::setCurrent(&pasteboard);
        ShareService::setCurrent(&share);
        PhotoPicker::setCurrent(&picker);
        // If no window comes up, init fails here and Qt Test skips the test function, so the test
        // may use screen unchecked.
        QVERIFY((screen = f->showWindow()));
    }
    void cleanup()
    {
        screen = nullptr;
        // The window goes while the fakes are still set, so code that runs during its teardown
        // still finds a current service.
        f.reset();
        PhotoPicker::setCurrent(nullptr);
        ShareService::setCurrent(nullptr);
        Pasteboard::setCurrent(nullptr);
    }

    void deckAndQrSheet_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::newRow("en wide") << QSize(1280, 800) << int(DloLanguage::en);
        QTest::newRow("en phone") << QSize(430, 932) << int(DloLanguage::en);
        QTest::newRow("ar wide") << QSize(1280, 800) << int(DloLanguage::ar);
        QTest::newRow("ar phone") << QSize(430, 932) << int(DloLanguage::ar);
        QTest::newRow("vi phone") << QSize(430, 932) << int(DloLanguage::vi);
    }
    void deckAndQrSheet()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        AppStateStore &s = f->state();
        // The row picks the language, so the machine's own setting must not decide it.
        s.setUseSystemLanguage(false);
        s.setLanguage(DloLanguage(language));
        screen->resize(size);
        // Arabic is the one right-to-left language in the rows; this flips the expected order of
        // tabs and cards and the side of the slider tap.
        const bool rightToLeft = language == int(DloLanguage::ar);

        s.setActiveSheet(DloActiveSheet::filtersDeck());
        QTRY_VERIFY(item("presetCard_0"));
        screen->settle();
        auto *deck = item("filtersDeckSheet");
        QVERIFY(deck);
        auto *model = deck->property("model").value<FiltersCrispQRDeckModel *>();
        QTRY_COMPARE_WITH_TIMEOUT(model->presetThumbnails().size(), 16, RudiruTest::kWaitLimitMs);

        // Filters tab: a preset tap selects and badges the card; a second category lists its own.
        click("presetCard_2");
        // Card names count from zero, so presetCard_2 is entry 2 of the category; the test needs
        // the cards to stand in catalogue order.
        const DloFilterPreset third = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp)[2];
        QCOMPARE(s.activeRecipe().presetId, third.id);
        QTRY_VERIFY(item("presetBadge"));
        // The selected tab is a coral capsule; the tabs and the cards read in the language's direction.
        QCOMPARE(screen->colourAt(screen->grab(), item("deckTab_0"), QPointF(6, 15)), DloTheme::coralAccent());
        QVERIFY(ScreenHarness::readsBefore(item("deckTab_0"), item("deckTab_2"), rightToLeft));
        QVERIFY(ScreenHarness::readsBefore(item("presetCard_0"), item("presetCard_1"), rightToLeft));
        QVERIFY(screen->insideWindow(item("deckTab_2")));
        click("deckCategory_1");
        QCOMPARE(s.selectedFilterCategory(), DloFilterCategory::dloFood);

        // Crisp tune tab: a band swatch tap, a drag on its saturation slider.
        click("deckTab_1");
        QTRY_VERIFY(item("deckHueBox"));
        click("deckBand_0");
        QCOMPARE(model->selectedHSLChannel(), HSLChannel::red);
        screen->scrollToEnd(item("deckContent"));
        QQuickItem *satRow = item("deckBandSlider_1");
        QVERIFY(satRow);
        // One click at four fifths of the row in the reading direction: on a row 300 wide that is
        // x = 240, or x = 60 when mirrored. The check only asks for more than 10, since the exact
        // value hangs on the row's width.
        screen->click(satRow, QPointF(satRow->width() * (rightToLeft ? 0.2 : 0.8), satRow->height() / 2));
        QTRY_VERIFY(s.activeRecipe().hsl.value(HSLChannel::red).saturation > 10);

        // Recipes tab: the code lands after the delay; a save adds a row on top.
        click("deckTab_2");
        QTRY_VERIFY(item("deckQRCard"));
        // The delay runs on the fixture's fake clock, so the image lands only because the test
        // moves the time on; the card around it is there before.
        f->clock.advance(FiltersCrispQRDeckModel::kQrPreviewDelayMs);
        QTRY_VERIFY(item("deckQRImage"));
        const int savedBefore = int(s.savedRecipes().size());
        click("deckSaveRecipe");
        QCOMPARE(s.savedRecipes().size(), savedBefore + 1);
        QCOMPARE(s.toastMessage().value_or(QString()), L10n::t("deck.recipeSavedToast", s.language()));
        // Rows count from zero, so the old size is the index of the last row after the save: with
        // 3 saved before, savedRecipe_3 exists only once there are 4.
        QTRY_VERIFY(item("savedRecipe_" + QString::number(savedBefore)));
        click("savedRecipe_0");
        QCOMPARE(s.activeRecipe().id, s.savedRecipes()[0].id);

        // The QR button hands over to the QR sheet.
        click("deckQRButton");
        f->clock.advance(200);
        QTRY_VERIFY(item("qrRecipeSheet"));
        screen->settle();
        QTRY_VERIFY_WITH_TIMEOUT(item("qrCardImage"), RudiruTest::kWaitLimitMs);
        // Opening the sheet must leave the deck's own tab as it was.
        QCOMPARE(s.filterDeckTab(), FilterDeckSubTab::recipesQR);
        QVERIFY(screen->insideWindow(item("qrCardImage")));
        click("qrCopyLink");
        QCOMPARE(pasteboard.text(), QRRecipeCodec::encodePayload(s.activeRecipe()));
        const auto sharedBefore = share.shared().size();
        click("qrShareCard");
        QCOMPARE(share.shared().size(), sharedBefore + 1);
        click("qrMode_1");
        QTRY_VERIFY(item("qrLiveScanner"));
        const auto picksBefore = picker.requests().size();
        click("qrLiveScanAlbum");
        QCOMPARE(picker.requests().size(), picksBefore + 1);
        // Ends the open request, so the shared picker does not carry it into the next row.
        picker.cancel();
        s.setActiveSheet(std::nullopt);
        QTRY_VERIFY(!item("qrRecipeSheet"));
    }
};

RUDIRU_TEST(DeckUiTest);
#include "tst_deck_ui.moc"
