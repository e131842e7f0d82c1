/*
 * Each test opens the editor window on one tab, clicks items by object name and then reads the
 * outcome from the store, the controller or the drawn pixels. One store, started in initTestCase,
 * serves the whole class, while the window harness is made anew for every test, so settings left
 * in the store reach the next test. The window works on a raw pointer to that store, so the
 * harness goes first, and background work is waited out before the store itself is dropped.
 */
#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/StoreFixture.h"

#include "EditorWindow.h"

#include "data/FilterPresetCatalog.h"
#include "screens/editor/BackdropThumbnailPreloader.h"
#include "ui/DloTheme.h"

#include <QQuickItem>
#include <QtTest>

// The editor's tab panels clicked on the real window.
class EditorPanelsUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    std::unique_ptr<ScreenHarness> screen;

    // A failing QVERIFY here leaves only this helper: the test is marked as failed, but the caller
    // carries on with its next line.
    void show(QSize size, EditorBottomTab tab) { QVERIFY(showEditor(*screen, f->store.get(), size, tab)); }
    QQuickItem *item(const QString &name) const { return screen->item(name); }
    PhotoEditorController *editor() const { return editorIn(*screen); }
    void click(const QString &name) { screen->click(name); }
    // The colour drawn just inside a card's leading edge, past its border.
    QColor fillOf(const QString &name)
    {
        // The item must exist and be on screen, since its height sets the sample point; halfway
        // down keeps the sample clear of the corners.
        QQuickItem *it = item(name);
        return screen->colourAt(screen->grab(), it, QPointF(5, it->height() / 2));
    }
    // The selected card's translucent tint over the screen.
    static QColor tint()
    {
        const QColor fg = DloTheme::coralTint(), bg = DloTheme::studioBg();
        const double a = fg.alphaF();
        // Source-over blending on an opaque background, channel by channel: with alpha 0.2, a tint
        // channel of 1.0 over 0.5 gives 0.2 + 0.4 = 0.6. The result is opaque, like a grabbed
        // pixel.
        return QColor::fromRgbF(a * fg.redF() + (1 - a) * bg.redF(), a * fg.greenF() + (1 - a) * bg.greenF(),
                                a * fg.blueF() + (1 - a) * bg.blueF());
    }
    // Two steps of 255 in each channel absorb the rounding of blending and grabbing. Alpha is not
    // compared.
    static bool close(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/editorpanelsui"));
        f->start();
    }
    void init()
    {
        // Set for every test because the store outlives them and could carry another language
        // over.
        f->store->setLanguage(DloLanguage::en);
        screen = std::make_unique<ScreenHarness>();
    }
    void cleanup() { screen.reset(); }
    void cleanupTestCase()
    {
        BackgroundTask::waitForIdle();
        f.reset();
    }

    void backdropPanel()
    {
        show(QSize(430, 932), EditorBottomTab::backdrop);
        auto *thumbnails = screen->root()->findChild<BackdropThumbnailPreloader *>(QStringLiteral("backdropThumbnails"));
        QVERIFY(thumbnails);
        // Thumbnails arrive over time, so the count is polled; the tile check at the end of this
        // test needs them to be there.
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails->thumbnails().size(), 12, RudiruTest::kWaitLimitMs);
        click(QStringLiteral("studioTile_studio_pure_white"));
        QCOMPARE(f->store->backdropConfig().sourceType, BackdropSourceType::studioPodium);
        QCOMPARE(f->store->backdropConfig().presetId, QStringLiteral("studio_pure_white"));
        // The white tile is a studio backdrop: the podium card is tinted, the white card is not.
        QTRY_VERIFY(close(fillOf(QStringLiteral("backdropSource_1")), tint()));
        QVERIFY(close(fillOf(QStringLiteral("backdropSource_0")), DloTheme::studioCard()));
        click(QStringLiteral("backdropSource_0"));
        QCOMPARE(f->store->backdropConfig().sourceType, BackdropSourceType::pureWhite);
        QTRY_VERIFY(close(fillOf(QStringLiteral("backdropSource_0")), tint()));
        // The switch turns compositing off but leaves the chosen source in the store; picking a
        // source card below turns it on again.
        click(QStringLiteral("cutoutSwitch"));
        QVERIFY(!editor()->compositeEnabled());
        QCOMPARE(f->store->backdropConfig().sourceType, BackdropSourceType::pureWhite);
        click(QStringLiteral("backdropSource_1"));
        QVERIFY(editor()->compositeEnabled());
        // The stored thumbnail covers the tile's gradient.
        QQuickItem *tile = item(QStringLiteral("studioTile_studio_pure_white"));
        QVERIFY(screen->anyItem(QStringLiteral("tileThumbnail"), tile)->isVisible());
    }

    void cleanPanel()
    {
        show(QSize(1280, 800), EditorBottomTab::autoCrisp);
        QVERIFY(item(QStringLiteral("cleanSlider_backdropBright")));
        DloRecipe recipe = f->store->activeRecipe();
        // Low but not zero, to show that a chip lifts a weak amount to its own level (5 to 72, 8
        // to 65) instead of switching it off.
        recipe.shadowErase = 5;
        recipe.deYellow = 8;
        f->store->setActiveRecipe(recipe);
        click(QStringLiteral("eraseShadowChip"));
        QCOMPARE(f->store->activeRecipe().shadowErase, 72.0);
        click(QStringLiteral("deYellowChip"));
        QCOMPARE(f->store->activeRecipe().deYellow, 65.0);
        // A tab's object name ends in the number of its enum value, so renumbering the enum
        // changes the name too.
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
        // A strength moved away from the default shows that clicking the preset already in use
        // applies it afresh, default strength included.
        recipe.strength = 12;
        f->store->setActiveRecipe(recipe);
        click(QStringLiteral("filterPreset_") + preset.id);
        QCOMPARE(f->store->activeRecipe().strength, preset.toneProfile.defaultStrength);
        click(QStringLiteral("hueBand_5"));
        QCOMPARE(item(QStringLiteral("bandSaturationText"))->property("text").toString(), QStringLiteral("0"));
        // Pressing the slider's right end sets the blue band's saturation towards +50.
        QQuickItem *slider = item(QStringLiteral("bandSaturation"));
        // Four pixels in from the end stay inside the item but miss the exact maximum, so the
        // check below asks for more than 40 and not for 50.
        screen->click(slider, QPointF(slider->width() - 4, slider->height() / 2));
        QVERIFY(f->store->activeRecipe().hsl.value(HSLChannel::blue).saturation > 40);
        // Browsing to another category changes only the list on show; the preset applied to the
        // photo stays.
        click(QStringLiteral("filterCategory_2"));
        QCOMPARE(f->store->selectedFilterCategory(), DloFilterCategory::cafeSkin);
        QCOMPARE(f->store->activeRecipe().presetId, preset.id);
    }

    void logoPanel()
    {
        ShopWatermarkConfig watermark = f->store->shopWatermark();
        // The store is shared, so the starting mode is set here and the upload button is known to
        // be absent at first.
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
        // Puts the shared store back to 1:1, so that later tests do not inherit 3:4.
        f->store->setAspectRatio(DloAspectRatio::oneToOne);
    }
};

RUDIRU_TEST(EditorPanelsUiTest);
#include "tst_editorpanelsui.moc"
