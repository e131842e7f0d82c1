/*
 * Checks how the store's catalogue is filled: by recorded captures, by binding a capture to a
 * library asset, and by the preload that lists recent library assets. Starting the store already
 * launches that preload when access allows it, so assets, index records and permissions it should
 * see are set up before start(). Its results arrive from background work, so tests poll for the
 * expected list or wait until the work is idle. Captures also feed a small cache of full images
 * keyed by item id, which has to follow when an item is bound or removed.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "support/StoreFixture.h"
#include "platform/BackgroundTask.h"

#include "services/PhotoMetadataDatabase.h"

#include <QtTest>

namespace {
// The size is what lets a test tell a full image from a thumbnail later on.
QImage solid(QColor color, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    // A newly constructed QImage has uninitialised pixels, so the fill is needed for defined
    // content.
    image.fill(color);
    return image;
}

using TestData::textLayer;

// Stands for demo content, which has to give way once real captures or library assets arrive.
CatalogMediaItem sampleItem(const QString &id)
{
    CatalogMediaItem item;
    item.id = id;
    item.assetName = QStringLiteral("SampleSerum");
    item.isStudioSample = true;
    return item;
}
} // namespace

// Recording captures, re-keying them and preloading the photo library.
class StoreCatalogueTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;

    // Records a still with a 400x300 full image and a 40x30 thumbnail, and returns the new item's
    // id. With neither a video URL nor an asset id, the capture counts as unbound. The data bytes
    // are no real JPEG; the store hands them back unchanged.
    QString recordStill(AppStateStore &s, const QList<TextArtLayer> &layers = {},
                        const std::optional<AssignedProductCode> &code = std::nullopt)
    {
        return s.recordCapturedMedia(solid(Qt::red, QSize(400, 300)), solid(Qt::blue),
                                     QByteArray("jpeg"), std::nullopt, code, std::nullopt, layers,
                                     std::nullopt);
    }
    // Dates the asset back from the fixture's clock, so a larger secondsAgo means an older asset
    // and a later place in the preloaded list. The 600x400 picture is larger than the thumbnail
    // the preload keeps.
    void addAsset(const QString &id, int secondsAgo, PhotoMediaType type = PhotoMediaType::Image,
                  double duration = 0)
    {
        f->library.insertAsset({id, type, f->clock.now().addSecs(-secondsAgo), duration},
                               solid(Qt::green, QSize(600, 400)));
    }

private slots:
    void init() { f = std::make_unique<StoreFixture>(RudiruTest::runRoot()); }
    void cleanup() { f.reset(); }

    void stillCapture()
    {
        AppStateStore &s = f->start();
        // Until the first capture the editor works on the handbag sample, decoded when first read.
        QCOMPARE(s.currentEditingImage().size(), QSize(2000, 1500));
        // Two samples are listed first so that a catalogue of one item afterwards proves the
        // capture cleared them out.
        s.setCatalogItems({sampleItem(QStringLiteral("sample_1")), sampleItem(QStringLiteral("sample_2"))});
        // The summary trims each layer's text, skips the empty layer and joins the rest with a
        // bullet, giving two parts from three layers.
        const QString id = recordStill(s, {textLayer(QStringLiteral(" Lụa ")), textLayer(QString()),
                                           textLayer(QStringLiteral("Sale"))});
        QVERIFY(id.startsWith(QLatin1String("cap_")));
        QCOMPARE(s.catalogItems().size(), 1);
        const CatalogMediaItem &item = s.catalogItems().first();
        QCOMPARE(item.id, id);
        QCOMPARE(item.title, QStringLiteral("Capture"));
        QCOMPARE(item.isSelected, true);
        QCOMPARE(item.isVideo, false);
        QCOMPARE(item.durationText, std::nullopt);
        QCOMPARE(item.customImageData, std::optional<QByteArray>("jpeg"));
        QCOMPARE(item.combinedTextSummary, std::optional<QString>(QStringLiteral("Lụa \u2022 Sale")));
        // The editing image has an id of its own kind, with a prefix different from the catalogue
        // item's. The full image, not the thumbnail, becomes the one being edited.
        QVERIFY(s.currentEditingImageID().startsWith(QLatin1String("capture_")));
        QCOMPARE(s.currentEditingImage().size(), QSize(400, 300));
        QCOMPARE(s.lastCapturedThumbnail().size(), QSize(40, 30));
        QVERIFY(s.showQuickTextArtPrompt());
        // No library asset backs this still yet, so its full image is held under the item id.
        QVERIFY(s.latestCapturedFullImageByItemID().contains(id));
        QCOMPARE(s.selectedPhotoCount(), 1);
    }

    void videoAndCodedCaptures()
    {
        AppStateStore &s = f->start();
        // A file URL in place of image data makes this a video: it gets a fixed duration label,
        // raises no text-art prompt and leaves the full-image cache empty.
        const QString video = s.recordCapturedMedia(
            solid(Qt::red), solid(Qt::blue), std::nullopt,
            QUrl::fromLocalFile(QStringLiteral("/tmp/rudiru_filtered_1.mov")), std::nullopt,
            std::nullopt, {}, std::nullopt);
        const CatalogMediaItem item = s.catalogItems().first();
        QCOMPARE(item.title, QStringLiteral("Video"));
        QCOMPARE(item.durationText, std::optional<QString>(QStringLiteral("REC")));
        // The item stores the plain local path, without the file scheme.
        QCOMPARE(item.videoFileURLString, std::optional<QString>(QStringLiteral("/tmp/rudiru_filtered_1.mov")));
        QVERIFY(!s.showQuickTextArtPrompt());
        QVERIFY(s.latestCapturedFullImageByItemID().isEmpty());
        QCOMPARE(s.selectedVideoCount(), 1);

        AssignedProductCode code;
        code.display = QStringLiteral("SKU: 0042");
        code.rawCode = QStringLiteral("0042");
        // With an asset id known at capture time, the item id is built from it as "ph_" plus the
        // id, and the full image is not cached. The code's display text becomes the title, while
        // the raw code is kept apart from it.
        const QString coded = s.recordCapturedMedia(solid(Qt::red), solid(Qt::blue), std::nullopt,
                                                    std::nullopt, code, QStringLiteral("REC-1"), {},
                                                    QStringLiteral("asset-9"));
        QCOMPARE(coded, QStringLiteral("ph_asset-9"));
        const CatalogMediaItem first = s.catalogItems().first();
        QCOMPARE(first.title, QStringLiteral("SKU: 0042"));
        QCOMPARE(first.productCodeRaw, std::optional<QString>(QStringLiteral("0042")));
        QCOMPARE(first.annotationRecordID, std::optional<QString>(QStringLiteral("REC-1")));
        QVERIFY(!s.latestCapturedFullImageByItemID().contains(coded));
        // New captures go in front, and the earlier one stays selected.
        QCOMPARE(s.catalogItems().at(1).id, video);
        QCOMPARE(s.selectedCatalogCount(), 2);
    }

    void fullImageCacheKeepsThreeNewest()
    {
        AppStateStore &s = f->start();
        QStringList ids;
        for (int i = 0; i < 5; ++i) {
            ids << recordStill(s);
            f->clock.advance(100);
            // Four entries are tolerated while captures keep coming, but 100 ms after the last one
            // exactly three must be left: of captures 0 to 4, numbers 2, 3 and 4.
            QVERIFY(s.latestCapturedFullImageByItemID().size() <= 4);
        }
        QCOMPARE(QSet<QString>(s.latestCapturedFullImageByItemID().keyBegin(),
                               s.latestCapturedFullImageByItemID().keyEnd()),
                 QSet<QString>({ids[2], ids[3], ids[4]}));
        // The timestamps are pruned together with the images, otherwise they would grow with each
        // capture.
        QCOMPARE(s.captureItemTimestamps().size(), 3);
    }

    void bindingRekeysOrRemoves()
    {
        AppStateStore &s = f->start();
        const QString older = recordStill(s);
        const QString id = recordStill(s);
        // Binding swaps the item's id for the asset's while title and place stay. The full image
        // held under the old id is released.
        s.bindCapturedMediaPHAssetID(id, QStringLiteral("lib-1"));
        QCOMPARE(s.catalogItems().first().id, QStringLiteral("ph_lib-1"));
        QCOMPARE(s.catalogItems().first().phAssetLocalIdentifier, std::optional<QString>(QStringLiteral("lib-1")));
        QCOMPARE(s.catalogItems().first().title, QStringLiteral("Capture"));
        QVERIFY(!s.latestCapturedFullImageByItemID().contains(id));

        // The asset is listed already: the capture's own item goes.
        s.bindCapturedMediaPHAssetID(older, QStringLiteral("lib-1"));
        QCOMPARE(s.catalogItems().size(), 1);
        QVERIFY(s.latestCapturedFullImageByItemID().isEmpty());

        // Nothing left to re-key: only the cache changes.
        const QString gone = recordStill(s);
        s.setCatalogItems({});
        s.bindCapturedMediaPHAssetID(gone, QStringLiteral("lib-2"));
        // Binding must not bring a removed item back into the catalogue.
        QVERIFY(s.catalogItems().isEmpty());
        QVERIFY(!s.latestCapturedFullImageByItemID().contains(gone));
    }

    void preloadListsNewestAndSelectsFive()
    {
        // Thirty images exceed the limit of 24, with a0 the newest. The clip, at 100 s the oldest,
        // falls beyond the cut as well.
        for (int i = 0; i < 30; ++i)
            addAsset(QStringLiteral("a%1").arg(i), i);
        addAsset(QStringLiteral("clip"), 100, PhotoMediaType::Video, 75);
        AppStateStore &s = f->start();
        QTRY_COMPARE(s.catalogItems().size(), 24);
        const QList<CatalogMediaItem> items = s.catalogItems();
        QCOMPARE(items.first().id, QStringLiteral("ph_a0"));
        // Untitled assets are numbered by position, starting at 1.
        QCOMPARE(items.first().title, QStringLiteral("#1"));
        QCOMPARE(items.at(23).title, QStringLiteral("#24"));
        int selected = 0;
        for (int i = 0; i < items.size(); ++i) {
            // Indexes 0 to 4 are preselected, the rest are not.
            QCOMPARE(items[i].isSelected, i < 5);
            selected += items[i].isSelected;
        }
        QCOMPARE(s.selectedCatalogCount(), 5);
        const QImage thumb = QImage::fromData(items.first().customImageData.value_or(QByteArray()), "JPEG");
        // The source picture is 400 high, so a height of 300 shows that a reduced JPEG is stored
        // rather than the full image.
        QCOMPARE(thumb.height(), 300);
    }

    void preloadDurationsAndRecords_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        // Seconds are rounded before being split, so 59.5 becomes 60 and reads 1:00, while 0.4
        // becomes 0. Minutes are not carried into hours: 3600 s reads 60:00.
        QTest::newRow("59.5 s") << 59.5 << "1:00";
        QTest::newRow("75 s") << 75.0 << "1:15";
        QTest::newRow("0.4 s") << 0.4 << "0:00";
        QTest::newRow("one hour") << 3600.0 << "60:00";
    }
    void preloadDurationsAndRecords()
    {
        QFETCH(double, seconds);
        QFETCH(QString, label);
        addAsset(QStringLiteral("vid"), 0, PhotoMediaType::Video, seconds);
        // Audio must be left out of the catalogue, hence the expected size of one.
        addAsset(QStringLiteral("voice"), 1, PhotoMediaType::Audio);
        AppStateStore &s = f->start();
        QTRY_COMPARE(s.catalogItems().size(), 1);
        QCOMPARE(s.catalogItems().first().durationText, std::optional<QString>(label));
        QVERIFY(s.catalogItems().first().isVideo);
    }

    void preloadUsesIndexRecords()
    {
        addAsset(QStringLiteral("coded"), 0);
        addAsset(QStringLiteral("plain"), 1);
        // Saved before the start so that the preload finds it. The first four arguments come back
        // as the record id, the asset it is matched by, the raw code and the item's title.
        PhotoMetadataDatabase::shared().saveRecord(
            QStringLiteral("0D5A3C2E-1111-2222-3333-444455556666"), QStringLiteral("coded"),
            QStringLiteral("0005"), QStringLiteral("SKU 0005"),
            {textLayer(QStringLiteral("Silk"))}, imagekit::Image(), imagekit::Image(), QStringLiteral("1:1"),
            QStringLiteral("shop_pure_flagship"), QDateTime::currentDateTimeUtc());
        AppStateStore &s = f->start();
        QTRY_COMPARE(s.catalogItems().size(), 2);
        const CatalogMediaItem coded = s.catalogItems().at(0);
        QCOMPARE(coded.title, QStringLiteral("SKU 0005"));
        QCOMPARE(coded.productCodeRaw, std::optional<QString>(QStringLiteral("0005")));
        QCOMPARE(coded.combinedTextSummary, std::optional<QString>(QStringLiteral("Silk")));
        QCOMPARE(coded.annotationRecordID,
                 std::optional<QString>(QStringLiteral("0D5A3C2E-1111-2222-3333-444455556666")));
        const CatalogMediaItem plain = s.catalogItems().at(1);
        // An asset without a record falls back to its position, counted over the whole list
        // including the titled item before it.
        QCOMPARE(plain.title, QStringLiteral("#2"));
        QCOMPARE(plain.productCodeDisplay, std::nullopt);
        QCOMPARE(plain.annotationRecordID, std::nullopt);
    }

    // Unbound captures survive the merge whatever their age; everything else is replaced.
    void preloadMergeKeepsUnboundCaptures()
    {
        // Denied access keeps start() from preloading, so the hand-built catalogue below stays as
        // arranged. The explicit load later on still lists the assets.
        f->library.setAuthorization(PhotoAccessLevel::ReadWrite, PhotoAuthorization::Denied);
        AppStateStore &s = f->start();
        const QString old = recordStill(s);
        f->clock.advance(10000);
        const QString fresh = recordStill(s);
        const QString bound = recordStill(s);
        // Once bound, the capture is no longer protected; as the library does not hold this asset,
        // the merge has to drop it.
        s.bindCapturedMediaPHAssetID(bound, QStringLiteral("gone-from-library"));
        f->clock.advance(1000);
        QList<CatalogMediaItem> items = s.catalogItems();
        items.append(sampleItem(QStringLiteral("sample_1")));
        s.setCatalogItems(items);

        addAsset(QStringLiteral("n1"), 0);
        addAsset(QStringLiteral("n2"), 5);
        s.loadRecentAssetsFromPhotosAsync();
        // Before the merge the last item is the sample, so seeing n2 there means the new list is
        // in place.
        QTRY_VERIFY(s.catalogItems().last().id == QLatin1String("ph_n2"));
        QStringList ids;
        for (const CatalogMediaItem &item : s.catalogItems())
            ids << item.id;
        // Unbound captures lead, newest first, even the one that is 11 s old. The library assets
        // follow by age; the bound capture and the sample are gone.
        QCOMPARE(ids, (QStringList{fresh, old, QStringLiteral("ph_n1"), QStringLiteral("ph_n2")}));
    }

    void preloadWithoutAssetsLeavesCatalogue()
    {
        AppStateStore &s = f->start();
        s.setCatalogItems({sampleItem(QStringLiteral("sample_1"))});
        s.loadRecentAssetsFromPhotosAsync();
        // Nothing is expected to change, so there is no condition to poll for; the background work
        // must be finished before the check means anything.
        BackgroundTask::waitForIdle();
        QCOMPARE(s.catalogItems().size(), 1);
    }

    void deniedLibraryIsNotPreloadedAtStart()
    {
        // With an asset available, an empty catalogue can be put down to the denied access.
        addAsset(QStringLiteral("n1"), 0);
        f->library.setAuthorization(PhotoAccessLevel::ReadWrite, PhotoAuthorization::Denied);
        AppStateStore &s = f->start();
        BackgroundTask::waitForIdle();
        QVERIFY(s.catalogItems().isEmpty());
        QCOMPARE(f->library.imageRequestCount(), 0);
    }
};

RUDIRU_TEST(StoreCatalogueTest);

#include "tst_store_catalogue.moc"
