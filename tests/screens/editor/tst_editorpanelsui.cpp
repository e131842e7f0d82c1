#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/StoreFixture.h"

#include "data/FilterPresetCatalog.h"
#include "EditorWindow.h"
#include "support/QuickItems.h"
#include "ui/DloTheme.h"
#include "screens/editor/BackdropThumbnailPreloader.h"
#include "screens/editor/PhotoEditorController.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

// The editor's tab panels clicked on the real window, and their pictures in long and mirrored languages.
class EditorPanelsUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    std::unique_ptr<QQuickView> view;

    void show(QSize size, EditorBottomTab tab, bool rightToLeft = false)
    {
        QString error;
        view = showEditor(f->store.get(), size, tab, rightToLeft, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QQuickItem *item(const QString &name) const { return QuickItems::findVisible(view->rootObject(), name); }
    PhotoEditorController *editor() const
    {
        return view->rootObject()->findChild<PhotoEditorController *>(QStringLiteral("photoEditorController"));
    }
    void click(const QString &name)
    {
        QQuickItem *it = item(name);
        QVERIFY2(it, qPrintable(name));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }
    // The colour drawn just inside a card's leading edge, past its border.
    QColor fillOf(const QString &name)
    {
        QQuickItem *it = item(name);
        const QPoint at = it->mapToScene(QPointF(5, it->height() / 2)).toPoint();
        const QImage shot = view->grabWindow();
        return shot.pixelColor(at * shot.devicePixelRatio());
    }
    // The selected card's translucent tint over the screen.
    static QColor tint()
    {
        const QColor fg = DloTheme::coralTint(), bg = DloTheme::studioBg();
        const double a = fg.alphaF();
        return QColor::fromRgbF(a * fg.redF() + (1 - a) * bg.redF(), a * fg.greenF() + (1 - a) * bg.greenF(),
                                a * fg.blueF() + (1 - a) * bg.blueF());
    }
    static bool close(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
    }
    void waitForPhoto()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->photoImage().isNull() && !editor()->extractingMask(), 30000);
    }
    void grab(const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/grabs-panels");
        QDir().mkpath(dir);
        QVERIFY(view->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/editorpanelsui"));
        f->start();
    }
    void init() { f->store->setLanguage(DloLanguage::en); }
    void cleanup() { view.reset(); }
    void cleanupTestCase()
    {
        BackgroundTask::waitForIdle();
        f.reset();
    }

    void backdropPanel()
    {
        show(QSize(430, 932), EditorBottomTab::backdrop);
        auto *thumbnails = view->rootObject()->findChild<BackdropThumbnailPreloader *>(QStringLiteral("backdropThumbnails"));
        QVERIFY(thumbnails);
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails->thumbnails().size(), 12, 20000);
        click(QStringLiteral("studioTile_studio_pure_white"));
        QCOMPARE(f->store->backdropConfig().sourceType, BackdropSourceType::studioPodium);
        QCOMPARE(f->store->backdropConfig().presetId, QStringLiteral("studio_pure_white"));
        // The white tile is a studio backdrop: the podium card is tinted, the white card is not.
        QTRY_VERIFY(close(fillOf(QStringLiteral("backdropSource_1")), tint()));
        QVERIFY(close(fillOf(QStringLiteral("backdropSource_0")), DloTheme::studioCard()));
        click(QStringLiteral("backdropSource_0"));
        QCOMPARE(f->store->backdropConfig().sourceType, BackdropSourceType::pureWhite);
        QTRY_VERIFY(close(fillOf(QStringLiteral("backdropSource_0")), tint()));
        click(QStringLiteral("cutoutSwitch"));
        QVERIFY(!editor()->compositeEnabled());
        QCOMPARE(f->store->backdropConfig().sourceType, BackdropSourceType::pureWhite);
        click(QStringLiteral("backdropSource_1"));
        QVERIFY(editor()->compositeEnabled());
        // The stored thumbnail covers the tile's gradient.
        QQuickItem *tile = item(QStringLiteral("studioTile_studio_pure_white"));
        QVERIFY(QuickItems::find(tile, QStringLiteral("tileThumbnail"))->isVisible());
    }

    void cleanPanel()
    {
        show(QSize(1280, 800), EditorBottomTab::autoCrisp);
        QVERIFY(item(QStringLiteral("cleanSlider_backdropBright")));
        DloRecipe recipe = f->store->activeRecipe();
        recipe.shadowErase = 5;
        recipe.deYellow = 8;
        f->store->setActiveRecipe(recipe);
        click(QStringLiteral("eraseShadowChip"));
        QCOMPARE(f->store->activeRecipe().shadowErase, 72.0);
        click(QStringLiteral("deYellowChip"));
        QCOMPARE(f->store->activeRecipe().deYellow, 65.0);
        click(QStringLiteral("editorTab_") + QString::number(int(EditorBottomTab::clean)));
        QVERIFY(!item(QStringLiteral("cleanSlider_backdropBright")));
        QVERIFY(item(QStringLiteral("cleanSlider_smoothPolish")));
        click(QStringLiteral("spotCleanChip"));
        QVERIFY(editor()->spotCleanMode());
    }

    void filtersPanel()
    {
        show(QSize(1280, 800), EditorBottomTab::filters);
        click(QStringLiteral("filterCategory_0"));
        const DloFilterPreset preset = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp).at(1);
        click(QStringLiteral("filterPreset_") + preset.id);
        QCOMPARE(f->store->activeRecipe().presetId, preset.id);
        DloRecipe recipe = f->store->activeRecipe();
        recipe.strength = 12;
        f->store->setActiveRecipe(recipe);
        click(QStringLiteral("filterPreset_") + preset.id);
        QCOMPARE(f->store->activeRecipe().strength, preset.toneProfile.defaultStrength);
        click(QStringLiteral("hueBand_5"));
        QCOMPARE(item(QStringLiteral("bandSaturationText"))->property("text").toString(), QStringLiteral("0"));
        // Pressing the slider's right end sets the blue band's saturation towards +50.
        QQuickItem *slider = item(QStringLiteral("bandSaturation"));
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          slider->mapToScene(QPointF(slider->width() - 4, slider->height() / 2)).toPoint());
        QVERIFY(f->store->activeRecipe().hsl.value(HSLChannel::blue).saturation > 40);
        click(QStringLiteral("filterCategory_2"));
        QCOMPARE(f->store->selectedFilterCategory(), DloFilterCategory::cafeSkin);
        QCOMPARE(f->store->activeRecipe().presetId, preset.id);
    }

    void logoPanel()
    {
        ShopWatermarkConfig watermark = f->store->shopWatermark();
        watermark.useCustomLogoImage = false;
        f->store->setShopWatermark(watermark);
        show(QSize(430, 932), EditorBottomTab::logo);
        QVERIFY(!item(QStringLiteral("uploadLogo")));
        click(QStringLiteral("logoModePNG"));
        QVERIFY(f->store->shopWatermark().useCustomLogoImage);
        QVERIFY(item(QStringLiteral("uploadLogo")));
        click(QStringLiteral("logoModeText"));
        QVERIFY(!item(QStringLiteral("uploadLogo")));
        QVERIFY(!item(QStringLiteral("codeField")));
        click(QStringLiteral("stampCodeSwitch"));
        QVERIFY(editor()->stampProductCodeOnSave());
        QVERIFY(item(QStringLiteral("codeField")));
        click(QStringLiteral("ratioChip_1"));
        QCOMPARE(f->store->aspectRatio(), DloAspectRatio::threeToFour);
        f->store->setAspectRatio(DloAspectRatio::oneToOne);
    }

    void panelPictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::newRow("wide-en") << QSize(1280, 800) << int(DloLanguage::en);
        QTest::newRow("phone-en") << QSize(430, 932) << int(DloLanguage::en);
        QTest::newRow("wide-ar") << QSize(1280, 800) << int(DloLanguage::ar);
        QTest::newRow("phone-ar") << QSize(430, 932) << int(DloLanguage::ar);
        QTest::newRow("wide-vi") << QSize(1280, 800) << int(DloLanguage::vi);
        QTest::newRow("phone-vi") << QSize(430, 932) << int(DloLanguage::vi);
        QTest::newRow("wide-de") << QSize(1280, 800) << int(DloLanguage::de);
        QTest::newRow("wide-ru") << QSize(1280, 800) << int(DloLanguage::ru);
    }
    void panelPictures()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        f->store->setLanguage(DloLanguage(language));
        ShopWatermarkConfig watermark = f->store->shopWatermark();
        watermark.useCustomLogoImage = true;
        f->store->setShopWatermark(watermark);
        show(size, EditorBottomTab::autoCrisp, language == int(DloLanguage::ar));
        waitForPhoto();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        for (EditorBottomTab tab : {EditorBottomTab::autoCrisp, EditorBottomTab::backdrop, EditorBottomTab::filters,
                                    EditorBottomTab::logo}) {
            click(QStringLiteral("editorTab_") + QString::number(int(tab)));
            if (tab == EditorBottomTab::logo)
                editor()->setStampProductCodeOnSave(true);
            waitForPhoto();
            QTest::qWait(300);
            const QString name = tag + QLatin1Char('-') + Dlo::rawValue(tab);
            grab(name);
            // The panel scrolls when it is taller than its band: the end of it too.
            QQuickItem *panel = item(QStringLiteral("editorPanel"));
            const qreal overflow = panel->property("contentHeight").toReal() - panel->height();
            if (overflow > 1) {
                panel->setProperty("contentY", overflow);
                QTest::qWait(100);
                grab(name + QStringLiteral("-end"));
                panel->setProperty("contentY", 0);
            }
        }
        editor()->setStampProductCodeOnSave(false);
    }
};

RUDIRU_TEST(EditorPanelsUiTest);
#include "tst_editorpanelsui.moc"
