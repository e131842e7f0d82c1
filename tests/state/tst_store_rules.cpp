#include "RudiruTest.h"
#include "support/StoreFixture.h"
#include "platform/BackgroundTask.h"

#include "localization/DloLocaleFormatter.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

// Change rules of the store's members.
class StoreRulesTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;

private slots:
    void init()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        QFile::remove(AppStateStore::customLogoFilePath());
    }
    void cleanup() { f.reset(); }

    void trueColorLockFollowsMode_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<DloShootingMode>("mode");
        QTest::addColumn<bool>("lockSwitch");
        QTest::addColumn<bool>("expected");
        const QString crisp = QStringLiteral("shop_pure_flagship");
        const QString food = QStringLiteral("food_dlo_fresh");
        QTest::newRow("crisp product on") << crisp << DloShootingMode::product << true << true;
        QTest::newRow("crisp product off") << crisp << DloShootingMode::product << false << false;
        QTest::newRow("crisp food on") << crisp << DloShootingMode::foodCafe << true << false;
        QTest::newRow("crisp video on") << crisp << DloShootingMode::video << true << false;
        QTest::newRow("food product on") << food << DloShootingMode::product << true << false;
        QTest::newRow("food video on") << food << DloShootingMode::video << true << false;
    }
    void trueColorLockFollowsMode()
    {
        QFETCH(QString, presetId);
        QFETCH(DloShootingMode, mode);
        QFETCH(bool, lockSwitch);
        QFETCH(bool, expected);
        AppStateStore &s = f->start();
        s.setTrueColorLockInProductMode(lockSwitch);
        DloRecipe recipe = s.activeRecipe();
        recipe.presetId = presetId;
        recipe.trueColorLock = !expected;
        s.setActiveRecipe(recipe);
        s.setShootingMode(mode);
        QCOMPARE(s.activeRecipe().trueColorLock, expected);
    }

    // The settings switch drives the lock of a crisp preset in any mode and leaves others alone.
    void trueColorSwitchIgnoresMode_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<bool>("lockSwitch");
        QTest::addColumn<bool>("expected");
        QTest::newRow("crisp on") << QStringLiteral("shop_pure_flagship") << true << true;
        QTest::newRow("crisp off") << QStringLiteral("shop_pure_flagship") << false << false;
        QTest::newRow("food on keeps recipe") << QStringLiteral("food_dlo_fresh") << true << false;
    }
    void trueColorSwitchIgnoresMode()
    {
        QFETCH(QString, presetId);
        QFETCH(bool, lockSwitch);
        QFETCH(bool, expected);
        AppStateStore &s = f->start();
        s.setShootingMode(DloShootingMode::video);
        DloRecipe recipe = s.activeRecipe();
        recipe.presetId = presetId;
        recipe.trueColorLock = false;
        s.setActiveRecipe(recipe);
        s.setTrueColorLockInProductMode(!lockSwitch);
        s.setTrueColorLockInProductMode(lockSwitch);
        QCOMPARE(s.activeRecipe().trueColorLock, expected);
    }

    void strengthMemoryThreshold_data()
    {
        QTest::addColumn<double>("stored"); // < 0: no entry
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("expected");
        QTest::newRow("no entry records zero") << -1.0 << 0.0 << 0.0;
        QTest::newRow("within 0.25 keeps") << 80.0 << 80.2 << 80.0;
        QTest::newRow("exactly 0.25 keeps") << 80.0 << 80.25 << 80.0;
        QTest::newRow("beyond 0.25 records") << 80.0 << 80.3 << 80.3;
        QTest::newRow("lower records") << 80.0 << 10.0 << 10.0;
    }
    void strengthMemoryThreshold()
    {
        QFETCH(double, stored);
        QFETCH(double, strength);
        QFETCH(double, expected);
        AppStateStore &s = f->start();
        const QString id = s.activeRecipe().presetId;
        PresetStrengths strengths;
        if (stored >= 0)
            strengths.insert(id, stored);
        s.setPerPresetStrengths(strengths);
        DloRecipe recipe = s.activeRecipe();
        recipe.strength = strength;
        s.setActiveRecipe(recipe);
        QCOMPARE(s.perPresetStrengths().value(id), expected);
    }

    // The camera's own switches follow the saved defaults only when those flip.
    void cameraSwitchesCopiedOnlyOnFlip()
    {
        AppStateStore &s = f->start();
        QCOMPARE(s.cameraCodeStampEnabled(), false);
        s.setCameraCodeStampEnabled(true);
        ProductCodeConfig config = s.productCodeConfig();
        config.nextSequence = 42;
        s.setProductCodeConfig(config);
        QCOMPARE(s.cameraCodeStampEnabled(), true);
        config.defaultAutoEnabled = true;
        s.setProductCodeConfig(config);
        s.setCameraCodeStampEnabled(false);
        s.setProductCodeConfig(config); // same value again: no flip
        QCOMPARE(s.cameraCodeStampEnabled(), false);
        config.defaultAutoEnabled = false;
        s.setCameraCodeStampEnabled(true);
        s.setProductCodeConfig(config);
        QCOMPARE(s.cameraCodeStampEnabled(), false);

        s.setCameraTemplateEnabled(true);
        s.setDefaultAutoTemplateEnabled(false);
        QCOMPARE(s.cameraTemplateEnabled(), true);
        s.setDefaultAutoTemplateEnabled(true);
        s.setCameraTemplateEnabled(false);
        s.setDefaultAutoTemplateEnabled(true);
        QCOMPARE(s.cameraTemplateEnabled(), false);
        s.setDefaultAutoTemplateEnabled(false);
        QCOMPARE(s.cameraTemplateEnabled(), false);
    }

    void defaultTemplateFollowsLanguage()
    {
        AppStateStore &s = f->start();
        s.setUseSystemLanguage(false);
        s.setLanguage(DloLanguage::en);
        ProductCodeConfig config = s.productCodeConfig();
        config.codeTemplate = DloLocaleFormatter::defaultSKUTemplate(DloLanguage::en);
        s.setProductCodeConfig(config);
        s.setLanguage(DloLanguage::vi);
        QCOMPARE(s.productCodeConfig().codeTemplate,
                 DloLocaleFormatter::defaultSKUTemplate(DloLanguage::vi));

        config = s.productCodeConfig();
        config.codeTemplate = QStringLiteral("MY-SHOP-<xxxx>");
        s.setProductCodeConfig(config);
        s.setLanguage(DloLanguage::ja);
        QCOMPARE(s.productCodeConfig().codeTemplate, QStringLiteral("MY-SHOP-<xxxx>"));
    }

    void useSystemLanguageFollowsDevice()
    {
        f->locale.m_languages = {QStringLiteral("de-CH"), QStringLiteral("en-US")};
        AppStateStore &s = f->start();
        s.setUseSystemLanguage(false);
        s.setLanguage(DloLanguage::fr);
        s.setUseSystemLanguage(false);
        QCOMPARE(s.language(), DloLanguage::fr);
        QSignalSpy languageSpy(&s, &AppStateStore::languageChanged);
        s.setUseSystemLanguage(true);
        QCOMPARE(s.language(), DloLanguage::de);
        QCOMPARE(languageSpy.count(), 1);
        s.setUseSystemLanguage(true); // already the device language: only a save
        QCOMPARE(languageSpy.count(), 1);
        f->settle();
        QCOMPARE(f->defaults.writeCount(), 1);
    }

    // Every assignment announces itself and schedules a save, also with an unchanged value.
    void everyAssignmentNotifiesAndSaves()
    {
        AppStateStore &s = f->start();
        QSignalSpy spy(&s, &AppStateStore::aspectRatioChanged);
        s.setAspectRatio(s.aspectRatio());
        QCOMPARE(spy.count(), 1);
        f->settle();
        QCOMPARE(f->defaults.writeCount(), 1);
        s.setTorchEnabled(true); // not saved
        f->settle();
        QCOMPARE(f->defaults.writeCount(), 1);
    }

    // Screens bind to the members; an absent optional reads as undefined.
    void qmlBindingsFollowMembers()
    {
        AppStateStore &s = f->start();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nQtObject {\n required property var store\n"
                          " property bool silent: store.silentShutter\n"
                          " property var toast: store.toastMessage\n"
                          " property int ratio: store.aspectRatio\n}",
                          QUrl(QStringLiteral("qrc:/store-binding-test.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> view(
            component.createWithInitialProperties({{"store", QVariant::fromValue(&s)}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("silent").toBool(), true);
        QVERIFY(!view->property("toast").isValid());
        s.setSilentShutter(false);
        s.showToast(QStringLiteral("Saved"));
        s.setAspectRatio(DloAspectRatio::nineToSixteen);
        QCOMPARE(view->property("silent").toBool(), false);
        QCOMPARE(view->property("toast").toString(), QStringLiteral("Saved"));
        QCOMPARE(view->property("ratio").toInt(), int(DloAspectRatio::nineToSixteen));
    }

    void watermarkLogoFile()
    {
        AppStateStore &s = f->start();
        const QString path = AppStateStore::customLogoFilePath();
        ShopWatermarkConfig mark = s.shopWatermark();
        mark.customLogoPNGData = QByteArrayLiteral("\x89PNG logo bytes");
        s.setShopWatermark(mark);
        BackgroundTask::waitForIdle();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), *mark.customLogoPNGData);
        file.close();

        // Same bytes, other text: the file is not rewritten.
        QFile::remove(path);
        mark.shopName = QStringLiteral("Other Shop");
        s.setShopWatermark(mark);
        BackgroundTask::waitForIdle();
        QVERIFY(!QFile::exists(path));

        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        mark.customLogoPNGData.reset();
        s.setShopWatermark(mark);
        BackgroundTask::waitForIdle();
        QVERIFY(!QFile::exists(path));
    }
};

RUDIRU_TEST(StoreRulesTest);

#include "tst_store_rules.moc"
