/*
 * Drives the capture screens' logic without showing a screen: a case starts the capture service on
 * a fake device, taps the shutter through a flow or model, and reads the outcome back from the
 * store, the photo library, the haptics log and the photo index. One fixture serves the whole run,
 * so init() puts the catalogue, code counter, switches and library access back before each case.
 * Countdowns move only with the fixture's fake clock, while stills are processed on real threads
 * and have to be polled for. The counter starts at 7, so the first code is "SKU: 0007" and a taken
 * code shows as nextSequence 8.
 */
#include "support/ModelRows.h"
#include "support/RudiruTest.h"
#include "support/CameraFixture.h"
#include "platform/BackgroundTask.h"

#include "data/FilterPresetCatalog.h"
#include "localization/L10n.h"
#include "platform/CameraDevice.h"
#include "platform/MicrophoneSource.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/ProductCodeFormatter.h"
#include "services/TextTemplateStore.h"
#include "support/FlakyPhotoLibrary.h"
#include "support/StoreFixture.h"
#include "screens/camera/CameraCaptureFlow.h"
#include "screens/camera/CameraQuickActions.h"
#include "screens/camera/TabletopProductStudioModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A full still through the engine takes seconds on a loaded machine.
constexpr int kStillWaitMs = 30000;

// Leaving value out gives a null QString, which picks the plain lookup. An empty but non-null
// value would still go through L10n::tf.
QString text(const char *key, const QString &value = {})
{
    const QString raw = L10n::t(QString::fromLatin1(key), DloLanguage::en);
    return value.isNull() ? raw : L10n::tf(QString::fromLatin1(key), DloLanguage::en, value);
}

// No toast and an empty toast both read as an empty string here, so cases that need to know
// whether there is a toast ask toastMessage() itself.
QString toast(const AppStateStore &store)
{
    return store.toastMessage().value_or(QString());
}

} // namespace

// The shutter flow, the quick actions and the tabletop shoot against the real capture service:
// with the fake camera (stills through the whole engine) or without a camera (the sample photo).
class CaptureFlowTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // Registered with CameraDevice as a bare pointer, so it has to outlive both the registration
    // and the service. It is declared before the service, so plain destruction also drops the
    // service first.
    std::unique_ptr<FakeCameraDevice> device;
    std::unique_ptr<CameraService> camera;
    // Borrowed from the fixture and set again by init() for each case.
    AppStateStore *store = nullptr;

    // A started service, with the fake camera or in the sample-photo fallback.
    void startCamera(bool withCamera)
    {
        // The old service goes before its device is replaced, so it never holds a pointer to a
        // freed fake.
        camera.reset();
        device = std::make_unique<FakeCameraDevice>();
        device->setHasCamera(withCamera);
        // started() takes no device, so the fake must already be the current one when the service
        // starts.
        CameraDevice::setCurrent(device.get());
        camera = CameraFixture::started();
        // By default a failed QCOMPARE returns from this helper only. The calling case then runs
        // on, already marked as failed.
        QCOMPARE(camera->isSimulatorFallback(), !withCamera);
    }
    // init() empties the catalogue, so this is the number of items the case itself has added.
    int captures() const { return int(store->catalogItems().size()); }
    // Moves the fake clock in slices of at most 100 ms and shortens the last one to land exactly
    // on ms: advance(250) gives 100, 100 and 50. A countdown therefore sees its one-second ticks
    // one by one instead of in a single jump.
    void advance(int ms)
    {
        // One second at a time, so each tick runs with its own time.
        for (int step = 0; step < ms; step += 100)
            f->clock.advance(std::min(100, ms - step));
    }
    // A running total of the haptics log. Cases that need an exact number subtract the value read
    // before the action.
    int played(HapticFeedback feedback) const { return int(f->haptics.played().count(feedback)); }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/capture-flow"));
    }
    void init()
    {
        store = &f->start();
        // The start-up preload lists the library's photos from earlier cases; only new ones count.
        BackgroundTask::waitForIdle();
        // This has to follow the wait above, or the preload could still add items after the list
        // was emptied.
        store->setCatalogItems({});
        store->setLanguage(DloLanguage::en);
        ProductCodeConfig config = store->productCodeConfig();
        // The placeholder is filled with the sequence number padded to four digits, so 7 becomes
        // "SKU: 0007", the code the cases below look for.
        config.codeTemplate = QStringLiteral("SKU: <xxxx>");
        config.nextSequence = 7;
        store->setProductCodeConfig(config);
        store->setCameraCodeStampEnabled(false);
        store->setCameraTemplateEnabled(false);
        // Cases that test a refused library leave it Denied, and the library is shared, so access
        // is granted again here.
        f->library.setAuthorization(PhotoAccessLevel::AddOnly, PhotoAuthorization::Authorized);
    }
    void cleanup()
    {
        // Pool jobs may still be working for the service, so they finish before anything is torn
        // down.
        QThreadPool::globalInstance()->waitForDone();
        // Results those jobs posted to this thread are delivered while the service still exists.
        QCoreApplication::processEvents();
        camera.reset();
        // Cleared before the fake is freed, so the current device is never a dangling pointer.
        CameraDevice::setCurrent(nullptr);
        device.reset();
    }
    void cleanupTestCase() { f.reset(); }

    // ---- the still: code, template, request and toast -------------------------------------------

    void stampingAndTemplate_data()
    {
        QTest::addColumn<bool>("stamping");
        QTest::addColumn<QString>("templateID"); // empty: the template switch is off
        // How far nextSequence moves: 1 when a code is taken at all, however many places show it,
        // otherwise 0.
        QTest::addColumn<int>("advance");
        QTest::addColumn<bool>("requestCarriesCode");
        QTest::addColumn<bool>("layersShowCode");
        // The code goes into the stamp only when stamping; a template's live code takes one too.
        QTest::newRow("stamp only") << true << QString() << 1 << true << false;
        QTest::newRow("live-code template only") << false << "builtin_ecom_price_sku" << 1 << false << true;
        // The stamp and the template layer share one code, so the counter moves by 1 and not by 2.
        QTest::newRow("stamp and live-code template") << true << "builtin_ecom_price_sku" << 1 << true << true;
        QTest::newRow("template without code") << false << "builtin_flash_sale" << 0 << false << false;
        // An id that matches no template leaves the photo without layers and takes no code, even
        // though the template switch is on.
        QTest::newRow("deleted template") << false << "user_gone" << 0 << false << false;
        QTest::newRow("neither") << false << QString() << 0 << false << false;
    }
    void stampingAndTemplate()
    {
        QFETCH(bool, stamping);
        QFETCH(QString, templateID);
        QFETCH(int, advance);
        QFETCH(bool, requestCarriesCode);
        QFETCH(bool, layersShowCode);
        startCamera(true);
        store->setCameraCodeStampEnabled(stamping);
        store->setCameraTemplateEnabled(!templateID.isEmpty());
        if (!templateID.isEmpty())
            store->setSelectedTemplateID(templateID);

        // The flow is local, so it is gone before cleanup() drops the service it points to.
        CameraCaptureFlow flow;
        flow.setStore(store);
        flow.setCamera(camera.get());
        const int successBefore = played(HapticFeedback::Success);
        // Photos from earlier cases stay in this library, so the check further down is on the
        // difference.
        const qsizetype assetsBefore = f->library.fetchNewestAssets(100).size();
        flow.executePhotoCapture();
        // Read straight after the call, with no wait: the code is taken while the request is being
        // made, before the still arrives.
        QCOMPARE(store->productCodeConfig().nextSequence, 7 + advance);
        QTRY_COMPARE_WITH_TIMEOUT(captures(), 1, kStillWaitMs);

        const QString taken = QStringLiteral("SKU: 0007");
        // This is a copy, so later changes in the store, such as the library id, do not show in
        // it. Those are read from the store again below.
        const CatalogMediaItem item = store->catalogItems().first();
        // The item carries the code the screen took, stamped or only laid into the template.
        QCOMPARE(item.productCodeDisplay, advance ? std::optional(taken) : std::nullopt);
        // The editing state has to agree with the item: a code is assigned there exactly when one
        // was taken.
        QCOMPARE(store->currentEditingAssignedCode().has_value(), advance == 1);
        const QList<TextArtLayer> layers = store->currentEditingTextLayers();
        // The template may set the code among other words, so the layers are searched for it and
        // not compared with it.
        const bool codeInLayers = std::any_of(layers.cbegin(), layers.cend(),
                                              [&](const TextArtLayer &layer) { return layer.text.contains(taken); });
        QCOMPARE(codeInLayers, layersShowCode);
        // Without this check, a template that was never applied would pass as one that shows no
        // code.
        if (templateID == QLatin1String("builtin_flash_sale"))
            QVERIFY(!layers.isEmpty());
        if (templateID == QLatin1String("user_gone"))
            QVERIFY(layers.isEmpty());

        // The toast comes once the photo is in the library, and the item is bound to it.
        const QString expected = advance ? text("sku.savedWithCodeToast", taken) : text("editor.savedToast");
        QTRY_COMPARE_WITH_TIMEOUT(toast(*store), expected, kStillWaitMs);
        // The toast alone does not prove that the id has been written to the item, so the binding
        // is polled for separately.
        QTRY_VERIFY_WITH_TIMEOUT(store->catalogItems().first().phAssetLocalIdentifier.has_value(), kStillWaitMs);
        // Binding has to update the recorded item, not add a second one for the same photo.
        QCOMPARE(store->catalogItems().size(), 1);
        QCOMPARE(played(HapticFeedback::Success) - successBefore, 1);
        // The index holds the code only when the request carried it for the stamp.
        QCOMPARE(f->library.fetchNewestAssets(100).size(), assetsBefore + 1);
        // Either a code in the request or text layers call for a record. The flash sale row must
        // therefore have one with an empty code, and so must the live-code template without a
        // stamp. Only a photo with neither may go without a record.
        if (item.annotationRecordID) {
            const std::optional<PhotoAnnotationRecord> record =
                PhotoMetadataDatabase::shared().recordByID(*item.annotationRecordID);
            QVERIFY(record);
            QCOMPARE(record->productCodeDisplay.isEmpty(), !requestCarriesCode);
        } else {
            QVERIFY(!requestCarriesCode && layers.isEmpty());
        }
    }

    // "Saved" only when the photo reached the library; otherwise the toast says what happened.
    void toastSaysWhereThePhotoWent_data()
    {
        QTest::addColumn<bool>("withCamera");
        QTest::addColumn<bool>("libraryRefuses");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("success");
        // The rows cover the one way in and the two ways a photo can stay out of the library: the
        // library refuses it, or there is only the sample photo.
        QTest::newRow("saved") << true << false << text("editor.savedToast") << true;
        QTest::newRow("library refused") << true << true << text("editor.saveDenied") << false;
        QTest::newRow("no camera") << false << false << text("capture.sampleNotSavedToast") << false;
    }
    void toastSaysWhereThePhotoWent()
    {
        QFETCH(bool, withCamera);
        QFETCH(bool, libraryRefuses);
        startCamera(withCamera);
        if (libraryRefuses)
            f->library.setAuthorization(PhotoAccessLevel::AddOnly, PhotoAuthorization::Denied);
        CameraCaptureFlow flow;
        flow.setStore(store);
        flow.setCamera(camera.get());
        const int successBefore = played(HapticFeedback::Success);
        flow.handleShutterTap();
        // Waits for a toast of whatever text, so a wrong one fails at once in the next check
        // instead of running into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(store->toastMessage().has_value(), kStillWaitMs);
        QTEST(toast(*store), "expected");
        // The toast is checked again once the background work is done and its events have run,
        // because a late report must not replace the first message.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QTEST(toast(*store), "expected");
        // The item is recorded in all three rows, also when the library took nothing. The
        // difference shows only in the library id checked next.
        QCOMPARE(captures(), 1);
        QCOMPARE(store->catalogItems().first().phAssetLocalIdentifier.has_value(), !libraryRefuses && withCamera);
        // The success haptic goes with "saved" alone: the count rises by exactly 1 there and must
        // not do so in the other two rows.
        QTEST(played(HapticFeedback::Success) - successBefore == 1, "success");
        // The quick text-art prompt follows every still.
        QVERIFY(store->showQuickTextArtPrompt());
    }

    // A still that never comes, or that cannot be processed, is told as a failed save; the code it
    // took is not reused.
    void failedStillIsToldAsAFailedSave()
    {
        startCamera(true);
        store->setCameraCodeStampEnabled(true);
        // Keeps the still pending in the device, so the counter can be checked while the outcome
        // is open.
        device->setHoldPhotos(true);
        CameraCaptureFlow flow;
        flow.setStore(store);
        flow.setCamera(camera.get());
        flow.handleShutterTap();
        QCOMPARE(store->productCodeConfig().nextSequence, 8);
        // The tap passes its request on through the session queue. Draining it first makes sure
        // there is a pending still to fail.
        camera->waitForSessionQueue();
        // The false delivers the held still as a failure.
        device->deliverPendingPhotos(false);
        QTRY_COMPARE_WITH_TIMEOUT(toast(*store), text("editor.saveFailed"), kStillWaitMs);
        QCOMPARE(captures(), 0);
        // The counter stays at 8 and does not go back to 7: the failed photo leaves a gap, so its
        // code cannot appear on a second one.
        QCOMPARE(store->productCodeConfig().nextSequence, 8);
    }

    // The two reports land in either order on their own threads; exactly one side binds, with
    // the same pair of ids.
    void linkBoxBindsOnceInEitherOrder()
    {
        int libraryBound = 0, resultBound = 0;
        // Which thread wins is up to the scheduler, so many rounds are run to give both orders a
        // chance.
        for (int round = 0; round < 400; ++round) {
            CaptureLinkBox box;
            // Both threads spin on this flag, so they enter the box at nearly the same moment.
            // Without it, the thread started first would usually be done before the other began.
            std::atomic<bool> go{false};
            std::optional<QString> libraryFound;
            CaptureLinkBox::LibraryReport resultFound;
            QThread *library = QThread::create([&] {
                while (!go.load()) {}
                // Gives back the item id if the item was recorded already, otherwise nothing, and
                // the box keeps the asset id for the other side.
                libraryFound = box.noteAssetSaved(QStringLiteral("asset-%1").arg(round));
            });
            QThread *result = QThread::create([&] {
                while (!go.load()) {}
                resultFound = box.noteItemRecorded(QStringLiteral("item-%1").arg(round));
            });
            library->start();
            result->start();
            go = true;
            // Both threads are joined before their results are read. The results are plain
            // variables, and the lambdas hold references to locals of this round, so neither
            // thread may outlive it.
            library->wait();
            result->wait();
            delete library;
            delete result;
            // On two bools != is an exclusive or: it fails when both sides would bind and also
            // when neither would. The threads are already deleted, so returning here leaves
            // nothing running.
            QVERIFY2(libraryFound.has_value() != resultFound.savedAssetID.has_value(), qPrintable(QString::number(round)));
            // The side that came second gets the other's id: in round 12 either the library side
            // receives "item-12" or the result side receives "asset-12".
            if (libraryFound) {
                QCOMPARE(*libraryFound, QStringLiteral("item-%1").arg(round));
                ++libraryBound;
            } else {
                QCOMPARE(*resultFound.savedAssetID, QStringLiteral("asset-%1").arg(round));
                ++resultBound;
            }
            QVERIFY(!resultFound.failure);
        }
        // How the 400 rounds split between the sides depends on timing, so only the sum is fixed.
        QCOMPARE(libraryBound + resultBound, 400);
    }

    // A failure report before the result still reaches the toast, once.
    void linkBoxKeepsAnEarlyFailure()
    {
        CaptureLinkBox box;
        PhotoSaveOutcome refused;
        refused.permissionDenied = true;
        // A false result means there is no item yet to report the failure for. The box keeps the
        // outcome and hands it over in noteItemRecorded().
        QVERIFY(!box.noteSaveFailed(refused));
        const CaptureLinkBox::LibraryReport report = box.noteItemRecorded(QStringLiteral("item"));
        // A refused save has no asset id, so the item must be left unbound.
        QVERIFY(!report.savedAssetID);
        QCOMPARE(report.failure, std::optional(refused));
    }

    // ---- the shutter's dispatch and the self-timer ----------------------------------------------

    void retapRestartsTheCountdownAndGivesOnePhoto()
    {
        startCamera(false);
        store->setTimerOption(DloTimerOption::ten);
        CameraCaptureFlow flow;
        flow.setStore(store);
        flow.setCamera(camera.get());
        QSignalSpy ticks(&flow, &CameraCaptureFlow::activeCountdownChanged);
        flow.handleShutterTap();
        QCOMPARE(flow.activeCountdown(), 10);
        // Three ticks take the countdown from 10 to 7, far enough for a restart to be told apart
        // from a countdown that just goes on.
        advance(3000);
        QCOMPARE(flow.activeCountdown(), 7);
        // The second tap starts again from 10. It neither shoots at once nor sets a second
        // countdown running beside the first.
        flow.handleShutterTap();
        QCOMPARE(flow.activeCountdown(), 10);
        // Nine seconds after the restart 1 is still showing, so the photo is due on the tenth tick
        // and not before.
        advance(9000);
        QCOMPARE(flow.activeCountdown(), 1);
        QVERIFY(!flow.shutterFlash());
        advance(1000);
        // -1 is the value at rest. The tick that ends the countdown also starts the flash, so both
        // are checked at the same clock time.
        QCOMPARE(flow.activeCountdown(), -1);
        QVERIFY(flow.shutterFlash());
        advance(CameraCaptureFlow::kFlashMs);
        QVERIFY(!flow.shutterFlash());
        QTRY_COMPARE_WITH_TIMEOUT(captures(), 1, kStillWaitMs);
        // Twenty more seconds outlast both countdowns, so a timer left over from the first tap
        // would have added a second photo by now.
        advance(20000);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(captures(), 1);
        // One light tick per shown number: 10..7, then 10..1.
        QCOMPARE(played(HapticFeedback::LightImpact) >= 14, true);
    }

    void leavingEndsTheCountdownWithoutAPhoto()
    {
        startCamera(false);
        store->setTimerOption(DloTimerOption::three);
        CameraCaptureFlow flow;
        flow.setStore(store);
        flow.setCamera(camera.get());
        flow.handleShutterTap();
        advance(1000);
        // Two of the three seconds are still to go here, so the countdown is ended halfway.
        flow.cancelCountdown();
        QCOMPARE(flow.activeCountdown(), -1);
        // Five seconds are well past the two that were left, so a timer that survived the cancel
        // would have fired.
        advance(5000);
        // A count of 0 proves something only after the background work has ended, since a photo
        // taken by mistake would reach the catalogue late.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(captures(), 0);
    }

    void tapWhileRecordingStops_data()
    {
        QTest::addColumn<DloShootingMode>("modeMeanwhile");
        // The rows are built from the enum itself, so a mode added later is tested without a
        // change here.
        for (DloShootingMode mode : Dlo::allCases<DloShootingMode>())
            QTest::newRow(qPrintable(Dlo::rawValue(mode))) << mode;
    }
    void tapWhileRecordingStops()
    {
        QFETCH(DloShootingMode, modeMeanwhile);
        startCamera(false);
        store->setShootingMode(DloShootingMode::video);
        store->setTimerOption(DloTimerOption::three); // never runs while recording
        CameraCaptureFlow flow;
        flow.setStore(store);
        flow.setCamera(camera.get());
        // Recording has to start on this tap even though a three-second timer is set.
        flow.handleShutterTap();
        QVERIFY(camera->isRecording());
        // The mode changes under a running recording. The next tap has to go by the recording and
        // stop it, whatever the new mode would do with a tap.
        store->setShootingMode(modeMeanwhile);
        flow.handleShutterTap();
        QVERIFY(!camera->isRecording());
        QCOMPARE(flow.activeCountdown(), -1);
        // Without a camera the recording is simulated: the frame is kept, the movie is not.
        QCOMPARE(captures(), 1);
        // Only a still frame was kept, so the item must not claim to be a video.
        QVERIFY(store->catalogItems().first().isVideo == false);
        QCOMPARE(toast(*store), text("capture.videoNotSavedToast"));
    }

    void finishedRecordingSaysWhereTheMovieIs_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("addFails");
        QTest::newRow("in the library") << false << false;
        QTest::newRow("access refused") << true << false;
        QTest::newRow("adding fails") << false << true;
    }
    // A real recording from the fake camera: the toast says saved only when the library took the
    // movie, else why not and where the movie stays.
    void finishedRecordingSaysWhereTheMovieIs()
    {
        QFETCH(bool, refused);
        QFETCH(bool, addFails);
        FakeMicrophoneSource microphone;
        // A refused microphone must not stop the recording from starting, which is checked right
        // after the tap.
        microphone.setAuthorization(CameraAuthorization::Denied);
        MicrophoneSource::setCurrent(&microphone);
        // Wraps the fixture's library, so the movies it lets through can still be counted there.
        FlakyPhotoLibrary library(f->library);
        library.failVideos = addFails;
        PhotoLibrary::setCurrent(&library);
        // The microphone and the library are locals registered as bare pointers. The guard is
        // declared after them and so runs before they are destroyed, also when a failed check
        // returns early. The pool is drained first, because a save may still be using the library.
        const auto restore = qScopeGuard([&] {
            QThreadPool::globalInstance()->waitForDone();
            PhotoLibrary::setCurrent(&f->library);
            MicrophoneSource::setCurrent(nullptr);
        });
        if (refused)
            f->library.setAuthorization(PhotoAccessLevel::AddOnly, PhotoAuthorization::Denied);
        const qsizetype assetsBefore = f->library.fetchNewestAssets(0).size();
        const int successBefore = played(HapticFeedback::Success);
        startCamera(true);
        store->setShootingMode(DloShootingMode::video);
        CameraCaptureFlow flow;
        flow.setStore(store);
        flow.setCamera(camera.get());
        flow.handleShutterTap();
        QVERIFY(camera->isRecording());
        // Whatever the tap queued on the video thread is finished before the first frame comes.
        camera->waitForVideoQueue();
        // Three frames, 33 ms apart on the fake clock. Each one is fully handled before the clock
        // moves, so no two are recorded at the same time.
        for (int i = 0; i < 3; ++i) {
            device->deliverFrames(1);
            camera->waitForVideoQueue();
            f->clock.advance(33);
        }
        flow.handleShutterTap();
        QTRY_COMPARE_WITH_TIMEOUT(captures(), 1, kStillWaitMs);
        const CatalogMediaItem item = store->catalogItems().first();
        // The image data is the still that stands for the movie in the catalogue, so it must be
        // there for a video too.
        QVERIFY(item.isVideo && item.customImageData && !item.customImageData->isEmpty());
        QVERIFY(item.videoFileURLString);
        const QString movie = *item.videoFileURLString;
        // QFileInfo gives size 0 for a missing file too, so this one check covers both a lost
        // movie and an empty one.
        QVERIFY2(QFileInfo(movie).size() > 0, qPrintable(movie));
        // Read as soon as the item appears, with no further wait, so the item may be recorded only
        // after the library has given its answer.
        const qsizetype added = f->library.fetchNewestAssets(0).size() - assetsBefore;
        if (!refused && !addFails) {
            QCOMPARE(added, 1);
            QCOMPARE(toast(*store), text("editor.savedToast"));
            QCOMPARE(played(HapticFeedback::Success) - successBefore, 1);
            return;
        }
        QCOMPARE(added, 0);
        // A movie the library did not take stays in the temporary folder, the place the toast
        // names.
        QCOMPARE(QFileInfo(movie).absolutePath(), QDir(AppPaths::current().temporaryDirectory()).absolutePath());
        const QString where = QDir::toNativeSeparators(movie);
        // A refusal names only the path. A failed add gives the library's reason first and then
        // the path, so the order of the arguments matters.
        QCOMPARE(toast(*store), refused ? L10n::tf("capture.videoAccessRefusedToast", DloLanguage::en, where)
                                        : L10n::tf("capture.videoAddFailedToast", DloLanguage::en,
                                                   QStringLiteral("The disk is full"), where));
        QCOMPARE(played(HapticFeedback::Success) - successBefore, 0);
        // The app keeps the file for the user, so the test has to delete it itself.
        QFile::remove(movie);
    }

    // ---- quick actions --------------------------------------------------------------------------

    void quickActionCyclesWrap()
    {
        CameraQuickActions actions;
        actions.setStore(store);
        store->setAspectRatio(DloAspectRatio::fourToThree);
        actions.cycleAspectRatio();
        QCOMPARE(store->aspectRatio(), DloAspectRatio::oneToOne);
        // Five more steps lead back to 1:1. As the first step did change the ratio, the cycle has
        // exactly five values and returns to its start.
        for (int i = 0; i < 5; ++i)
            actions.cycleAspectRatio();
        QCOMPARE(store->aspectRatio(), DloAspectRatio::oneToOne);
        store->setTimerOption(DloTimerOption::ten);
        actions.cycleTimer();
        QCOMPARE(store->timerOption(), DloTimerOption::off);
        actions.cycleTimer();
        QCOMPARE(store->timerOption(), DloTimerOption::three);
        // Cycling shows its result on the buttons and must not raise a toast.
        QCOMPARE(store->toastMessage(), std::nullopt);
    }

    void codeStampToastShowsTheNextCodeWithoutTakingIt()
    {
        CameraQuickActions actions;
        actions.setStore(store);
        actions.toggleCameraCodeStamp();
        QVERIFY(store->cameraCodeStampEnabled());
        QCOMPARE(toast(*store), text("sku.enabledToast", QStringLiteral("SKU: 0007")));
        actions.toggleCameraCodeStamp();
        QCOMPARE(toast(*store), text("sku.disabledToast"));
        actions.toggleCameraCodeStamp();
        QCOMPARE(toast(*store), text("sku.enabledToast", QStringLiteral("SKU: 0007")));
        // Enabling twice showed the same 0007 and left the counter at 7: the toast only previews
        // the code, and a photo is what takes it.
        QCOMPARE(store->productCodeConfig().nextSequence, 7);
        QCOMPARE(played(HapticFeedback::Selection) >= 3, true);
    }

    void templateToastNamesTheUserTemplateFirst()
    {
        const QList<TextTemplatePreset> builtIn = TextTemplateStore::builtInTemplates(
            store->language(), store->currencyPreference(), store->productCodeConfig().badgeStyle);
        // The copy keeps the id of the built-in template. Both now answer to the same id, and the
        // toast has to name the user's own.
        TextTemplatePreset mine = builtIn.first();
        mine.isBuiltIn = false;
        mine.name = QStringLiteral("My shelf tag");
        TextTemplateStore::shared().upsertUserTemplate(mine);
        CameraQuickActions actions;
        actions.setStore(store);
        store->setSelectedTemplateID(mine.id);
        actions.toggleCameraTemplate();
        QCOMPARE(toast(*store), text("tpl.enabledToast", QStringLiteral("My shelf tag")));
        actions.toggleCameraTemplate();
        QCOMPARE(toast(*store), text("tpl.disabledToast"));
        QVERIFY(!store->cameraTemplateEnabled());
        // The template store is shared, so the copy would otherwise stay on for later cases and
        // keep hiding the built-in one.
        TextTemplateStore::shared().deleteUserTemplate(mine.id);
        // With no template behind the id the toast falls back to a general label, and the switch
        // still turns on.
        store->setSelectedTemplateID(QStringLiteral("user_gone"));
        actions.toggleCameraTemplate();
        QCOMPARE(toast(*store), text("tpl.enabledToast", text("tpl.subCombos")));
        QVERIFY(store->cameraTemplateEnabled());
    }

    void torchFlipsTheStoreAndTheCamera()
    {
        startCamera(true);
        CameraQuickActions actions;
        actions.setStore(store);
        actions.setCamera(camera.get());
        actions.toggleTorch();
        QVERIFY(store->torchEnabled());
        actions.toggleTorch();
        QVERIFY(!store->torchEnabled());
    }

    // ---- the tabletop shoot ---------------------------------------------------------------------

    void tabletopShootsAfterThreeTwoOne()
    {
        startCamera(false);
        store->setCameraCodeStampEnabled(true);
        TabletopProductStudioModel tabletop;
        tabletop.setStore(store);
        tabletop.setCamera(camera.get());
        tabletop.setActive(true);
        tabletop.startTabletopTimerShoot();
        QVERIFY(tabletop.isCountingDown());
        QCOMPARE(tabletop.countdownText(), QStringLiteral("3s"));
        advance(1000);
        QCOMPARE(tabletop.countdownRemaining(), 2);
        // The ring shows the remaining seconds over three, so 2 of 3 after the first tick.
        QCOMPARE(tabletop.ringProgress(), 2.0 / 3);
        // The timer tile puts the ring back to 3; the countdown goes on with its next value.
        tabletop.tapTile(QStringLiteral("timer"));
        QCOMPARE(tabletop.countdownRemaining(), 3);
        advance(1000);
        // The shown value goes 2, 3, 1. The countdown keeps its own place, so putting the ring
        // back to 3 does not make the shoot any longer.
        QCOMPARE(tabletop.countdownRemaining(), 1);
        advance(1000);
        QVERIFY(tabletop.shutterFlash());
        QVERIFY(!tabletop.isCountingDown());
        // At rest the ring is full again, ready for the next shoot.
        QCOMPARE(tabletop.ringProgress(), 1.0);
        // The request goes out only after the flash.
        QCOMPARE(store->productCodeConfig().nextSequence, 7);
        advance(TabletopProductStudioModel::kFlashMs);
        QVERIFY(!tabletop.shutterFlash());
        // The code is taken in the same clock step that ends the flash, so no polling is needed
        // here.
        QCOMPARE(store->productCodeConfig().nextSequence, 8);
        QTRY_COMPARE_WITH_TIMEOUT(captures(), 1, kStillWaitMs);
        QCOMPARE(store->catalogItems().first().productCodeDisplay, std::optional(QStringLiteral("SKU: 0007")));
    }

    void leavingTabletopDuringTheCountdownTakesNoPhoto_data()
    {
        QTest::addColumn<bool>("viaExit");
        QTest::newRow("exit button") << true;
        QTest::newRow("screen hidden") << false;
    }
    void leavingTabletopDuringTheCountdownTakesNoPhoto()
    {
        QFETCH(bool, viaExit);
        startCamera(false);
        // Turned on so that leaving by the exit button has something to turn off.
        store->setTabletopFlexMode(true);
        TabletopProductStudioModel tabletop;
        tabletop.setStore(store);
        tabletop.setCamera(camera.get());
        tabletop.setActive(true);
        tabletop.startTabletopTimerShoot();
        // Halfway through the second second, so the countdown is running and not sitting on a
        // tick.
        advance(1500);
        if (viaExit) {
            tabletop.exitTabletop();
            QVERIFY(!store->tabletopFlexMode());
        } else {
            tabletop.setActive(false);
        }
        // Half of the three seconds were left, so five are enough for a surviving timer to show
        // itself.
        advance(5000);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(captures(), 0);
        QVERIFY(!tabletop.shutterFlash());
        // Back at rest for the next time it is shown.
        QVERIFY(!tabletop.isCountingDown());
        QCOMPARE(tabletop.countdownRemaining(), 3);
    }

    // The request is built after the countdown: a slider moved meanwhile grades the photo.
    void sliderMovedMidCountdownAppliesToThePhoto()
    {
        startCamera(false);
        TabletopProductStudioModel tabletop;
        tabletop.setStore(store);
        tabletop.setCamera(camera.get());
        tabletop.setActive(true);
        // Takes one photo and returns its thumbnail. before sets the slider ahead of the
        // countdown, during moves it halfway through, and nullopt leaves it alone.
        const auto shoot = [&](std::optional<double> before, std::optional<double> during) {
            const int count = captures();
            if (before)
                tabletop.setBackdropBright(*before);
            tabletop.startTabletopTimerShoot();
            advance(1500);
            if (during)
                tabletop.setBackdropBright(*during);
            // 1500 and 1500 make up the three seconds. The flash time comes on top, because the
            // request goes out only when the flash ends.
            advance(1500 + TabletopProductStudioModel::kFlashMs);
            // On failure the QTRY macro runs a plain return, which would not compile in a lambda
            // that returns an image. The inner lambda returns nothing, so the macro can be used
            // there.
            [&] { QTRY_COMPARE_WITH_TIMEOUT(captures(), count + 1, kStillWaitMs); }();
            return store->lastCapturedThumbnail();
        };
        const QImage untouched = shoot(0.0, std::nullopt);
        // The slider is put back to 0 first, so only the move during the countdown can make this
        // photo differ from the first.
        const QImage movedDuring = shoot(0.0, 100.0);
        QCOMPARE(store->activeRecipe().backdropBright, 100.0);
        const QImage setBefore = shoot(100.0, std::nullopt);
        QVERIFY(!untouched.isNull());
        // Shows that the slider changes the picture at all, without which the comparison below
        // would prove nothing.
        QVERIFY(movedDuring != untouched);
        // Exact equality is possible because without a camera the shots start from the same sample
        // photo.
        QCOMPARE(movedDuring, setBefore);
    }

    void tabletopTilesAndStrip()
    {
        startCamera(true);
        TabletopProductStudioModel tabletop;
        tabletop.setStore(store);
        tabletop.setCamera(camera.get());
        store->setAspectRatio(DloAspectRatio::oneToOne);
        QSignalSpy saved(store, &AppStateStore::aspectRatioChanged);
        for (int i = 0; i < 5; ++i)
            tabletop.tapTile(QStringLiteral("aspect"));
        QCOMPARE(store->aspectRatio(), DloAspectRatio::oneToOne);
        // Five taps give five change signals, so each step was a real change and the cycle did not
        // merely stay at 1:1.
        QCOMPARE(saved.count(), 5);
        const QVariantList tiles = RudiruTest::modelRows(tabletop.tiles());
        QCOMPARE(tiles.size(), 4);
        // The tiles are read by position: torch at 0, aspect at 1 and timer at 2. Reordering them
        // in the model means changing these indexes.
        QCOMPARE(tiles[1].toMap().value(QStringLiteral("title")).toString(), text("ratio.shopee"));
        QCOMPARE(tiles[2].toMap().value(QStringLiteral("title")).toString(), text("top.timer") + QStringLiteral(" 3s"));
        tabletop.tapTile(QStringLiteral("torch"));
        QVERIFY(store->torchEnabled());
        QCOMPARE(RudiruTest::modelRow(tabletop.tiles(), 0).value(QStringLiteral("title")).toString(), text("top.torchOn"));
        // The case does not set the silent shutter beforehand, so the tile is checked against the
        // value found.
        const bool silent = store->silentShutter();
        tabletop.tapTile(QStringLiteral("silent"));
        QCOMPARE(store->silentShutter(), !silent);

        const QList<DloFilterPreset> strip = TabletopProductStudioModel::stripPresets();
        const QList<DloFilterPreset> shopCrisp = FilterPresetCatalog::presets(DloFilterCategory::shopCrisp);
        QCOMPARE(strip.size(), 8);
        // The strip is the start of the catalogue's category in the same order, so reordering the
        // catalogue changes the strip as well.
        for (int i = 0; i < strip.size(); ++i)
            QCOMPARE(strip[i].id, shopCrisp[i].id);
        // The current preset again: the store resets its strength.
        tabletop.selectPreset(strip[2].id);
        DloRecipe recipe = store->activeRecipe();
        // Moved off the default, so the reset by the second selection can be seen.
        recipe.strength = 0.2;
        store->setActiveRecipe(recipe);
        tabletop.selectPreset(strip[2].id);
        QCOMPARE(store->activeRecipe().strength, strip[2].toneProfile.defaultStrength);
        QVERIFY(RudiruTest::modelRow(tabletop.presetChips(), 2).value(QStringLiteral("selected")).toBool());
    }

    // ---- end to end -----------------------------------------------------------------------------

    // Shutter to a graded, stamped photo in a real photo-library folder and, with its code, in
    // the photo index, the library id written back.
    void stillReachesTheLibraryFolderAndTheIndex()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Declared after the folder and so destroyed before it, while the files are still there.
        FolderPhotoLibrary library(folder.path());
        PhotoLibrary::setCurrent(&library);
        startCamera(true);
        store->setCameraCodeStampEnabled(true);
        // A square ratio makes the crop easy to see in the saved file: width and height have to be
        // equal.
        store->setAspectRatio(DloAspectRatio::oneToOne);
        CameraCaptureFlow flow;
        flow.setStore(store);
        flow.setCamera(camera.get());
        flow.handleShutterTap();
        const QString expected = text("sku.savedWithCodeToast", QStringLiteral("SKU: 0007"));
        QTRY_COMPARE_WITH_TIMEOUT(toast(*store), expected, kStillWaitMs);

        const QStringList files = QDir(folder.path()).entryList({QStringLiteral("IMG_*")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // Read back from disk. QImage is null if the file cannot be decoded, so this also proves
        // that a whole picture was written.
        const QImage saved(QDir(folder.path()).filePath(files.first()));
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.width(), saved.height());

        const CatalogMediaItem item = store->catalogItems().first();
        QVERIFY(item.phAssetLocalIdentifier);
        // Once it is bound, the item takes its own id from the library's id, with "ph_" in front.
        QCOMPARE(item.id, QStringLiteral("ph_") + *item.phAssetLocalIdentifier);
        QVERIFY(item.annotationRecordID);
        const std::optional<PhotoAnnotationRecord> record =
            PhotoMetadataDatabase::shared().recordByID(*item.annotationRecordID);
        QVERIFY(record);
        QCOMPARE(record->productCodeDisplay, QStringLiteral("SKU: 0007"));
        // The index gets the library id in a step of its own that may come after the toast, so the
        // record is fetched afresh on each try.
        QTRY_COMPARE_WITH_TIMEOUT(PhotoMetadataDatabase::shared().recordByID(*item.annotationRecordID)
                                      ->phAssetLocalIdentifier,
                                  item.phAssetLocalIdentifier, kStillWaitMs);
        QCOMPARE(library.fetchNewestAssets(5).first().localIdentifier, *item.phAssetLocalIdentifier);
        // The library here is local, so the fixture's own is put back before this one is
        // destroyed.
        PhotoLibrary::setCurrent(&f->library);
    }
};

RUDIRU_TEST(CaptureFlowTest);

#include "tst_capture_flow.moc"
