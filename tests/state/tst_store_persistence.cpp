/*
 * Takes the store through saving, restarting and restoring, and checks both the stored JSON and
 * the state that comes back. Ordinary changes are gathered by a debounce and written in the
 * background; resigning active and consuming a code save at once, and terminating writes before it
 * returns. Tests either count writes and read the stored document, or plant a document under the
 * state key and call start(), which restores from it. Background writes must be settled before
 * they are judged, and events processed before a failure toast is looked for.
 */
#include "RudiruTest.h"
#include "support/StoreFixture.h"
#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "platform/BackgroundTask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <limits>

namespace {
// A missing or unreadable document gives an empty object, so lookups fall back to their defaults.
// A check that a key is absent would pass then too; such checks need another one showing that a
// document was written.
QJsonObject storedObject(const StoreFixture &f)
{
    return QJsonDocument::fromJson(f.storedDocument().value_or(QByteArray())).object();
}
} // namespace

// Saving and restoring the store across restarts.
class StorePersistenceTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;

    // A document as a previous run would have written it.
    QJsonObject savedDocument()
    {
        // Flushing writes the defaults although nothing was changed. The write runs in the
        // background, so it has to finish before the document is read.
        f->start();
        f->store->flushPersistImmediately();
        BackgroundTask::waitForIdle();
        return storedObject(*f);
    }
    QStringList rejectedKeys() const
    {
        QStringList keys = f->defaults.keys();
        // The rejected-state key is just a prefix, since the store adds a suffix for each document
        // it sets aside.
        keys.removeIf([](const QString &key) { return !key.startsWith(AppStateStore::kRejectedStateKey); });
        return keys;
    }
    // Writes straight to the settings, bypassing the store. It has to run before start(), which is
    // when the document is read.
    void storeDocument(const QJsonObject &object)
    {
        f->defaults.setValue(AppStateStore::kStateKey,
                             QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

private slots:
    void init()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        // The logo file lies at a static path, so one left by an earlier test could otherwise be
        // restored as this test's logo.
        QFile::remove(AppStateStore::customLogoFilePath());
    }
    void cleanup() { f.reset(); }

    void restartKeepsEveryPersistedMember()
    {
        AppStateStore &s = f->start();
        s.setShootingMode(DloShootingMode::foodCafe);
        s.setAspectRatio(DloAspectRatio::nineToSixteen);
        s.setSilentShutter(false);
        s.setSelectedGuide(FramingGuideType::flatlay90Lock);
        s.setCaptureResolution(DloCaptureResolution::mp48);
        s.setSaveCleanOriginalCopy(true);
        s.setAntiFlipTopView90Lock(false);
        s.setKeepBackgroundMusicPlaying(false);
        s.setTrueColorLockInProductMode(false);
        // Structured settings are edited as a copy and set as a whole; changing the copy alone
        // would leave the store untouched.
        DloRecipe recipe = s.activeRecipe();
        recipe.strength = 61.5;
        recipe.warmth = -3;
        recipe.trueColorLock = true;
        s.setActiveRecipe(recipe);
        s.saveCurrentAsRecipe(QStringLiteral("Mine"));
        BackdropCompositeConfig backdrop = s.backdropConfig();
        backdrop.sourceType = BackdropSourceType::transparentPNG;
        backdrop.contactShadow = 12;
        s.setBackdropConfig(backdrop);
        ShopWatermarkConfig mark = s.shopWatermark();
        mark.shopName = QStringLiteral("Tiệm Hoa");
        mark.customLogoPNGData = QByteArrayLiteral("logo");
        s.setShopWatermark(mark);
        ProductCodeConfig code = s.productCodeConfig();
        code.codeTemplate = QStringLiteral("A-<xxxx>");
        code.nextSequence = 77;
        code.defaultAutoEnabled = true;
        s.setProductCodeConfig(code);
        s.setUseSystemLanguage(false);
        s.setLanguage(DloLanguage::ar);
        s.setCurrencyPreference(DloCurrencyPreference::vnd);
        s.setDefaultAutoTemplateEnabled(true);
        s.setSelectedTemplateID(QStringLiteral("user-template-1"));
        // What the store holds after the last change is the yardstick, which also covers values
        // the setters adjusted. These are copies because the store is started anew before they are
        // compared.
        const PresetStrengths strengths = s.perPresetStrengths();
        const QList<DloRecipe> saved = s.savedRecipes();
        recipe = s.activeRecipe();
        f->settle();
        // No time passes between the setters, so the debounce folds all these changes into one
        // settings write; the logo's own file does not count as one.
        QCOMPARE(f->defaults.writeCount(), 1);

        AppStateStore &r = f->start();
        QCOMPARE(r.shootingMode(), DloShootingMode::foodCafe);
        QCOMPARE(r.aspectRatio(), DloAspectRatio::nineToSixteen);
        QCOMPARE(r.silentShutter(), false);
        QCOMPARE(r.selectedGuide(), FramingGuideType::flatlay90Lock);
        QCOMPARE(r.captureResolution(), DloCaptureResolution::mp48);
        QCOMPARE(r.saveCleanOriginalCopy(), true);
        QCOMPARE(r.trueColorLockInProductMode(), false);
        QCOMPARE(r.antiFlipTopView90Lock(), false);
        QCOMPARE(r.keepBackgroundMusicPlaying(), false);
        QCOMPARE(r.activeRecipe(), recipe);
        QCOMPARE(r.perPresetStrengths(), strengths);
        QCOMPARE(r.savedRecipes(), saved);
        QCOMPARE(r.backdropConfig(), backdrop);
        QCOMPARE(r.shopWatermark(), mark);
        QCOMPARE(r.productCodeConfig(), code);
        // This switch was not set above: it comes up on because the saved code settings have
        // defaultAutoEnabled on. The camera template switch follows the saved auto-template
        // default in the same way.
        QCOMPARE(r.cameraCodeStampEnabled(), true);
        QCOMPARE(r.useSystemLanguage(), false);
        QCOMPARE(r.language(), DloLanguage::ar);
        QCOMPARE(r.currencyPreference(), DloCurrencyPreference::vnd);
        QCOMPARE(r.defaultAutoTemplateEnabled(), true);
        QCOMPARE(r.cameraTemplateEnabled(), true);
        QCOMPARE(r.selectedTemplateID(), QStringLiteral("user-template-1"));
        // The logo lives in its own file, never in the document.
        QVERIFY(!storedObject(*f).value(QStringLiteral("shopWatermark")).toObject()
                     .contains(QStringLiteral("customLogoPNGData")));
    }

    void burstGivesOneWriteOffTheMainThread()
    {
        AppStateStore &s = f->start();
        s.setAspectRatio(DloAspectRatio::threeToFour);
        f->clock.advance(100);
        s.setSilentShutter(false);
        f->clock.advance(100);
        s.setCaptureResolution(DloCaptureResolution::mp12);
        // The last change came at 200 ms and each change restarts the 450 ms wait, so nothing may
        // be written at 649 ms and the write falls at 650 ms.
        f->clock.advance(449);
        // Waiting here matters for the zero below: a write already queued but not yet run would
        // otherwise go unnoticed.
        BackgroundTask::waitForIdle();
        QCOMPARE(f->defaults.writeCount(), 0);
        f->clock.advance(1);
        BackgroundTask::waitForIdle();
        QCOMPARE(f->defaults.writeCount(), 1);
        const QJsonObject doc = storedObject(*f);
        QCOMPARE(doc.value(QStringLiteral("aspectRatio")).toString(), QStringLiteral("3:4"));
        // The fallback is the opposite of the expected value, so a missing key fails the check
        // instead of passing as false.
        QCOMPARE(doc.value(QStringLiteral("silentShutter")).toBool(true), false);
        QCOMPARE(doc.value(QStringLiteral("captureResolution")).toInt(), 12);
        // The settings write must stay off the main thread, where it could hold up the interface.
        QVERIFY(f->defaults.writerThreads().first() != QThread::currentThread());
    }

    // The resign handler saves at once and the pending debounce does not save again.
    void resignActiveSavesOnce()
    {
        AppStateStore &s = f->start();
        s.setSilentShutter(false);
        f->lifecycle.resignActive();
        BackgroundTask::waitForIdle();
        QCOMPARE(f->defaults.writeCount(), 1);
        // Lets the debounce started by the change come due, which must not add a second write.
        f->settle();
        QCOMPARE(f->defaults.writeCount(), 1);
    }

    // Quitting writes before returning: no event loop runs afterwards.
    void terminateWritesSynchronously()
    {
        AppStateStore &s = f->start();
        s.setAspectRatio(DloAspectRatio::fourToFive);
        f->lifecycle.terminate();
        // Deliberately read with no wait in between; waiting for background work would hide a
        // write that was merely queued.
        QCOMPARE(f->defaults.writeCount(), 1);
        QCOMPARE(storedObject(*f).value(QStringLiteral("aspectRatio")).toString(),
                 QStringLiteral("4:5"));
    }

    void decodingRejectsOrDefaults_data()
    {
        // Each row makes one change to an otherwise valid document, and accepted tells whether the
        // decoder should take the result.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: remove the key
        QTest::addColumn<bool>("accepted");
        const QJsonValue gone(QJsonValue::Undefined);
        // Without any one of these keys the whole document is refused.
        for (const char *required : {"shootingMode", "aspectRatio", "silentShutter", "selectedGuide",
                                     "captureResolution", "trueColorLockInProductMode",
                                     "antiFlipTopView90Lock", "keepBackgroundMusicPlaying",
                                     "activeRecipe", "savedRecipes", "backdropConfig",
                                     "shopWatermark", "language"})
            QTest::addRow("missing %s", required) << QString::fromLatin1(required) << gone << false;
        // These may be missing; the document is still taken and the store supplies a fallback.
        for (const char *optional : {"saveCleanOriginalCopy", "saveCleanOriginalCopyV2",
                                     "perPresetStrengths", "productCodeConfig", "useSystemLanguage",
                                     "currencyPreference", "defaultAutoTemplateEnabled",
                                     "selectedTemplateID"})
            QTest::addRow("missing %s", optional) << QString::fromLatin1(optional) << gone << true;
        QTest::newRow("unknown mode") << "shootingMode" << QJsonValue("portrait") << false;
        // Types are strict: text is not read as a number, nor the number 1 as a bool.
        QTest::newRow("resolution as text") << "captureResolution" << QJsonValue("24") << false;
        QTest::newRow("unknown resolution") << "captureResolution" << QJsonValue(36) << false;
        QTest::newRow("bool as number") << "silentShutter" << QJsonValue(1) << false;
        QTest::newRow("strength as text") << "perPresetStrengths"
                                          << QJsonValue(QJsonObject{{"shop_x", "80"}}) << false;
        // Optional means the key may be absent, not that it may be malformed: a wrong type still
        // refuses the document.
        QTest::newRow("optional of wrong type") << "useSystemLanguage" << QJsonValue("yes") << false;
        QTest::newRow("unknown currency") << "currencyPreference" << QJsonValue("XYZ") << false;
        QTest::newRow("bad recipe") << "activeRecipe" << QJsonValue(QJsonObject{{"id", "x"}}) << false;
        // The backdrop key is required, yet its content may be empty, unlike a recipe, where an id
        // alone is not enough.
        QTest::newRow("tolerant backdrop") << "backdropConfig" << QJsonValue(QJsonObject()) << true;
        QTest::newRow("extra key ignored") << "somethingNewer" << QJsonValue(5) << true;
    }
    void decodingRejectsOrDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        QJsonObject doc = savedDocument();
        // This ratio serves as a marker for whether the planted document was applied. It works as
        // long as the default ratio is a different one.
        doc.insert(QStringLiteral("aspectRatio"), QStringLiteral("4:3"));
        doc.insert(QStringLiteral("useSystemLanguage"), false);
        if (key == QLatin1String("aspectRatio") && value.isUndefined())
            doc.remove(key);
        else if (value.isUndefined())
            doc.remove(key);
        else
            doc.insert(key, value);
        const QByteArray bytes = QJsonDocument(doc).toJson(QJsonDocument::Compact);
        // The decoder is asked directly first, then the same bytes go through a real start, and
        // both must agree.
        QCOMPARE(PersistedPayload::decode(bytes).has_value(), accepted);

        f->defaults.setValue(AppStateStore::kStateKey, bytes);
        AppStateStore &s = f->start();
        const bool applied = s.aspectRatio() == DloAspectRatio::fourToThree;
        // A refusal covers the whole document: with an unknown currency, for example, the valid
        // 4:3 must not get through either. The rows about the ratio itself never carry the marker.
        QCOMPARE(applied, accepted && key != QLatin1String("aspectRatio"));
    }

    void absentOptionalsRestoreTheirFallbacks()
    {
        QJsonObject doc = savedDocument();
        // The older key alone does not count: with the V2 key missing the setting comes back off,
        // although true is stored here.
        doc.insert(QStringLiteral("saveCleanOriginalCopy"), true);
        doc.remove(QStringLiteral("saveCleanOriginalCopyV2"));
        // Without this key the stored language wins, so Thai must be restored rather than the
        // device's language.
        doc.remove(QStringLiteral("useSystemLanguage"));
        doc.insert(QStringLiteral("language"), QStringLiteral("th"));
        // An empty recipe list is accepted but refilled with the two defaults, and the empty
        // template id likewise gives way to the built-in template.
        doc.insert(QStringLiteral("savedRecipes"), QJsonArray());
        doc.insert(QStringLiteral("selectedTemplateID"), QString());
        storeDocument(doc);
        AppStateStore &s = f->start();
        QCOMPARE(s.saveCleanOriginalCopy(), false);
        QCOMPARE(s.useSystemLanguage(), false);
        QCOMPARE(s.language(), DloLanguage::th);
        QCOMPARE(s.savedRecipes().size(), 2);
        QCOMPARE(s.savedRecipes().at(0).id, DloRecipe::defaultProductRecipe().id);
        QCOMPARE(s.selectedTemplateID(), QStringLiteral("builtin_ecom_price_sku"));
    }

    void systemLanguageAtStartupWithoutSave()
    {
        QJsonObject doc = savedDocument();
        doc.insert(QStringLiteral("useSystemLanguage"), true);
        doc.insert(QStringLiteral("language"), QStringLiteral("en"));
        QJsonObject code = doc.value(QStringLiteral("productCodeConfig")).toObject();
        // The template equals the English default, so it follows the switch to Vietnamese below.
        code.insert(QStringLiteral("template"), DloLocaleFormatter::defaultSKUTemplate(DloLanguage::en));
        doc.insert(QStringLiteral("productCodeConfig"), code);
        storeDocument(doc);
        // Device language tags carry a region; vi-VN has to be matched to the plain language vi.
        f->locale.m_languages = {QStringLiteral("vi-VN")};
        // Preparing the document has already written to the settings, so the check at the end
        // compares with this count rather than with zero.
        const int writes = f->defaults.writeCount();
        AppStateStore &s = f->start();
        QCOMPARE(s.language(), DloLanguage::vi);
        QCOMPARE(s.productCodeConfig().codeTemplate,
                 DloLocaleFormatter::defaultSKUTemplate(DloLanguage::vi));
        f->settle();
        // Adapting language and template at startup must not cause a save by itself.
        QCOMPARE(f->defaults.writeCount(), writes);
    }

    // A document that cannot be read is kept aside before defaults replace it.
    void rejectedDocumentIsKeptAside()
    {
        // JSON cut off in the middle of a key, so it cannot be parsed at all.
        const QByteArray damaged = QByteArrayLiteral("{\"shootingMode\":\"product\",\"aspec");
        f->defaults.setValue(AppStateStore::kStateKey, damaged);
        AppStateStore &s = f->start();
        // Any change will do: it triggers the save that overwrites the state key, and by then the
        // damaged bytes must have been copied elsewhere.
        s.setSilentShutter(false);
        f->settle();
        const QStringList rejected = rejectedKeys();
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(f->defaults.value(rejected.first()).value_or(QByteArray()), damaged);
        // The state key itself now holds a complete, readable document.
        QVERIFY(PersistedPayload::decode(f->storedDocument().value_or(QByteArray())).has_value());
    }

    // Each rejection keeps its own copy; none replaces an earlier one.
    void everyRejectedDocumentKeepsItsOwnCopy()
    {
        // Three different causes of rejection: JSON cut short, text that is not JSON, and valid
        // JSON without the required keys.
        const QList<QByteArray> damaged = {QByteArrayLiteral("{\"shootingMode\":1"), QByteArrayLiteral("not json"),
                                           QByteArrayLiteral("{}")};
        for (const QByteArray &bytes : damaged) {
            f->defaults.setValue(AppStateStore::kStateKey, bytes);
            // Each round is a restart on a damaged document followed by a save that replaces it.
            f->start().setSilentShutter(false);
            f->settle();
        }
        QSet<QByteArray> kept;
        for (const QString &key : rejectedKeys()) {
            QVERIFY2(key.startsWith(AppStateStore::kRejectedStateKey + QLatin1Char('-')), qPrintable(key));
            kept.insert(f->defaults.value(key).value_or(QByteArray()));
        }
        // Compared by content and without order, as the key suffixes are not known in advance. An
        // overwritten copy would leave fewer than three entries.
        QCOMPARE(kept, QSet<QByteArray>(damaged.begin(), damaged.end()));
    }

    // A rejected document that cannot be kept is not replaced, and the failure shows once.
    void unkeptRejectedDocumentBlocksTheSave()
    {
        const QByteArray damaged = QByteArrayLiteral("garbage");
        f->defaults.setValue(AppStateStore::kStateKey, damaged);
        // Switched on after planting the document, which goes through the same settings object,
        // but before the start, so that the copy cannot be stored either.
        f->defaults.setFailWrites(true);
        AppStateStore &s = f->start();
        s.setSilentShutter(false);
        f->settle();
        // The failure happens in the background; its report reaches the store through the event
        // loop.
        QCoreApplication::processEvents();
        QCOMPARE(s.toastMessage(), std::optional(L10n::t(QStringLiteral("persist.saveFailedToast"), s.language())));
        // With no copy kept, these bytes are the last ones left, so they must still be in place.
        QCOMPARE(f->storedDocument(), std::optional(damaged));
        f->defaults.setFailWrites(false);
        // The next change tries again. Now the copy goes through, and after it the save that
        // replaces the document.
        s.setSilentShutter(true);
        f->settle();
        QCOMPARE(rejectedKeys().size(), 1);
        QVERIFY(PersistedPayload::decode(f->storedDocument().value_or(QByteArray())).has_value());
    }

    // A failed save shows one toast, is tried again at the next change, and shows again only
    // after a save got through.
    void failedSavesAreReportedOnceAndRetried()
    {
        AppStateStore &s = f->start();
        const QString failed = L10n::t(QStringLiteral("persist.saveFailedToast"), s.language());
        f->defaults.setFailWrites(true);
        s.setSilentShutter(false);
        f->settle();
        QCoreApplication::processEvents();
        QCOMPARE(s.toastMessage(), std::optional(failed));
        // Cleared by hand so that a second toast, should one appear, can be told from the first.
        s.setToastMessage(std::nullopt);
        s.setAspectRatio(DloAspectRatio::nineToSixteen);
        f->settle();
        QCoreApplication::processEvents();
        QCOMPARE(s.toastMessage(), std::nullopt); // still failing: no second toast
        // Taken after the failures so that exactly one more write can be expected from the next
        // change.
        const int attempts = f->defaults.writeCount();
        f->defaults.setFailWrites(false);
        s.setSelectedGuide(FramingGuideType::flatlay90Lock);
        f->settle();
        QCoreApplication::processEvents();
        QCOMPARE(f->defaults.writeCount(), attempts + 1);
        // The ratio was changed while writes were failing. It arrives with the later guide change
        // because a save carries the whole state, not just the latest edit.
        QCOMPARE(PersistedPayload::decode(f->storedDocument().value_or(QByteArray()))->aspectRatio,
                 DloAspectRatio::nineToSixteen);
        // A save has succeeded in between, so this new failure counts as a fresh one and is
        // reported again.
        f->defaults.setFailWrites(true);
        s.setSilentShutter(true);
        f->settle();
        QCoreApplication::processEvents();
        QCOMPARE(s.toastMessage(), std::optional(failed));
    }

    void inlineLogoMovesToItsFile()
    {
        QJsonObject doc = savedDocument();
        QJsonObject mark = doc.value(QStringLiteral("shopWatermark")).toObject();
        // Plants the logo inside the document as base64. The file was removed in init(), so the
        // logo can come from nowhere else.
        mark.insert(QStringLiteral("customLogoPNGData"), QString::fromLatin1(QByteArray("old-logo").toBase64()));
        doc.insert(QStringLiteral("shopWatermark"), mark);
        storeDocument(doc);
        AppStateStore &s = f->start();
        QCOMPARE(s.shopWatermark().customLogoPNGData.value_or(QByteArray()), QByteArray("old-logo"));
        // A flush is enough to move the logo, with no change needed. The file then holds the raw
        // bytes, not the base64 text.
        s.flushPersistImmediately();
        BackgroundTask::waitForIdle();
        QFile file(AppStateStore::customLogoFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old-logo"));
        QVERIFY(!storedObject(*f).value(QStringLiteral("shopWatermark")).toObject()
                     .contains(QStringLiteral("customLogoPNGData")));
    }

    void consumingACodeSavesAtOnce()
    {
        AppStateStore &s = f->start();
        ProductCodeConfig config = s.productCodeConfig();
        config.codeTemplate = QStringLiteral("SKU: <xxxx>");
        config.nextSequence = 7;
        s.setProductCodeConfig(config);
        // The current number is handed out first and then raised: 7 fills the four places as 0007,
        // and 8 is stored for the next code.
        const AssignedProductCode code = s.consumeNextProductCode();
        QCOMPARE(code.display, QStringLiteral("SKU: 0007"));
        QCOMPARE(s.productCodeConfig().nextSequence, 8);
        // The clock has not moved, so the write cannot come from the debounce. If saving waited
        // for it, a restart in between could hand out 0007 a second time.
        BackgroundTask::waitForIdle();
        QCOMPARE(f->defaults.writeCount(), 1);
        QCOMPARE(storedObject(*f).value(QStringLiteral("productCodeConfig")).toObject()
                     .value(QStringLiteral("nextSequence")).toInteger(), 8);
        // The debounce started by setting the config comes due here and must not write again.
        f->settle();
        QCOMPARE(f->defaults.writeCount(), 1);

        // At the largest number the sequence stays put instead of wrapping to negative codes.
        config.nextSequence = std::numeric_limits<qint64>::max();
        s.setProductCodeConfig(config);
        s.consumeNextProductCode();
        QCOMPARE(s.productCodeConfig().nextSequence, std::numeric_limits<qint64>::max());
    }
};

RUDIRU_TEST(StorePersistenceTest);

#include "tst_store_persistence.moc"
