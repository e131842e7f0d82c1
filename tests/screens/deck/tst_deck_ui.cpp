#include "RudiruTest.h"
#include "support/QuickItems.h"
#include "support/ShellFixture.h"

#include "localization/L10n.h"
#include "platform/Pasteboard.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareService.h"
#include "services/QRRecipeCodec.h"
#include "ui/DloTheme.h"
#include "screens/deck/FiltersCrispQRDeckModel.h"
#include "data/FilterPresetCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

QString shotPath(const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

} // namespace

// The deck's three tabs and the QR sheet in the real window: clicks, probes and pictures.
class DeckUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    FakePasteboard pasteboard;
    FakeShareService share;
    FakePhotoPicker picker;
    QQuickWindow *window = nullptr;

    QQuickItem *item(const QString &name) const { return QuickItems::findVisible(window->contentItem(), name); }
    void click(const QString &name)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = item(name)));
        QuickItems::clickCentre(window, target);
    }
    QImage save(const QString &name)
    {
        QTest::qWait(350); // the sheet's slide
        const QImage image = window->grabWindow();
        image.save(shotPath(name));
        return image;
    }
    QColor colourAt(const QImage &shot, QQuickItem *target, QPointF local)
    {
        const QPointF p = target->mapToScene(local) * window->devicePixelRatio();
        return shot.pixelColor(p.toPoint());
    }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        f->cameraDevice.setHasCamera(false);
        Pasteboard::setCurrent(&pasteboard);
        ShareService::setCurrent(&share);
        PhotoPicker::setCurrent(&picker);
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        window = app.window();
    }
    void cleanup()
    {
        f.reset();
        PhotoPicker::setCurrent(nullptr);
        ShareService::setCurrent(nullptr);
        Pasteboard::setCurrent(nullptr);
        window = nullptr;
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
        s.setUseSystemLanguage(false);
        s.setLanguage(DloLanguage(language));
        window->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString tag = QStringLiteral("%1_%2").arg(Dlo::rawValue(DloLanguage(language))).arg(size.width());

        s.setActiveSheet(DloActiveSheet::filtersDeck());
        QTRY_VERIFY(item("presetCard_0"));
        QTest::qWait(450); // the sheet rises
        auto *deck = item("filtersDeckSheet");
        QVERIFY(deck);
        auto *model = deck->property("model").value<FiltersCrispQRDeckModel *>();
        QTRY_COMPARE_WITH_TIMEOUT(model->presetThumbnails().size(), 16, 20000);

        // Filters tab: a preset tap selects and badges the card; a second category lists its own.
        click("presetCard_2");
        const DloFilterPreset third = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp)[2];
        QCOMPARE(s.activeRecipe().presetId, third.id);
        QTRY_VERIFY(item("presetBadge"));
        QImage shot = save("deck_filters_" + tag);
        // The selected tab is a coral capsule.
        QCOMPARE(colourAt(shot, item("deckTab_0"), QPointF(6, 15)), DloTheme::coralAccent());
        if (language == int(DloLanguage::ar))
            QVERIFY(item("deckTab_0")->mapToScene(QPointF(0, 0)).x() > item("deckTab_2")->mapToScene(QPointF(0, 0)).x());
        click("deckCategory_1");
        QCOMPARE(s.selectedFilterCategory(), DloFilterCategory::dloFood);

        // Crisp tune tab: a band swatch tap, a drag on its saturation slider.
        click("deckTab_1");
        QTRY_VERIFY(item("deckHueBox"));
        click("deckBand_0");
        QCOMPARE(model->selectedHSLChannel(), HSLChannel::red);
        auto *scroll = qobject_cast<QQuickItem *>(item("deckContent"));
        scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
        QTest::qWait(50);
        QQuickItem *satRow = item("deckBandSlider_1");
        QVERIFY(satRow);
        const QPointF trackEnd = satRow->mapToScene(QPointF(satRow->width() * (language == int(DloLanguage::ar) ? 0.2 : 0.8),
                                                            satRow->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, trackEnd.toPoint());
        QTRY_VERIFY(s.activeRecipe().hsl.value(HSLChannel::red).saturation > 10);
        save("deck_crisp_" + tag);

        // Recipes tab: the code lands after the delay; a save adds a row on top.
        click("deckTab_2");
        QTRY_VERIFY(item("deckQRCard"));
        f->clock.advance(FiltersCrispQRDeckModel::kQrPreviewDelayMs);
        QTRY_VERIFY(item("deckQRImage"));
        const int savedBefore = int(s.savedRecipes().size());
        click("deckSaveRecipe");
        QCOMPARE(s.savedRecipes().size(), savedBefore + 1);
        QCOMPARE(s.toastMessage().value_or(QString()), L10n::t("deck.recipeSavedToast", s.language()));
        QTRY_VERIFY(item("savedRecipe_" + QString::number(savedBefore)));
        QTest::qWait(50); // the rows of the shorter list go
        click("savedRecipe_0");
        QCOMPARE(s.activeRecipe().id, s.savedRecipes()[0].id);
        save("deck_recipes_" + tag);

        // The QR button hands over to the QR sheet.
        click("deckQRButton");
        f->clock.advance(200);
        QTRY_VERIFY(item("qrRecipeSheet"));
        QTest::qWait(450);
        QTRY_VERIFY_WITH_TIMEOUT(item("qrCardImage"), 20000);
        QCOMPARE(s.filterDeckTab(), FilterDeckSubTab::recipesQR);
        save("qr_card_" + tag);
        click("qrCopyLink");
        QCOMPARE(pasteboard.text(), QRRecipeCodec::encodePayload(s.activeRecipe()));
        const auto sharedBefore = share.shared().size();
        click("qrShareCard");
        QCOMPARE(share.shared().size(), sharedBefore + 1);
        click("qrMode_1");
        QTRY_VERIFY(item("qrLiveScanner"));
        save("qr_live_" + tag);
        const auto picksBefore = picker.requests().size();
        click("qrLiveScanAlbum");
        QCOMPARE(picker.requests().size(), picksBefore + 1);
        picker.cancel();
        s.setActiveSheet(std::nullopt);
        QTRY_VERIFY(!item("qrRecipeSheet"));
    }
};

RUDIRU_TEST(DeckUiTest);
#include "tst_deck_ui.moc"
