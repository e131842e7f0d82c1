#include "support/RudiruTest.h"
#include "platform/AppPaths.h"
#include "support/TestData.h"
#include "support/CameraFixture.h"
#include "platform/CameraDevice.h"
#include "platform/Clock.h"
#include "platform/PhotoLibrary.h"
#include "platform/SubjectSegmenter.h"
#include "services/CameraService.h"
#include "services/ImageHelpers.h"
#include "services/PhotoMetadataDatabase.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// Reaches the off-main processing, which the service keeps to itself.
struct CameraServiceProbe
{
    static std::optional<CapturedPhotoResult> process(const QByteArray &jpeg, const CameraService::PendingCapture &request,
                                                      bool saveFinal, bool portraitSensor,
                                                      CameraService::StillProcessingTrace *trace)
    {
        return CameraService::processCapturedPhotoDataOffMain(jpeg, request, saveFinal, portraitSensor, trace);
    }
    using Trace = CameraService::StillProcessingTrace;
};

Q_DECLARE_METATYPE(QList<QSize>)
Q_DECLARE_METATYPE(std::optional<QSize>)
Q_DECLARE_METATYPE(DloAspectRatio)
Q_DECLARE_METATYPE(imagekit::Orientation)

// A full-size still takes seconds on a loaded machine; a wait ends as soon as it lands.
constexpr int kStillWaitMs = 30000;

namespace {

QByteArray jpegOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A bright backdrop with a darker product, so the brightness estimate has something to read.
    image.fill(QColor(236, 232, 226));
    QPainter painter(&image);
    painter.fillRect(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2),
                     QColor(120, 70, 50));
    painter.end();
    return TestData::encoded(image, "jpeg", 85);
}

using TestData::textLayer;

// What a still's two reports delivered.
struct StillOutcome
{
    int completions = 0;
    std::optional<CapturedPhotoResult> result;
    std::atomic<int> saves{0};
    QString savedID; // written before `saves` is raised
    std::atomic<bool> savedOnMainThread{false};
    // The save reports from a worker, possibly after the completion a test waited for: the
    // outcome outlives it.
    ~StillOutcome() { QThreadPool::globalInstance()->waitForDone(); }
};

} // namespace

class StillCaptureTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dataDir;
    std::unique_ptr<FakeAppPaths> paths;
    std::unique_ptr<FakeCameraDevice> device;
    std::unique_ptr<FakePhotoLibrary> library;
    std::unique_ptr<FakeClock> clock;

    std::unique_ptr<CameraService> started()
    {
        return CameraFixture::started();
    }

    // Asks for a still whose two reports land in `outcome`.
    void shoot(CameraService &camera, StillOutcome &outcome, const std::optional<AssignedProductCode> &code = {},
               const QList<TextArtLayer> &layers = {}, DloAspectRatio aspect = DloAspectRatio::fourToFive,
               bool silent = false, bool saveOriginal = false, bool antiFlip = false,
               imagekit::Orientation locked = imagekit::Orientation::Up,
               DloCaptureResolution resolution = DloCaptureResolution::mp12)
    {
        QThread *mainThread = QThread::currentThread();
        camera.capturePhoto(
            DloRecipe::defaultProductRecipe(), aspect, silent, resolution, saveOriginal, std::nullopt, code,
            ProductCodeConfig{}, layers, DloLanguage::en, antiFlip, locked,
            [&outcome, mainThread](const QString &id) {
                outcome.savedOnMainThread = QThread::currentThread() == mainThread;
                outcome.savedID = id;
                ++outcome.saves;
            },
            [&outcome](std::optional<CapturedPhotoResult> result) {
                ++outcome.completions;
                outcome.result = std::move(result);
            });
    }

    static void waitForPool()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    const OpenCvSubjectSegmenter openCvFinder;

    int libraryPhotos() const { return int(library->fetchNewestAssets(100).size()); }

private slots:
    void initTestCase()
    {
        QVERIFY(dataDir.isValid());
        // The photo index is made once per process, inside this folder.
        paths = std::make_unique<FakeAppPaths>(dataDir.path());
        AppPaths::setCurrent(paths.get());
        // The protection mask's finder is beside the point here; the learned one would add
        // seconds of model loading to the first still.
        SubjectSegmenter::setCurrent(&openCvFinder);
    }
    void cleanupTestCase()
    {
        SubjectSegmenter::setCurrent(nullptr);
        AppPaths::setCurrent(nullptr);
    }
    void init()
    {
        device = std::make_unique<FakeCameraDevice>();
        library = std::make_unique<FakePhotoLibrary>();
        clock = std::make_unique<FakeClock>();
        CameraDevice::setCurrent(device.get());
        PhotoLibrary::setCurrent(library.get());
        Clock::setCurrent(clock.get());
    }
    void cleanup()
    {
        waitForPool();
        Clock::setCurrent(nullptr);
        PhotoLibrary::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
        clock.reset();
        library.reset();
        device.reset();
    }

    // ---- request and delivery -----------------------------------------------------------------

    void photoSizeBudget_data()
    {
        QTest::addColumn<QList<QSize>>("offered");
        QTest::addColumn<int>("megapixels");
        QTest::addColumn<std::optional<QSize>>("chosen");
        const QSize mp12(4032, 3024), mp48(8064, 6048);
        QTest::newRow("12 of 12 and 48") << QList<QSize>{mp48, mp12} << 12 << std::optional(mp12);
        QTest::newRow("48 of 12 and 48") << QList<QSize>{mp12, mp48} << 48 << std::optional(mp48);
        QTest::newRow("24 takes the largest within") << QList<QSize>{mp12, mp48} << 24 << std::optional(mp12);
        QTest::newRow("all too large: the largest") << QList<QSize>{QSize(6000, 4000), mp48} << 12 << std::optional(mp48);
        // Equal areas keep their order: the one listed last among equals is met first from the top.
        QTest::newRow("equal areas") << QList<QSize>{QSize(4000, 3000), QSize(3000, 4000)} << 12
                                     << std::optional(QSize(3000, 4000));
        QTest::newRow("nothing offered") << QList<QSize>{} << 12 << std::optional<QSize>();
    }
    void photoSizeBudget()
    {
        QFETCH(QList<QSize>, offered);
        QFETCH(int, megapixels);
        QTEST(CameraService::photoDimensionsWithinBudget(offered, megapixels), "chosen");
    }

    void requestSetsTheBudgetedSizeAndItsOwnSilentFlag()
    {
        FakeCameraDevice::Camera camera;
        camera.formats = {{QSize(1280, 720), {{1, 30}}, {QSize(4032, 3024), QSize(8064, 6048)}}};
        device->setCameras({camera});
        device->setHoldPhotos(true);
        auto service = started();
        StillOutcome first, second;
        shoot(*service, first, {}, {}, DloAspectRatio::oneToOne, true, false, false, imagekit::Orientation::Up,
              DloCaptureResolution::mp48);
        service->waitForSessionQueue();
        QCOMPARE(device->record().maxPhotoDimensions, QSize(8064, 6048));
        // A sounding still right after a silent one: each request carries its own flag.
        shoot(*service, second, {}, {}, DloAspectRatio::oneToOne, false);
        service->waitForSessionQueue();
        QCOMPARE(device->record().maxPhotoDimensions, QSize(4032, 3024));
        QCOMPARE(device->record().silentPhotoRequests, (QList<bool>{true, false}));
        device->deliverPendingPhotos();
        QTRY_COMPARE_WITH_TIMEOUT(first.completions + second.completions, 2, kStillWaitMs);
    }

    void twoQuickStillsReachTheirOwnCompletions()
    {
        device->setHoldPhotos(true);
        auto camera = started();
        StillOutcome a, b;
        shoot(*camera, a, AssignedProductCode{QStringLiteral("SKU: 0001"), QStringLiteral("0001")});
        shoot(*camera, b, AssignedProductCode{QStringLiteral("SKU: 0002"), QStringLiteral("0002")});
        camera->waitForSessionQueue();
        QCOMPARE(device->record().photoRequests, 2);
        // A still waiting for its photo keeps the session running through a suspension.
        camera->setPreviewSuspended(true);
        camera->waitForSessionQueue();
        QVERIFY(device->record().running);
        camera->setPreviewSuspended(false);

        QSignalSpy thumbnails(camera.get(), &CameraService::lastCapturedImageChanged);
        device->deliverPendingPhotos();
        QTRY_COMPARE_WITH_TIMEOUT(a.completions, 1, kStillWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(b.completions, 1, kStillWaitMs);
        QVERIFY(a.result && b.result);
        QCOMPARE(a.result->assignedCode->rawCode, QStringLiteral("0001"));
        QCOMPARE(b.result->assignedCode->rawCode, QStringLiteral("0002"));
        QCOMPARE(thumbnails.count(), 2);
        QVERIFY(!camera->lastCapturedImage().isNull());

        QTRY_COMPARE_WITH_TIMEOUT(a.saves.load(), 1, kStillWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(b.saves.load(), 1, kStillWaitMs);
        QVERIFY(!a.savedOnMainThread && !b.savedOnMainThread);
        QVERIFY(a.savedID != b.savedID);
        QCOMPARE(libraryPhotos(), 2);
    }

    void failedStillReportsNothingAndChangesNothing()
    {
        device->setHoldPhotos(true);
        auto camera = started();
        StillOutcome outcome;
        shoot(*camera, outcome, AssignedProductCode{QStringLiteral("SKU: 0009"), QStringLiteral("0009")},
              {textLayer(QStringLiteral("Sale"))});
        camera->waitForSessionQueue();
        QSignalSpy thumbnails(camera.get(), &CameraService::lastCapturedImageChanged);
        const qint64 records = PhotoMetadataDatabase::shared().totalCount();
        device->deliverPendingPhotos(false);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.completions, 1, kStillWaitMs);
        QVERIFY(!outcome.result);
        waitForPool();
        QCOMPARE(thumbnails.count(), 0);
        QVERIFY(camera->lastCapturedImage().isNull());
        QCOMPARE(outcome.saves.load(), 0);
        QCOMPARE(libraryPhotos(), 0);
        QCOMPARE(PhotoMetadataDatabase::shared().totalCount(), records);
        // The still is no longer pending: an idle session stops again when suspended.
        camera->setPreviewSuspended(true);
        camera->waitForSessionQueue();
        QVERIFY(!device->record().running);

        // Camera data that does not decode: nothing, and nothing written.
        CameraService::PendingCapture request;
        request.productCode = AssignedProductCode{QStringLiteral("SKU: 0010"), QStringLiteral("0010")};
        QVERIFY(!CameraServiceProbe::process(QByteArray("not a photo"), request, true, true, nullptr));
        waitForPool();
        QCOMPARE(libraryPhotos(), 0);
        QCOMPARE(PhotoMetadataDatabase::shared().totalCount(), records);
    }

    void antiFlipOnlyForPortraitMountedSensors_data()
    {
        QTest::addColumn<bool>("portraitSensor");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<imagekit::Orientation>("locked");
        QTest::addColumn<QSize>("editorBase");
        // A landscape 640 x 360 still cropped to 4:3: turned first it becomes 360 x 270.
        const QSize turned(360, 270), kept(480, 360);
        QTest::newRow("phone, lock on") << true << true << imagekit::Orientation::Up << turned;
        QTest::newRow("phone, lock off") << true << false << imagekit::Orientation::Up << kept;
        QTest::newRow("phone, not upright") << true << true << imagekit::Orientation::Left << kept;
        QTest::newRow("webcam, lock on") << false << true << imagekit::Orientation::Up << kept;
    }
    void antiFlipOnlyForPortraitMountedSensors()
    {
        QFETCH(bool, portraitSensor);
        QFETCH(bool, lock);
        QFETCH(imagekit::Orientation, locked);
        FakeCameraDevice::Camera camera;
        camera.portraitMountedSensor = portraitSensor;
        device->setCameras({camera});
        device->setPhotoOrientation(1); // stored and shown landscape
        auto service = started();
        StillOutcome outcome;
        shoot(*service, outcome, {}, {}, DloAspectRatio::fourToThree, false, false, lock, locked);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.completions, 1, kStillWaitMs);
        QVERIFY(outcome.result);
        QTEST(outcome.result->editorBaseImage.pixelSize(), "editorBase");
    }

    // ---- processing -----------------------------------------------------------------------------

    void cropAndCleanCopy_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<DloAspectRatio>("aspect");
        QTest::addColumn<QSize>("cropped");
        QTest::addColumn<QSize>("clean");
        const QSize portrait12(3024, 4032);
        // 3200 / 3024 is above 1: the clean copy keeps the crop's size.
        QTest::newRow("1:1") << portrait12 << DloAspectRatio::oneToOne << QSize(3024, 3024) << QSize(3024, 3024);
        QTest::newRow("3:4 needs no crop") << portrait12 << DloAspectRatio::threeToFour << portrait12 << QSize(2400, 3200);
        QTest::newRow("9:16") << portrait12 << DloAspectRatio::nineToSixteen << QSize(2268, 4032) << QSize(1800, 3200);
        // 3200 / 3210 = 0.9969: a reduction under half a percent is not made.
        QTest::newRow("just over 3200") << QSize(2408, 3210) << DloAspectRatio::threeToFour << QSize(2408, 3210)
                                        << QSize(2408, 3210);
        QTest::newRow("4:3 of a landscape") << QSize(1000, 600) << DloAspectRatio::fourToThree << QSize(800, 600)
                                            << QSize(800, 600);
    }
    void cropAndCleanCopy()
    {
        QFETCH(QSize, photo);
        QFETCH(DloAspectRatio, aspect);
        CameraService::PendingCapture request;
        request.aspect = aspect;
        CameraServiceProbe::Trace trace;
        const std::optional<CapturedPhotoResult> result =
            CameraServiceProbe::process(jpegOf(photo), request, false, true, &trace);
        QVERIFY(result);
        QTEST(trace.cropped, "cropped");
        QTEST(trace.cleanCopy, "clean");
        QCOMPARE(trace.finished, trace.cropped);
        QTEST(result->editorBaseImage.pixelSize(), "clean");
        QVERIFY(std::max(result->thumbnailImage.width(), result->thumbnailImage.height()) <= 320);
        QVERIFY(result->thumbnailJPEGData && result->thumbnailJPEGData->startsWith("\xff\xd8"));
    }

    void protectionMaskAndBrightness_data()
    {
        QTest::addColumn<bool>("autoCrisp");
        QTest::addColumn<double>("backdropBright");
        QTest::addColumn<double>("shadowErase");
        QTest::addColumn<bool>("mask");
        QTest::addColumn<bool>("estimated");
        QTest::newRow("shadow erase 4, auto off") << false << 80.0 << 4.0 << false << false;
        QTest::newRow("shadow erase 4.5, auto off") << false << 0.0 << 4.5 << true << false;
        QTest::newRow("auto on, backdrop 41") << true << 41.0 << 0.0 << true << true;
        QTest::newRow("auto on, backdrop 40") << true << 40.0 << 0.0 << false << true;
    }
    void protectionMaskAndBrightness()
    {
        QFETCH(bool, autoCrisp);
        QFETCH(double, backdropBright);
        QFETCH(double, shadowErase);
        QFETCH(bool, estimated);
        CameraService::PendingCapture request;
        request.recipe.autoCrispEnabled = autoCrisp;
        request.recipe.backdropBright = backdropBright;
        request.recipe.shadowErase = shadowErase;
        request.aspect = DloAspectRatio::fourToThree;
        const QByteArray jpeg = jpegOf(QSize(800, 600));
        CameraServiceProbe::Trace trace;
        const std::optional<CapturedPhotoResult> result = CameraServiceProbe::process(jpeg, request, false, true, &trace);
        QVERIFY(result);
        QTEST(trace.protectionMask, "mask");
        const double expected = estimated ? ImageHelpers::estimateP95Luminance(result->editorBaseImage) : 0.72;
        QCOMPARE(trace.p95Luminance, expected);
        if (estimated)
            QVERIFY(qAbs(trace.p95Luminance - 0.72) > 0.05); // the bright backdrop reads as such
    }

    void recordAndSave_data()
    {
        QTest::addColumn<bool>("code");
        QTest::addColumn<bool>("layers");
        QTest::newRow("code") << true << false;
        QTest::newRow("layers") << false << true;
        QTest::newRow("code and layers") << true << true;
        QTest::newRow("neither") << false << false;
    }
    void recordAndSave()
    {
        QFETCH(bool, code);
        QFETCH(bool, layers);
        auto camera = started();
        StillOutcome outcome;
        const std::optional<AssignedProductCode> assigned =
            code ? std::optional(AssignedProductCode{QStringLiteral("SKU: 0042"), QStringLiteral("0042")}) : std::nullopt;
        const QList<TextArtLayer> textLayers =
            layers ? QList<TextArtLayer>{textLayer(QStringLiteral(" New in ")), textLayer(QString())} : QList<TextArtLayer>{};
        shoot(*camera, outcome, assigned, textLayers, DloAspectRatio::fourToFive);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.completions, 1, kStillWaitMs);
        QVERIFY(outcome.result);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.saves.load(), 1, kStillWaitMs); // saved to the library in every case
        QCOMPARE(libraryPhotos(), 1);
        QCOMPARE(outcome.result->textLayers.size(), textLayers.size());

        if (!code && !layers) {
            QVERIFY(!outcome.result->annotationRecordID);
            return;
        }
        QVERIFY(outcome.result->annotationRecordID);
        const std::optional<PhotoAnnotationRecord> record =
            PhotoMetadataDatabase::shared().recordByID(*outcome.result->annotationRecordID);
        QVERIFY(record);
        QCOMPARE(record->aspectRatio, QStringLiteral("4:5"));
        QCOMPARE(record->presetId, DloRecipe::defaultProductRecipe().presetId);
        QCOMPARE(record->productCodeRaw, code ? QStringLiteral("0042") : QString());
        QCOMPARE(record->productCodeDisplay, code ? QStringLiteral("SKU: 0042") : QString());
        QCOMPARE(record->insertedTexts, layers ? QStringList{QStringLiteral("New in")} : QStringList{});
        // The library identifier was written back before the saved report.
        QCOMPARE(record->phAssetLocalIdentifier, std::optional(outcome.savedID));
    }

    void untouchedOriginalIsASecondLibraryItem()
    {
        device->setPhotoOrientation(6);
        auto camera = started();
        StillOutcome outcome;
        shoot(*camera, outcome, {}, {}, DloAspectRatio::oneToOne, false, true);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.completions, 1, kStillWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(libraryPhotos(), 2, kStillWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.saves.load(), 1, kStillWaitMs);
        const QByteArray original = FakeCameraDevice::sceneJPEG(6);
        int untouched = 0;
        for (const PhotoAsset &asset : library->fetchNewestAssets(10))
            untouched += library->photoData(asset.localIdentifier) == original;
        QCOMPARE(untouched, 1);
        // The saved report names the finished photo, not the original.
        QVERIFY(library->photoData(outcome.savedID) != original);
    }

    void samplePhotoPathSavesNothing()
    {
        device->setHasCamera(false);
        auto camera = started();
        QVERIFY(camera->isSimulatorFallback());
        StillOutcome outcome;
        shoot(*camera, outcome, AssignedProductCode{QStringLiteral("SKU: 0077"), QStringLiteral("0077")}, {},
              DloAspectRatio::oneToOne, false, true);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.completions, 1, kStillWaitMs);
        QVERIFY(outcome.result);
        const QSize thumb = outcome.result->thumbnailImage.pixelSize();
        QCOMPARE(thumb.width(), thumb.height());
        QVERIFY(thumb.width() <= 320);
        QVERIFY(outcome.result->annotationRecordID); // the index still records the code
        waitForPool();
        QCOMPARE(libraryPhotos(), 0);
        QCOMPARE(outcome.saves.load(), 0);
        QCOMPARE(device->record().photoRequests, 0);
        QVERIFY(!camera->lastCapturedImage().isNull());
    }
};

QTEST_MAIN(StillCaptureTest)
#include "tst_stills.moc"
