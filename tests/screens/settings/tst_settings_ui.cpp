#include "QuickItems.h"
#include "RudiruTest.h"

#include "support/ShellFixture.h"

#include "localization/L10n.h"
#include "services/CameraService.h"
#include "screens/settings/CameraSettingsViewModel.h"
#include "ui/RootViewModel.h"

#include <QDir>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

// Renders run on the pool; a loaded machine can take seconds, a wait ends when they land.
constexpr int kRenderWaitMs = 20000;

namespace {

QString shotPath(const QString &name)
{
    return QuickItems::shotPath(QStringLiteral("rudiru-settings-shots"), name);
}

} // namespace

// The settings sheet in the real window: clicks write the store, the language menu re-lays out
// the whole application, the logo comes through the picker sheet, and pictures in five languages
// at two window sizes.
class SettingsUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    QQuickWindow *window = nullptr;
    RootViewModel *router = nullptr;
    QTemporaryDir files;

    QQuickItem *item(const QString &name, QQuickItem *under = nullptr) const
    {
        return QuickItems::find(under ? under : window->contentItem(), name);
    }
    QQuickItem *scroller() const { return item(QStringLiteral("settingsScroll")); }
    // Scrolls the sheet so that `target` is in view.
    void reveal(QQuickItem *target)
    {
        QVERIFY(target);
        QQuickItem *flick = scroller();
        auto *content = flick->property("contentItem").value<QQuickItem *>();
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal maxY = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp(y - flick->height() / 3, 0.0, maxY));
        QTest::qWait(30);
    }
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QuickItems::clickCentre(window, target);
        QTest::qWait(20);
    }
    // Menu rows are made when the list lays out.
    void clickEntry(int index)
    {
        const QString name = QStringLiteral("menuEntry_%1").arg(index);
        QTRY_VERIFY_WITH_TIMEOUT(item(name) && item(name)->isVisible(), kRenderWaitMs);
        click(item(name));
    }
    void revealAndClick(const QString &name, const QString &child = QString())
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        reveal(target);
        click(child.isEmpty() ? target : item(child, target));
    }
    void openSettings(QSize size)
    {
        window->resize(size);
        router->open(DloActiveSheetKind::settings);
        QTRY_VERIFY_WITH_TIMEOUT(scroller(), kRenderWaitMs);
        QTest::qWait(450);
    }
    void save(const QString &name)
    {
        QTest::qWait(120);
        QVERIFY(window->grabWindow().save(shotPath(name)));
    }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        f->cameraDevice.setHasCamera(false);
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        router = window->findChild<RootViewModel *>(QStringLiteral("rootViewModel"));
        QVERIFY(router);
    }
    void cleanup()
    {
        f.reset();
        window = nullptr;
        router = nullptr;
    }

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
        QVERIFY(store.cameraCodeStampEnabled());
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
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const char c : QByteArrayLiteral("ITEM {42}"))
            QTest::keyClick(window, c);
        QCOMPARE(store.productCodeConfig().codeTemplate, QStringLiteral("ITEM {42}"));
        QCOMPARE(store.productCodeConfig().nextSequence, 42);

        revealAndClick(QStringLiteral("codePositionRow"), QStringLiteral("menuButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("settingsMenu"))->isVisible(), kRenderWaitMs);
        clickEntry(2);
        QCOMPARE(store.productCodeConfig().position, ShopWatermarkPosition::topLeft);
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
        save(QStringLiteral("settings_menu_language_en"));
        // Follow device, a divider, then the languages in order: Arabic is the last.
        clickEntry(15);
        QCOMPARE(f->state().language(), DloLanguage::ar);
        QVERIFY(!f->state().useSystemLanguage());
        QVERIFY(router->rightToLeft());
        // The sheet and the screen under it are mirrored at once.
        QQuickItem *done = item(QStringLiteral("settingsDone"));
        QVERIFY(done->mapToScene(QPointF(0, 0)).x() < window->width() / 2);
        QQuickItem *firstControl = item(QStringLiteral("topControl0"));
        QVERIFY(firstControl);
        QVERIFY(firstControl->mapToScene(QPointF(firstControl->width() / 2, 0)).x() > window->width() / 2);
        QCOMPARE(item(QStringLiteral("settings_version_build_footer"))->property("text").toString(),
                 L10n::tf(QStringLiteral("settings.versionFooter"), DloLanguage::ar,
                          CameraSettingsViewModel::appVersion(), CameraSettingsViewModel::appBuild()));
        revealAndClick(QStringLiteral("languageRow"), QStringLiteral("menuButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("settingsMenu"))->isVisible(), kRenderWaitMs);
        save(QStringLiteral("settings_menu_language_ar"));
        clickEntry(0);
        QVERIFY(f->state().useSystemLanguage());
        QCOMPARE(f->state().language(), DloLanguage::en);
        QVERIFY(!router->rightToLeft());
    }

    void logoComesThroughThePickerSheet()
    {
        QImage logo(600, 300, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        {
            QPainter painter(&logo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor("#FF6B35"));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(20, 40, 560, 220), 110, 110);
        }
        const QString path = files.filePath(QStringLiteral("shop-logo.png"));
        QVERIFY(logo.save(path));
        f->library.insertAsset({QStringLiteral("shop-logo.png"), PhotoMediaType::Image, QDateTime::currentDateTimeUtc(), 0},
                               logo, path);
        openSettings({430, 932});
        revealAndClick(QStringLiteral("logoModePNG"));
        QVERIFY(f->state().shopWatermark().useCustomLogoImage);
        revealAndClick(QStringLiteral("uploadLogoButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("photoPickerSheet"))->isVisible(), kRenderWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("pickerTile_0")), kRenderWaitMs);
        QTest::qWait(200);
        click(item(QStringLiteral("pickerTile_0")));
        QTRY_VERIFY_WITH_TIMEOUT(f->state().shopWatermark().customLogoPNGData.has_value(), kRenderWaitMs);
        QVERIFY(f->state().shopWatermark().enabled);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("logoReadyBadge"))->isVisible(), kRenderWaitMs);
        QVERIFY(!item(QStringLiteral("photoPickerSheet"))->isVisible());
        QTest::qWait(300); // the preview with the logo
        reveal(item(QStringLiteral("shopKitCard")));
        save(QStringLiteral("settings_logo_en"));
    }

    void pictures_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        const QList<QPair<const char *, DloLanguage>> languages{
            {"en", DloLanguage::en}, {"ar", DloLanguage::ar}, {"vi", DloLanguage::vi},
            {"de", DloLanguage::de}, {"ja", DloLanguage::ja}};
        for (const auto &[name, language] : languages) {
            QTest::addRow("%s_1280x800", name) << int(language) << QSize(1280, 800);
            QTest::addRow("%s_430x932", name) << int(language) << QSize(430, 932);
        }
    }
    void pictures()
    {
        QFETCH(int, language);
        QFETCH(QSize, size);
        f->state().setUseSystemLanguage(false);
        f->state().setLanguage(DloLanguage(language));
        openSettings(size);
        QTest::qWait(300); // the first preview render
        QQuickItem *flick = scroller();
        const qreal maxY = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const int parts = maxY <= 0 ? 1 : int(std::ceil(maxY / (flick->height() * 0.85))) + 1;
        for (int part = 0; part < parts; ++part) {
            flick->setProperty("contentY", parts == 1 ? 0.0 : maxY * part / (parts - 1));
            save(QStringLiteral("settings_%1_%2").arg(tag).arg(part));
        }
    }
};

RUDIRU_TEST(SettingsUiTest);

#include "tst_settings_ui.moc"

