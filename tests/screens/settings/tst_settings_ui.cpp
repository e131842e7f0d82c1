/*
 * Drives the settings sheet in a shell window with clicks and typing, then checks the store, the
 * router and the items on screen. A test opens the sheet through the router, finds its items by
 * name, scrolls them into view and clicks, so a change runs from the item into the store and back
 * to the text and layout shown. Menus, sheets and picked images can arrive after the call that
 * asked for them, so the tests poll before they go on. Steps inside a test build on one another: a
 * later expected value counts the clicks before it.
 */
#include "RudiruTest.h"

#include "support/ScreenHarness.h"
#include "support/ShellWindowTest.h"

#include "localization/L10n.h"
#include "services/CameraService.h"
#include "screens/settings/CameraSettingsViewModel.h"
#include "ui/RootViewModel.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

// Renders run on the pool; a loaded machine can take seconds, a wait ends when they land.
constexpr int kRenderWaitMs = RudiruTest::kWaitLimitMs;

// The settings sheet in the real window: clicks write the store, the language menu re-lays out
// the whole application, the logo comes through the picker sheet.
class SettingsUiTest : public ShellWindowTest
{
    Q_OBJECT
    QTemporaryDir files;

    // Looks the name up afresh at each call. The result is null while no such item exists, which
    // is what the waits on the scroller and the picker tile poll for.
    QQuickItem *item(const QString &name, QQuickItem *under = nullptr) const { return screen->anyItem(name, under); }
    QQuickItem *scroller() const { return item(QStringLiteral("settingsScroll")); }
    void reveal(QQuickItem *target) { screen->reveal(scroller(), target); }
    void click(QQuickItem *target) { screen->click(target); }
    // Menu rows are made when the list lays out.
    void clickEntry(int index)
    {
        // The index counts menu rows with dividers included, so in the language menu 0 is the
        // device entry, 1 the divider and 2 the first language.
        const QString name = QStringLiteral("menuEntry_%1").arg(index);
        // The null test must come first, because the row may not exist yet on the early polls.
        QTRY_VERIFY_WITH_TIMEOUT(item(name) && item(name)->isVisible(), kRenderWaitMs);
        click(item(name));
    }
    // The child is looked up under the named row and not in the whole window, because names such
    // as "switch" and "menuButton" are used by several rows. Without a child the row itself is
    // clicked.
    void revealAndClick(const QString &name, const QString &child = QString())
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        reveal(target);
        click(child.isEmpty() ? target : item(child, target));
    }
    void openSettings(QSize size)
    {
        // Resize before opening, so the sheet is laid out for the size the clicks will meet.
        screen->resize(size);
        f->router()->open(DloActiveSheetKind::settings);
        QTRY_VERIFY_WITH_TIMEOUT(scroller(), kRenderWaitMs);
        screen->settle();
    }

private slots:
    void clicksWriteTheStore()
    {
        openSettings({430, 932});
        AppStateStore &store = f->state();
        revealAndClick(QStringLiteral("resolution_48"));
        QCOMPARE(store.captureResolution(), DloCaptureResolution::mp48);
        revealAndClick(QStringLiteral("watermarkSwitch"), QStringLiteral("switch"));
        QVERIFY(!store.shopWatermark().enabled);
        revealAndClick(QStringLiteral("codeDefaultSwitch"), QStringLiteral("switch"));
        QVERIFY(store.productCodeConfig().defaultAutoEnabled);
        // One switch writes two settings, the default in the code config and the camera's own
        // stamp flag.
        QVERIFY(store.cameraCodeStampEnabled());
        // The sequence starts at 1, so two clicks give 3, which the pill pads to 0003.
        revealAndClick(QStringLiteral("numberPlus"));
        revealAndClick(QStringLiteral("numberPlus"));
        QCOMPARE(store.productCodeConfig().nextSequence, 3);
        QCOMPARE(item(QStringLiteral("pillText"))->property("text").toString(), QStringLiteral("SKU: 0003"));
        revealAndClick(QStringLiteral("badgeStyle_2"));
        QCOMPARE(store.productCodeConfig().badgeStyle, ProductCodeBadgeStyle::coralTag);

        // Typing in the template field reads the start number.
        QQuickItem *field = item(QStringLiteral("codeTemplateField"));
        reveal(field);
        click(field);
        screen->retype(QStringLiteral("ITEM {42}"));
        QCOMPARE(store.productCodeConfig().codeTemplate, QStringLiteral("ITEM {42}"));
        // The number in the braces replaces the 3 reached with the plus button.
        QCOMPARE(store.productCodeConfig().nextSequence, 42);

        revealAndClick(QStringLiteral("codePositionRow"), QStringLiteral("menuButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("settingsMenu"))->isVisible(), kRenderWaitMs);
        clickEntry(2);
        QCOMPARE(store.productCodeConfig().position, ShopWatermarkPosition::topLeft);
        // Checked without a wait: choosing an entry must have hidden the menu by the time the
        // click returns.
        QVERIFY(!item(QStringLiteral("settingsMenu"))->isVisible());

        revealAndClick(QStringLiteral("keepMusicSwitch"), QStringLiteral("switch"));
        QVERIFY(!store.keepBackgroundMusicPlaying());

        // No click reached the screen under the sheet.
        QCOMPARE(store.activeSheet(), std::optional(DloActiveSheet::settings()));
        click(item(QStringLiteral("settingsDone")));
        QCOMPARE(store.activeSheet(), std::nullopt);
    }

    void languageMenuRelaysTheWholeApplication()
    {
        openSettings({430, 932});
        revealAndClick(QStringLiteral("languageRow"), QStringLiteral("menuButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("settingsMenu"))->isVisible(), kRenderWaitMs);
        // Follow device, a divider, then the languages in order: Arabic is the last.
        clickEntry(15);
        QCOMPARE(f->state().language(), DloLanguage::ar);
        QVERIFY(!f->state().useSystemLanguage());
        QVERIFY(f->router()->rightToLeft());
        // The sheet and the screen under it are mirrored at once.
        QQuickItem *done = item(QStringLiteral("settingsDone"));
        // Scene coordinates show the place after mirroring. In a window 430 wide the left edge of
        // Done must lie below 215.
        QVERIFY(done->mapToScene(QPointF(0, 0)).x() < f->window()->width() / 2);
        QQuickItem *firstControl = item(QStringLiteral("topControl0"));
        QVERIFY(firstControl);
        QVERIFY(firstControl->mapToScene(QPointF(firstControl->width() / 2, 0)).x() > f->window()->width() / 2);
        QCOMPARE(item(QStringLiteral("settings_version_build_footer"))->property("text").toString(),
                 L10n::tf(QStringLiteral("settings.versionFooter"), DloLanguage::ar,
                          CameraSettingsViewModel::appVersion(), CameraSettingsViewModel::appBuild()));
        revealAndClick(QStringLiteral("languageRow"), QStringLiteral("menuButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("settingsMenu"))->isVisible(), kRenderWaitMs);
        // The button that opens the menu is mirrored too, so the menu must still fit between the
        // window's edges.
        QVERIFY(screen->insideWindow(item(QStringLiteral("settingsMenu"))));
        // Row 0 goes back to the device language, English here, and the layout turns left to right
        // again.
        clickEntry(0);
        QVERIFY(f->state().useSystemLanguage());
        QCOMPARE(f->state().language(), DloLanguage::en);
        QVERIFY(!f->router()->rightToLeft());
    }

    void logoComesThroughThePickerSheet()
    {
        QImage logo(600, 300, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        {
            // The painter has its own block so that it is finished with the image before save()
            // reads it.
            QPainter painter(&logo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor("#FF6B35"));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(20, 40, 560, 220), 110, 110);
        }
        const QString path = files.filePath(QStringLiteral("shop-logo.png"));
        QVERIFY(logo.save(path));
        // Inserted before the picker opens, so that its grid has a tile 0 to click.
        f->library.insertAsset({QStringLiteral("shop-logo.png"), PhotoMediaType::Image, QDateTime::currentDateTimeUtc(), 0},
                               logo, path);
        openSettings({430, 932});
        revealAndClick(QStringLiteral("logoModePNG"));
        // The mode switches before there is a logo; the image data is a separate field that the
        // pick fills later.
        QVERIFY(f->state().shopWatermark().useCustomLogoImage);
        revealAndClick(QStringLiteral("uploadLogoButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("photoPickerSheet"))->isVisible(), kRenderWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("pickerTile_0")), kRenderWaitMs);
        screen->settle();
        click(item(QStringLiteral("pickerTile_0")));
        QTRY_VERIFY_WITH_TIMEOUT(f->state().shopWatermark().customLogoPNGData.has_value(), kRenderWaitMs);
        QVERIFY(f->state().shopWatermark().enabled);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logoReadyBadge"))->isVisible(), kRenderWaitMs);
        QVERIFY(!item(QStringLiteral("photoPickerSheet"))->isVisible());
    }
};

RUDIRU_TEST(SettingsUiTest);

#include "tst_settings_ui.moc"

