/*
 * Checks the QR sheet's view model without a window, by reading results from the store, the fakes
 * and the model's signals. Giving the sheet a store starts a card render in the background, and
 * album scans also finish there, so tests wait before they look at a card or a scan's outcome. A
 * picked file that holds a recipe is applied and saved, and the sheet asks to close; any other
 * file in the rows leaves just a toast and the recipe unchanged.
 */
#include "DeckFixture.h"
#include "support/TestData.h"
#include "RudiruTest.h"

#include "platform/BackgroundTask.h"
#include "platform/Pasteboard.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareService.h"
#include "services/QRRecipeCodec.h"
#include "screens/deck/QRRecipeModalModel.h"
#include "support/HostileImages.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

using DeckFixture::qrOf;
using DeckFixture::recipeWith;
using DeckFixture::screenshotWith;

// The QR sheet's view model: card render, copy, share, save, album scans and applying a recipe.
class QRSheetTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    FakePasteboard pasteboard;
    FakeShareService share;
    FakePhotoPicker picker;

    AppStateStore &store() { return *f->store; }
    // The caller owns the sheet as a local, so it is gone before cleanup resets the fixture and
    // with it the store it points to.
    std::unique_ptr<QRRecipeModalModel> openSheet()
    {
        auto sheet = std::make_unique<QRRecipeModalModel>();
        sheet->setStore(&store());
        return sheet;
    }
    // Until every render and scan the sheet started has handed its result back.
    static void waitForSheet(QRRecipeModalModel &)
    {
        // Waits for all background work, not for one sheet's alone.
        BackgroundTask::waitForIdle();
    }

private slots:
    void init()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        f->start();
        Pasteboard::setCurrent(&pasteboard);
        ShareService::setCurrent(&share);
        PhotoPicker::setCurrent(&picker);
    }
    void cleanup()
    {
        // The store goes while the fakes are still current, as they were while it was in use.
        f.reset();
        PhotoPicker::setCurrent(nullptr);
        ShareService::setCurrent(nullptr);
        Pasteboard::setCurrent(nullptr);
    }

    void theCardCarriesTheRecipeAndKeepsOnlyTheNewest()
    {
        auto sheet = openSheet();
        // Counts finished cards. Opening the sheet began one render and the new recipe below
        // changes the key, so two are started but one signal is expected: the outdated card must
        // not land, not even for a moment.
        QSignalSpy landed(sheet.get(), &QRRecipeModalModel::cardImageChanged);
        // A second key before the first render lands: only the newest card is kept.
        store().setActiveRecipe(recipeWith("shop_clean_white", 64, "Counter Light"));
        waitForSheet(*sheet);
        QCOMPARE(landed.size(), 1);
        QCOMPARE(sheet->cardImage().size(), QSize(900, 1180));
        // Reads the code back out of the rendered picture, which proves that the card can be
        // scanned and holds the second recipe.
        const auto read = QRRecipeCodec::detectRecipe(imagekit::Image(sheet->cardImage()));
        QVERIFY(read);
        QCOMPARE(read->name, QStringLiteral("Counter Light"));

        // A slider change keeps the card (the key holds id, preset and shop name).
        DloRecipe tuned = store().activeRecipe();
        // This value is not part of the key, so no new render may be announced, although the
        // recipe itself has changed.
        tuned.deYellow = 3;
        QSignalSpy started(sheet.get(), &QRRecipeModalModel::cardRenderStarted);
        store().setActiveRecipe(tuned);
        QCOMPARE(started.size(), 0);
    }

    void aBlankShopNamePrintsThePlaceholder()
    {
        const DloRecipe recipe = DloRecipe::defaultProductRecipe();
        const QImage photo = QRRecipeModalModel::cardPhoto(QImage());
        QVERIFY(!photo.isNull());
        // Whole pictures are compared: a name of three spaces must print exactly what the
        // placeholder prints.
        QCOMPARE(QRRecipeModalModel::renderCard(recipe, photo, QStringLiteral("   ")),
                 QRRecipeModalModel::renderCard(recipe, photo, QStringLiteral("DURADU ZIVERE")));
        // Without this the test above would also pass if the shop name were never drawn at all.
        QVERIFY(QRRecipeModalModel::renderCard(recipe, photo, QStringLiteral("Nha Tho"))
                != QRRecipeModalModel::renderCard(recipe, photo, QStringLiteral("   ")));
    }

    void copyShareAndSave()
    {
        auto sheet = openSheet();
        // Copy works before any card.
        sheet->copyLink();
        QCOMPARE(pasteboard.text(), QRRecipeCodec::encodePayload(store().activeRecipe()));
        QCOMPARE(store().toastMessage().value_or(QString()), QStringLiteral("Recipe link copied"));
        // No event has been handled since the sheet opened, so there is no card yet and sharing
        // must do nothing, while copying needs only the active recipe.
        sheet->shareCard();
        QVERIFY(share.shared().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(sheet->hasCard(), RudiruTest::kWaitLimitMs);
        sheet->shareCard();
        QCOMPARE(share.shared().size(), 1);
        // One share holds two items in this order: the card's picture, then the recipe link as
        // text.
        QCOMPARE(share.shared()[0].size(), 2);
        QCOMPARE(share.shared()[0][0].image, sheet->cardImage());
        QCOMPARE(share.shared()[0][1].text, QRRecipeCodec::encodePayload(store().activeRecipe()));

        sheet->saveCard();
        // The flag must be up as soon as the call returns and must drop when the save ends,
        // whether it worked or, as further down, was denied.
        QVERIFY(sheet->savingCard());
        QTRY_VERIFY(!sheet->savingCard());
        QCOMPARE(store().toastMessage(), std::optional(L10n::t(QStringLiteral("editor.savedToast"), store().language())));

        // Withdraws the right to add photos, so the second save fails. The language changes as
        // well, to show that the toast follows the store's language at that moment.
        f->library.setAuthorization(PhotoAccessLevel::AddOnly, PhotoAuthorization::Denied);
        store().setLanguage(DloLanguage::vi);
        sheet->saveCard();
        QTRY_VERIFY(!sheet->savingCard());
        QCOMPARE(store().toastMessage().value_or(QString()),
                 QStringLiteral("Chưa thể lưu thẻ QR — vui lòng cấp quyền Thư viện Ảnh"));
    }

    void albumScans_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("toastKey"); // its "%@" is the picked file's name
        QTest::addColumn<bool>("applies");
        const QString link = QRRecipeCodec::encodePayload(recipeWith("food_citrus_pop", 57, "Window Light"));
        // The web code comes first in the picture, so the scan has to look past it to the recipe
        // code.
        QTest::newRow("screenshot with a recipe code")
            << TestData::encoded(screenshotWith({qrOf(QStringLiteral("https://example.com/menu")), qrOf(link)})) << "qr.appliedToast" << true;
        QTest::newRow("web link code") << TestData::encoded(screenshotWith({qrOf(QStringLiteral("https://example.com"))}))
                                       << "qr.invalidQR" << false;
        QTest::newRow("no code") << TestData::encoded(screenshotWith({})) << "qr.invalidQR" << false;
        QTest::newRow("not a picture") << QByteArray("%PDF-1.4 not a photo") << "picker.refusedNotPhoto" << false;
        const QByteArray shot = TestData::encoded(screenshotWith({qrOf(link)}));
        // Half of a valid file: it still starts like a picture, so it must be called damaged
        // rather than not a photo.
        QTest::newRow("cut short") << shot.left(shot.size() / 2) << "batch.importDamaged" << false;
        // A tiny file whose header claims 20000 by 20000, which is 400 million pixels or 1.6 GB at
        // four bytes each. It has to be refused for its claimed size.
        QTest::newRow("2 kB claiming 400 MP") << hostile::progressiveJpegBomb(QSize(20000, 20000))
                                              << "picker.refusedTooManyPixels" << false;
    }
    void albumScans()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, toastKey);
        QFETCH(bool, applies);
        auto sheet = openSheet();
        QSignalSpy dismissed(sheet.get(), &QRRecipeModalModel::dismissRequested);
        // Kept to show that a refused file leaves the active recipe exactly as it was.
        const DloRecipe before = store().activeRecipe();
        const int savedBefore = int(store().savedRecipes().size());

        sheet->scanFromAlbum();
        QVERIFY(picker.pending());
        QCOMPARE(picker.requests().last().filter, PickerFilter::Images);
        // The fake hands over the bytes themselves, with no path; the name "shot" is what the
        // toast text is filled with.
        picker.respond({PickedMedia{PickedMediaType::Image, QString(), bytes, QStringLiteral("shot")}});
        waitForSheet(*sheet);
        QCOMPARE(store().toastMessage(), std::optional(L10n::tf(toastKey, store().language(), QStringLiteral("shot"))));
        QCOMPARE(dismissed.size(), applies ? 1 : 0);
        if (applies) {
            QCOMPARE(store().activeRecipe().name, QStringLiteral("Window Light"));
            QCOMPARE(store().activeRecipe().strength, 57.0);
            // The strength is also remembered for the recipe's preset, not just in the recipe.
            QCOMPARE(store().perPresetStrengths().value(store().activeRecipe().presetId), 57.0);
            QCOMPARE(store().savedRecipes().size(), savedBefore + 1);
            QCOMPARE(store().savedRecipes().first().id, store().activeRecipe().id);
            // The whole list is compared, so an extra haptic would fail the row too.
            QCOMPARE(f->haptics.played(), QList<HapticFeedback>{HapticFeedback::Success});
        } else {
            QCOMPARE(store().activeRecipe(), before);
            QCOMPARE(f->haptics.played(), QList<HapticFeedback>{HapticFeedback::LightImpact});
        }
    }

    void appliedRecipesAreKeptBeyondTheSaveCap()
    {
        // Fills the list to 24; the loop ends only because each save below that number adds a row.
        while (store().savedRecipes().size() < 24)
            store().saveCurrentAsRecipe();
        auto sheet = openSheet();
        // Encoded and decoded again, so the sheet gets the recipe as a scan would deliver it.
        auto recipe = QRRecipeCodec::decodePayload(QRRecipeCodec::encodePayload(recipeWith("shop_clean_white", 70)));
        QVERIFY(recipe);
        // This takes the list from 24 to 25, past what a normal save may keep; the second call
        // finds the recipe there and leaves it at 25.
        sheet->applyDecodedRecipe(*recipe);
        QCOMPARE(store().savedRecipes().size(), 25);
        // Applying the same recipe again does not add it twice.
        sheet->applyDecodedRecipe(*recipe);
        QCOMPARE(store().savedRecipes().size(), 25);
    }

    void modes()
    {
        auto sheet = openSheet();
        QCOMPARE(sheet->mode(), 0);
        QSignalSpy changed(sheet.get(), &QRRecipeModalModel::modeChanged);
        // Picking the mode already shown sends no change signal but still plays its haptic, so two
        // are expected at the end.
        sheet->selectMode(0);
        QCOMPARE(changed.size(), 0);
        sheet->selectMode(1);
        QCOMPARE(sheet->mode(), 1);
        // The outer brackets keep the comma in the list from splitting the macro's argument.
        QCOMPARE(f->haptics.played(), (QList<HapticFeedback>{HapticFeedback::Selection, HapticFeedback::Selection}));
    }
};

RUDIRU_TEST(QRSheetTest);
#include "tst_qr_sheet.moc"
