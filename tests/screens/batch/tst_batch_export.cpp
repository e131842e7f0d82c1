/*
 * Checks the batch export from the store's selection to the saved assets, index records, progress,
 * toasts and haptics, and the graded video exporter on its own. The service under test saves
 * through a wrapper that can fail, throw or hold chosen saves, while results are read from the
 * fake library beneath it. The work runs on background tasks, so a test starts an export, waits
 * until they are idle and only then looks at the outcome. Movies come from the ffmpeg tool, and
 * each test gets its own index folder.
 */
#include "BatchFixture.h"
#include "RudiruTest.h"
#include "support/StoreFixture.h"
#include "support/FlakyPhotoLibrary.h"
#include "support/MovieReadBack.h"
#include "platform/BackgroundTask.h"

#include "localization/L10n.h"
#include "platform/MovieTranscoder.h"
#include "services/GradedVideoExporter.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/ProductCodeFormatter.h"
#include "screens/batch/BatchCatalogStudioModel.h"
#include "screens/batch/BatchExportService.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <mutex>

// Lets the enum be stored as a test column and read back by QFETCH in countsAndToasts.
Q_DECLARE_METATYPE(HapticFeedback)

namespace {

// A selected photo that carries its bytes itself, so the export can read it without an asset in
// the library. The id doubles as the title and is the key under which a job stores the photo's
// code.
CatalogMediaItem photoItem(const QString &id, const QByteArray &bytes)
{
    CatalogMediaItem item;
    item.id = id;
    item.title = id;
    item.isSelected = true;
    item.customImageData = bytes;
    return item;
}

// A selected video that refers to its file by path. The path is not checked here, which
// unexportableItemsAreTold uses to list a movie that does not exist.
CatalogMediaItem videoItem(const QString &id, const QString &path)
{
    CatalogMediaItem item;
    item.id = id;
    item.title = id;
    item.isVideo = true;
    item.isSelected = true;
    item.videoFileURLString = path;
    return item;
}

// Names of the graded movies still lying in the folder. The tests expect an empty list after
// success, refusal and unreadable input alike.
QStringList gradedLeftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("rudiru_graded_*")}, QDir::Files);
}

// A 3 s movie at 10 fps, optionally with sound in `audioCodec` and turned by `rotate` degrees.
QString clip(const QString &folder, const QString &name, const QString &audioCodec = {}, int rotate = 0)
{
    // Returns the path of the finished clip, or an empty string when the tool fails, so callers
    // test for empty before they use it.
    const QString path = QDir(folder).filePath(name);
    // The picture source has no end of its own; the "-t 3" further down cuts it, which gives 3 s x
    // 10 fps = 30 frames. The frame and seed counts in the video tests rest on this number.
    QStringList args{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10"};
    if (!audioCodec.isEmpty())
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100";
    args << "-t" << "3" << "-pix_fmt" << "yuv420p" << "-c:v" << "libx264" << "-preset" << "ultrafast";
    if (!audioCodec.isEmpty())
        args << "-c:a" << audioCodec;
    if (!rotate)
        return BatchFixture::ffmpeg(args + QStringList{path}) ? path : QString();
    // The tool writes a display matrix only when it copies the streams.
    const QString plain = path + QStringLiteral(".plain.mov");
    // First pass of a turned clip: encode it upright under a second name. If that fails there is
    // nothing to copy and the result is empty.
    if (!BatchFixture::ffmpeg(args + QStringList{plain}))
        return {};
    // Second pass: the streams are copied unchanged and only the rotation is added. With 90
    // degrees the stored frames stay 320x180 but are meant to be shown as 180x320.
    return BatchFixture::ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", QStringLiteral("rotate=%1").arg(rotate),
                                 path})
        ? path
        : QString();
}

} // namespace

// The batch export with the real engines over the fake library and a temporary index: codes,
// transparency, stamps, records, counts and toasts; the graded video export over movies made
// with the ffmpeg tool.
class BatchExportTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // An index of the test's own, not the shared one, so record counts start at zero. The service
    // is given plain pointers to the index, the library and the store, and so must be destroyed
    // before them.
    std::unique_ptr<PhotoMetadataDatabase> index;
    std::unique_ptr<FlakyPhotoLibrary> library;
    std::unique_ptr<BatchExportService> service;
    // Lives as long as the test object and is shared by all its tests, so clip names must not
    // clash where the content differs.
    QTemporaryDir files;

    AppStateStore &store() { return *f->store; }
    QString tempFolder() const { return AppPaths::current().temporaryDirectory(); }
    // Runs the export of the store's selection to its end, closing steps included.
    bool exportAll()
    {
        // False when the start was refused, or when the service still claims to be exporting after
        // all background tasks have ended. True says only that the export ran to its end, not that
        // anything was saved.
        if (!service->exportSelectedItems())
            return false;
        BackgroundTask::waitForIdle();
        return !service->isExporting();
    }

private slots:
    void init()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        f->startEmpty();
        // A fresh folder name for each test, because the parent folder outlives them and an index
        // file found there would bring old records along.
        const QString folder = QDir(files.path()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QDir().mkpath(folder);
        index = std::make_unique<PhotoMetadataDatabase>(QDir(folder).filePath("index.sqlite"),
                                                        QDir(folder).filePath("Thumbnails"));
        // Wraps the fixture's library: failures and holds are set on the wrapper, while tests read
        // the saved assets from f->library.
        library = std::make_unique<FlakyPhotoLibrary>(f->library);
        service = std::make_unique<BatchExportService>(f->store.get(), library.get(), index.get());
    }
    void cleanup()
    {
        // A failed check can leave a save held; the service waits for its saves as it goes.
        if (library)
            library->release();
        // The service goes first, since it uses the library, the index and the store. A held save
        // has to be released before this, or its wait would not end.
        service.reset();
        library.reset();
        index.reset();
        f.reset();
    }

    // Codes are taken up front, in catalogue order, for the photos only; videos get none.
    void codesTakenUpFrontForPhotosOnly()
    {
        const QByteArray bytes = BatchFixture::jpeg(QSize(600, 800));
        const QString movie = BatchFixture::movie(files.path(), "codes.mp4");
        QVERIFY(!movie.isEmpty());
        store().setCatalogItems({photoItem("p1", bytes), videoItem("v1", movie), photoItem("p2", bytes),
                                 videoItem("v2", movie), photoItem("p3", bytes)});
        store().setBatchAutoProductCode(true);
        store().setLanguage(DloLanguage::ar);
        // The sequence number before the export; the expected codes are counted from it.
        const qint64 first = store().productCodeConfig().nextSequence;
        // Taking the snapshot is what uses up the codes, before any photo is processed.
        const BatchExportJob job = BatchExportJob::snapshot(store());
        QCOMPARE(job.language, DloLanguage::ar); // the stamps are shaped in the store's language
        // Five items but three photos, so the sequence moves by three.
        QCOMPARE(store().productCodeConfig().nextSequence, first + 3);
        QCOMPARE(job.codes.size(), 3);
        QVERIFY(!job.codes.contains("v1") && !job.codes.contains("v2"));
        const QString codeTemplate = store().productCodeConfig().codeTemplate;
        QCOMPARE(job.codes.value("p1"), ProductCodeFormatter::format(codeTemplate, first));
        // p2 comes right after p1 in the sequence although v1 stands between them in the
        // catalogue.
        QCOMPARE(job.codes.value("p2"), ProductCodeFormatter::format(codeTemplate, first + 1));
        QCOMPARE(job.codes.value("p3"), ProductCodeFormatter::format(codeTemplate, first + 2));

        store().setBatchAutoProductCode(false);
        // With automatic codes off a snapshot holds none, and the next line shows that the
        // sequence stays where it was.
        QVERIFY(BatchExportJob::snapshot(store()).codes.isEmpty());
        QCOMPARE(store().productCodeConfig().nextSequence, first + 3);
    }

    // Transparent backdrop: a PNG on the whole canvas, no crop, no badge, yet indexed with its code.
    void transparentPngKeepsCanvasAndIsIndexed()
    {
        // A landscape photo for a portrait canvas, so a plain crop of the source could not give
        // the size expected below.
        store().setCatalogItems({photoItem("p1", BatchFixture::jpeg(QSize(800, 600)))});
        store().setBatchAutoProductCode(true);
        store().setBatchApplyStudioBackdrop(true);
        store().setAspectRatio(DloAspectRatio::nineToSixteen);
        // The configuration is changed in a copy and set back whole, which keeps its other
        // settings.
        BackdropCompositeConfig backdrop = store().backdropConfig();
        backdrop.sourceType = BackdropSourceType::transparentPNG;
        store().setBackdropConfig(backdrop);
        QVERIFY(exportAll());

        // Zero sets no limit on the number of assets: later tests read several back with it.
        const QList<PhotoAsset> assets = f->library.fetchNewestAssets(0);
        QCOMPARE(assets.size(), 1);
        const QByteArray data = f->library.photoData(assets.first().localIdentifier);
        // The first bytes of the PNG signature: the saved data itself must be PNG, as a JPEG could
        // not hold the transparency.
        QVERIFY(data.startsWith("\x89PNG"));
        const QImage png = QImage::fromData(data);
        // The longer side of the canvas is 2400, so 9:16 gives 2400 x 9 / 16 = 1350 for the width.
        QCOMPARE(png.size(), QSize(1350, 2400));
        QVERIFY(png.hasAlphaChannel());
        // The badge would sit in a corner: every corner stays clear.
        for (const QRect corner : {QRect(0, 0, 300, 300), QRect(1050, 0, 300, 300), QRect(0, 2100, 300, 300),
                                   QRect(1050, 2100, 300, 300)})
            for (int y = corner.top(); y <= corner.bottom(); y += 5)
                for (int x = corner.left(); x <= corner.right(); x += 5)
                    QCOMPARE(qAlpha(png.pixel(x, y)), 0);
        const QList<PhotoAnnotationRecord> records = index->search({}, 10);
        QCOMPARE(records.size(), 1);
        // The record has to point at the very asset that was saved, which links the archive to the
        // library.
        QCOMPARE(records.first().phAssetLocalIdentifier, std::optional<QString>(assets.first().localIdentifier));
        QCOMPARE(records.first().aspectRatio, QStringLiteral("9:16"));
        QVERIFY(!records.first().productCodeRaw.isEmpty());
    }

    // With the backdrop off the photo keeps its own pixels within the crop and carries the badge.
    void opaquePhotoIsCroppedAndStamped()
    {
        // The largest square within 1000x600 is 600x600, the size expected below; the photo is not
        // enlarged to the 2400 canvas.
        store().setCatalogItems({photoItem("p1", BatchFixture::jpeg(QSize(1000, 600), QColor(40, 90, 200)))});
        store().setBatchAutoProductCode(true);
        store().setAspectRatio(DloAspectRatio::oneToOne);
        QVERIFY(exportAll());
        const QList<PhotoAsset> assets = f->library.fetchNewestAssets(0);
        QCOMPARE(assets.size(), 1);
        const QByteArray data = f->library.photoData(assets.first().localIdentifier);
        // The two bytes that open every JPEG.
        QVERIFY(data.startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(data).size(), QSize(600, 600));
        QCOMPARE(index->totalCount(), 1);
        QCOMPARE(store().toastMessage(), std::optional<QString>(QStringLiteral("Exported 1 item to Photos library")));
    }

    void countsAndToasts_data()
    {
        QTest::addColumn<bool>("denied");
        // Zero-based numbers of the photo saves that fail: {1} lets the first through and fails
        // the second.
        QTest::addColumn<QSet<int>>("failing");
        QTest::addColumn<DloLanguage>("language");
        QTest::addColumn<int>("saved");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<HapticFeedback>("haptic");
        QTest::newRow("refused") << true << QSet<int>{} << DloLanguage::en << 0
                                 << BatchExportService::nothingSavedText(DloLanguage::en, true)
                                 << HapticFeedback::LightImpact;
        // The text is written out here, while the row above takes it from the service, so a change
        // of the Vietnamese wording shows up.
        QTest::newRow("refused vi") << true << QSet<int>{} << DloLanguage::vi << 0
                                    << QStringLiteral("Chưa thể xuất — vui lòng cấp quyền Thư viện Ảnh trong Cài đặt")
                                    << HapticFeedback::LightImpact;
        QTest::newRow("save failed") << false << QSet<int>{0, 1} << DloLanguage::en << 0
                                     << L10n::t("batch.exportFailed", DloLanguage::en) << HapticFeedback::LightImpact;
        // One photo saved and one failed, hence {1, 1}. A partial success still plays the success
        // haptic.
        QTest::newRow("one of two") << false << QSet<int>{1} << DloLanguage::ar << 1
                                    << L10n::tn("batch.exportSomeFailed", DloLanguage::ar, {1, 1})
                                    << HapticFeedback::Success;
    }
    // Records are written for every coded photo, saved or not; the toast says what happened.
    void countsAndToasts()
    {
        QFETCH(bool, denied);
        QFETCH(QSet<int>, failing);
        QFETCH(DloLanguage, language);
        QFETCH(int, saved);
        QFETCH(QString, toast);
        QFETCH(HapticFeedback, haptic);
        // Only the right to add is refused, the one an export needs for saving.
        if (denied)
            f->library.setAuthorization(PhotoAccessLevel::AddOnly, PhotoAuthorization::Denied);
        library->failing = failing;
        store().setLanguage(language);
        const QByteArray bytes = BatchFixture::jpeg(QSize(600, 600));
        store().setCatalogItems({photoItem("p1", bytes), photoItem("p2", bytes)});
        store().setBatchAutoProductCode(true);
        // Attached before the start, so the signal cannot be missed.
        QSignalSpy finished(service.get(), &BatchExportService::finished);
        // Remembers how many haptics had been played, so that the comparison below sees just those
        // of the export.
        const qsizetype hapticsBefore = f->haptics.played().size();
        QVERIFY(exportAll());
        QCOMPARE(finished.count(), 1);
        // The signal carries the number of saved items, which is also where the progress ends;
        // failed saves move neither.
        QCOMPARE(finished.first().first().toInt(), saved);
        QCOMPARE(service->exportProgress(), saved);
        QCOMPARE(store().toastMessage(), std::optional<QString>(toast));
        QCOMPARE(f->haptics.played().mid(hapticsBefore), QList<HapticFeedback>{haptic});
        const QList<PhotoAnnotationRecord> records = index->search({}, 10);
        // Two records even when nothing was saved: a code that has been taken stays findable.
        QCOMPARE(records.size(), 2);
        int withAsset = 0;
        for (const PhotoAnnotationRecord &record : records) {
            withAsset += record.phAssetLocalIdentifier ? 1 : 0;
            // A record without a thumbnail name falls back to "?", which names no file, so the
            // check fails cleanly instead of reading an empty optional.
            QVERIFY(QFile::exists(QDir(index->thumbnailsDirectory()).filePath(record.thumbFilename.value_or("?"))));
        }
        // Only saved photos have an asset id in their record; those that failed keep the code
        // without one.
        QCOMPARE(withAsset, saved);
    }

    // A photo whose work throws on a worker is a failed save: the export goes on with the next
    // and ends with a count that says so.
    void throwingPhotoIsAFailedSave()
    {
        // The first save throws instead of returning a failure. If the exception ended the loop,
        // the second photo would not arrive and the service would not report its end.
        library->runningOutOfMemory = {0};
        const QByteArray bytes = BatchFixture::jpeg(QSize(600, 600));
        store().setCatalogItems({photoItem("p1", bytes), photoItem("p2", bytes)});
        QSignalSpy finished(service.get(), &BatchExportService::finished);
        QVERIFY(exportAll());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        QCOMPARE(f->library.fetchNewestAssets(0).size(), 1);
        QCOMPARE(store().toastMessage(),
                 std::optional<QString>(L10n::tn("batch.exportSomeFailed", DloLanguage::en, {1, 1})));
    }

    // Reopening the studio mid-export reloads the catalogue from the library, which drops the
    // picked video; its copy stays until the export has read it, and every item is saved.
    void pickedVideoSurvivesAReloadDuringTheExport()
    {
        const QString clipFile = clip(files.path(), "picked.mp4");
        QVERIFY(!clipFile.isEmpty());
        // Importing goes through the studio model because that makes the app's own copy of the
        // movie, the file whose lifetime is tested here.
        BatchCatalogStudioModel studio;
        studio.setStore(f->store.get());
        studio.importPicked({{PickedMediaType::Video, clipFile, {}, "picked.mp4"}});
        QTRY_COMPARE(store().catalogItems().size(), 1);
        const CatalogMediaItem picked = store().catalogItems().first();
        QVERIFY(picked.videoFileURLString && AppStateStore::isImportedMovieCopy(*picked.videoFileURLString));
        const QByteArray bytes = BatchFixture::jpeg(QSize(600, 600));
        // The video is placed last, so both photo saves stand before it and the export cannot have
        // read it while they are held.
        store().setCatalogItems({photoItem("p1", bytes), photoItem("p2", bytes), picked});

        // Has to come before the start, or the first save could pass before the hold takes effect.
        library->hold();
        QVERIFY(service->exportSelectedItems());
        QTRY_COMPARE(library->waiting(), 1);
        // The export parks: its loop waits before the video for the held save of p1, p2's save
        // queued behind it.
        const int parked = 3;
        // The three tasks are the export loop and the saves of p1 and p2. Waiting for exactly this
        // number lets the decoding ahead finish, so later tasks can be told from the parked ones.
        QTRY_COMPARE(BackgroundTask::pendingCount(), parked);
        // Gives the reload something to find in the library; it also counts in the final number of
        // assets.
        f->library.insertAsset({"shelf.png", PhotoMediaType::Image, QDateTime::currentDateTimeUtc(), 0},
                               QImage(64, 64, QImage::Format_RGB32));
        BatchCatalogStudioModel reopened;
        reopened.setStore(f->store.get());
        // Showing a second model on the same store starts the reload, as reopening the studio
        // does.
        reopened.shown();
        // Everything but the held export ends: the reload's merge and any clean-up it starts.
        QTRY_COMPARE(BackgroundTask::pendingCount(), parked);
        // Proves that the reload really dropped the video. Without this the file check below would
        // say nothing, as a listed item keeps its copy anyway.
        QVERIFY(std::none_of(store().catalogItems().begin(), store().catalogItems().end(),
                             [&](const CatalogMediaItem &item) { return item.id == picked.id; }));
        QVERIFY(QFile::exists(*picked.videoFileURLString));

        // From here the held saves run, the loop goes on to the video, and the copy is read only
        // now.
        library->release();
        BackgroundTask::waitForIdle();
        QCOMPARE(service->exportProgress(), 3);
        QCOMPARE(store().toastMessage(), std::optional<QString>(L10n::tn("batch.exportDone", DloLanguage::en, {3})));
        // The shelf picture, the two photos and the video.
        QCOMPARE(f->library.fetchNewestAssets(0).size(), 4);
        // Released by the export and listed by no item: the copy went with its end.
        QVERIFY(!QFile::exists(*picked.videoFileURLString));
    }

    // An item that cannot be exported is counted and told, never skipped in silence; the photos
    // after it are still loaded and saved (with the backdrop, loading waits for each cut-out).
    void unexportableItemsAreTold_data()
    {
        QTest::addColumn<bool>("backdrop");
        QTest::newRow("photo as it is") << false;
        QTest::newRow("on the backdrop") << true;
    }

    void unexportableItemsAreTold()
    {
        QFETCH(bool, backdrop);
        store().setBatchApplyStudioBackdrop(backdrop);
        const QByteArray bytes = BatchFixture::jpeg(QSize(600, 600));
        // The unreadable photo stands between two good ones, and the missing movie comes last. Two
        // items are saved and two fail, which gives the {2, 2} in the toast.
        store().setCatalogItems({photoItem("p1", bytes), photoItem("unreadable", QByteArray("not a picture")),
                                 photoItem("p2", bytes), videoItem("gone", QDir(files.path()).filePath("gone.mov"))});
        QVERIFY(exportAll());
        // Progress counts saved items, not attempts, so it stops at 2 while the total stays 4.
        QCOMPARE(service->exportProgress(), 2);
        QCOMPARE(service->exportTotal(), 4);
        QCOMPARE(f->library.fetchNewestAssets(0).size(), 2);
        QCOMPARE(store().toastMessage(),
                 std::optional<QString>(L10n::tn("batch.exportSomeFailed", DloLanguage::en, {2, 2})));
    }

    // Photos are decoded ahead and saved behind the one being graded: the library still gets them
    // in catalogue order, a video waits for the photos before it, each record carries its own
    // photo's code, and the progress only grows.
    void pipelineKeepsCatalogueOrder()
    {
        const QString movie = BatchFixture::movie(files.path(), "order.mp4");
        QVERIFY(!movie.isEmpty());
        QList<CatalogMediaItem> items;
        QStringList expected;
        for (int k = 0; k < 5; ++k) {
            // The heights run 480, 496, 512, 528, 544, all below the width of 640, so each square
            // crop has the height as its side. The size then tells which photo a saved picture
            // came from.
            const int side = 480 + 16 * k; // the 1:1 crop of 640 x side; a size per photo
            items.append(photoItem(QStringLiteral("p%1").arg(k), BatchFixture::jpeg(QSize(640, side))));
            expected.append(QStringLiteral("%1x%1").arg(side));
            // The video goes in after p1, so it must reach the library after two photos and before
            // p2.
            if (k == 1) {
                items.append(videoItem("v1", movie));
                expected.append(QStringLiteral("video"));
            }
        }
        store().setCatalogItems(items);
        store().setBatchAutoProductCode(true);
        store().setAspectRatio(DloAspectRatio::oneToOne);
        // The number counts photo saves alone: v1 is the third addition, yet it is p2 that ends up
        // without an asset.
        library->failing = {2};
        const qint64 first = store().productCodeConfig().nextSequence;
        QList<int> progress;
        // Records each step as it is announced, so a value that fell back and rose again would be
        // caught.
        connect(service.get(), &BatchExportService::progressChanged, this,
                [&] { progress.append(service->exportProgress()); });
        QVERIFY(exportAll());

        // The additions list attempts, so the failed save of p2 is expected here as well.
        QCOMPARE(library->additions(), expected);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        // Six items less the failed photo.
        QCOMPARE(service->exportProgress(), 5);
        const QString codeTemplate = store().productCodeConfig().codeTemplate;
        const QList<PhotoAnnotationRecord> records = index->search({}, 10);
        QCOMPARE(records.size(), 5);
        for (const PhotoAnnotationRecord &record : records) {
            // Finds the photo a record belongs to by formatting the five codes taken from the
            // sequence. The records' own order is not relied on; k ends at 5 when no code matches.
            int k = 0;
            while (k < 5 && ProductCodeFormatter::format(codeTemplate, first + k).rawCode != record.productCodeRaw)
                ++k;
            QVERIFY2(k < 5, qPrintable(record.productCodeRaw));
            // The failed photo has its record too, but no asset id.
            QCOMPARE(record.phAssetLocalIdentifier.has_value(), k != 2);
            if (record.phAssetLocalIdentifier) {
                const QImage saved = QImage::fromData(f->library.photoData(*record.phAssetLocalIdentifier));
                // Compares the picture with the code: if the pipeline gave p3's code to p4, the
                // height would be 544 instead of 528.
                QCOMPARE(saved.height(), 480 + 16 * k);
            }
        }
    }

    // One export at a time: a second start while one runs is refused and takes no codes.
    void secondExportRefusedWhileOneRuns()
    {
        const QByteArray bytes = BatchFixture::jpeg(QSize(600, 600));
        store().setCatalogItems({photoItem("p1", bytes), photoItem("p2", bytes)});
        store().setBatchAutoProductCode(true);
        const qint64 first = store().productCodeConfig().nextSequence;
        // Returns while the export is still running; the next checks depend on that.
        QVERIFY(service->exportSelectedItems());
        QVERIFY(service->isExporting());
        QVERIFY(!service->exportSelectedItems());
        // Two codes for the two photos of the first start. Had the refused start taken its own,
        // the sequence would stand at first + 4.
        QCOMPARE(store().productCodeConfig().nextSequence, first + 2);
        BackgroundTask::waitForIdle();
        QVERIFY(!service->isExporting());
        // Counted before the next start, which would write records of its own.
        QCOMPARE(index->totalCount(), 2);
        QVERIFY(service->exportSelectedItems()); // free again once it ended
        BackgroundTask::waitForIdle();
    }

    void nothingSelectedDoesNothing()
    {
        store().setCatalogItems({});
        QVERIFY(!service->exportSelectedItems());
        QVERIFY(!service->isExporting());
        // An empty selection is refused without a toast, unlike an export that runs and saves
        // nothing.
        QCOMPARE(store().toastMessage(), std::nullopt);
    }

    void exportCanvas_data()
    {
        QTest::addColumn<DloAspectRatio>("aspect");
        QTest::addColumn<QSize>("canvas");
        // The longer side is 2400 in each row and the other follows from the ratio, such as 2400 x
        // 3 / 4 = 1800.
        QTest::newRow("1:1") << DloAspectRatio::oneToOne << QSize(2400, 2400);
        QTest::newRow("3:4") << DloAspectRatio::threeToFour << QSize(1800, 2400);
        QTest::newRow("4:5") << DloAspectRatio::fourToFive << QSize(1920, 2400);
        QTest::newRow("9:16") << DloAspectRatio::nineToSixteen << QSize(1350, 2400);
        QTest::newRow("4:3") << DloAspectRatio::fourToThree << QSize(2400, 1800);
    }
    void exportCanvas()
    {
        QFETCH(DloAspectRatio, aspect);
        QFETCH(QSize, canvas);
        QCOMPARE(BatchExportService::exportCanvas(aspect), canvas);
    }

    // Refused by the library: false, and the graded movie is gone.
    void videoRefusedLeavesNoFile()
    {
        const QString movie = clip(files.path(), "refused.mp4");
        QVERIFY(!movie.isEmpty());
        f->library.setAuthorization(PhotoAccessLevel::AddOnly, PhotoAuthorization::Denied);
        // Called directly, without the batch service, so the outcome's own fields can be checked:
        // a refusal is told apart from other failures by permissionDenied.
        const auto outcome = GradedVideoExporter::exportGradedVideo(movie, store().activeRecipe(), f->library);
        QVERIFY(!outcome.saved);
        QVERIFY(outcome.permissionDenied);
        // The movie is graded into the temporary folder before the library is asked, so a refusal
        // must still remove it.
        QCOMPARE(gradedLeftovers(tempFolder()), QStringList());
        QVERIFY(QFile::exists(movie)); // the source is untouched
    }

    // Every frame is graded with the seed of its time: 2.5 s gives 75; none is lost or doubled.
    void videoFramesSeededByTime()
    {
        const QString movie = clip(files.path(), "seeds.mp4");
        QVERIFY(!movie.isEmpty());
        std::mutex lock;
        QList<float> seeds;
        // Stands in for the real grading: it notes the seed and hands the frame back unchanged.
        // The lock keeps the list whole when frames are graded on several threads.
        const auto grader = [&](const imagekit::Image &frame, const DloRecipe &, float seed) {
            std::lock_guard guard(lock);
            seeds.append(seed);
            return frame;
        };
        const auto outcome = GradedVideoExporter::exportGradedVideo(movie, store().activeRecipe(), f->library, grader);
        QVERIFY(outcome.saved);
        // Sorted because grading calls need not come in frame order; afterwards the index is the
        // frame number.
        std::sort(seeds.begin(), seeds.end());
        // 3 s at 10 fps. A lost or doubled frame would change the count.
        QCOMPARE(seeds.size(), 30);
        // Frame 25 stands at 25 / 10 = 2.5 s, and 2.5 x 30 = 75, so the seed follows the time and
        // not the frame number.
        QCOMPARE(seeds.at(25), 75.0f);
        QCOMPARE(seeds.first(), 0.0f);
        QCOMPARE(gradedLeftovers(tempFolder()), QStringList());
    }

    void videoKeepsFramesAndSound_data()
    {
        QTest::addColumn<QString>("audioCodec");
        QTest::addColumn<int>("rotate");
        // Whether the sound passes through without being encoded again. The silent row's value is
        // not read, since the sound checks run only when there is a codec.
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QSize>("size");
        QTest::newRow("aac copied") << "aac" << 0 << true << QSize(320, 180);
        QTest::newRow("pcm copied") << "pcm_s16le" << 0 << true << QSize(320, 180);
        QTest::newRow("vorbis to aac") << "libvorbis" << 0 << false << QSize(320, 180);
        QTest::newRow("turned upright") << "aac" << 90 << true << QSize(180, 320);
        QTest::newRow("silent") << "" << 0 << false << QSize(320, 180);
    }
    // Through a real library folder: the movie there has every frame, the sound and the upright size.
    void videoKeepsFramesAndSound()
    {
        QFETCH(QString, audioCodec);
        QFETCH(int, rotate);
        QFETCH(bool, copied);
        QFETCH(QSize, size);
        // Codec and angle make the name unique per row, such as "aac_90.mov". The Vorbis clip goes
        // into an mkv file, the others into mov.
        const QString name = QStringLiteral("%1_%2.%3").arg(audioCodec, QString::number(rotate),
                                                             audioCodec == "libvorbis" ? "mkv" : "mov");
        const QString movie = clip(files.path(), name, audioCodec, rotate);
        // An ffmpeg build may lack an encoder such as libvorbis; the row is then skipped, not
        // failed.
        if (movie.isEmpty())
            QSKIP("the ffmpeg tool could not make this clip");
        QTemporaryDir folder;
        FolderPhotoLibrary target(folder.path());
        const auto outcome = GradedVideoExporter::exportGradedVideo(movie, store().activeRecipe(), target);
        QVERIFY(outcome.saved);
        const QList<PhotoAsset> assets = target.fetchNewestAssets(0);
        QCOMPARE(assets.size(), 1);
        // Reads the file the library holds, not the exporter's temporary one, so the copy into the
        // library is covered as well.
        const MovieReadBack probe = MovieReadBack::read(target.videoFilePath(assets.first().localIdentifier));
        QVERIFY(probe.opened);
        QCOMPARE(probe.videoCodec, QStringLiteral("h264"));
        QCOMPARE(probe.frameSize, size);
        // One frame more or less than 30 is accepted.
        QVERIFY2(std::abs(probe.videoFrames - 30) <= 1, qPrintable(QString::number(probe.videoFrames)));
        QCOMPARE(probe.hasAudio, !audioCodec.isEmpty());
        if (!audioCodec.isEmpty()) {
            // Copied sound keeps its codec, PCM or AAC; Vorbis must come out as AAC.
            QCOMPARE(probe.audioCodec, copied ? (audioCodec == "pcm_s16le" ? QStringLiteral("pcm_s16le") : "aac")
                                              : QStringLiteral("aac"));
            QVERIFY2(std::abs(probe.audioSeconds - 3.0) < 0.1, qPrintable(QString::number(probe.audioSeconds)));
        }
        QCOMPARE(gradedLeftovers(tempFolder()), QStringList());
    }

    void videoUnopenableInput_data()
    {
        // The content also selects the case: empty means no file is written, "sound" asks for a
        // real movie without a picture, and other bytes are written as they are.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("text") << QByteArray("not a movie at all");
        QTest::newRow("sound only") << QByteArray("sound");
    }
    // Nothing that can be opened as a picture stream: false, nothing written, nothing added.
    void videoUnopenableInput()
    {
        QFETCH(QByteArray, content);
        QString path = QDir(files.path()).filePath(QStringLiteral("broken_%1.mov").arg(QTest::currentDataTag()));
        if (content == "sound") {
            // Replaces the path built above with that of a valid file that has only a sound
            // stream.
            path = BatchFixture::soundOnly(files.path(), "only_sound.mov");
            QVERIFY(!path.isEmpty());
        } else if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const auto outcome = GradedVideoExporter::exportGradedVideo(path, store().activeRecipe(), f->library);
        QVERIFY(!outcome.saved);
        // The library was not the reason, so the failure must not be reported as a missing
        // permission.
        QVERIFY(!outcome.permissionDenied);
        QCOMPARE(gradedLeftovers(tempFolder()), QStringList());
        QVERIFY(f->library.fetchNewestAssets(0).isEmpty());
        const QString output = QDir(files.path()).filePath("direct.mov");
        // The transcoder is also called on its own, with a known output path, to show that it
        // leaves no partial file behind for input it cannot open.
        QVERIFY(!MovieTranscoder::transcode(path, output, {}).ok);
        QVERIFY(!QFile::exists(output));
    }
};

RUDIRU_TEST(BatchExportTest);
#include "tst_batch_export.moc"
