#include "support/RudiruTest.h"
#include "platform/Pasteboard.h"
#include "platform/PhotoLibrary.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareService.h"
#include "platform/UrlOpener.h"
#include "support/HeicFixture.h"
#include "support/HostileImages.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage sampleImage(QColor colour, int size = 8)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

struct Recorder
{
    int calls = 0;
    QList<PickedMedia> picks;
    PhotoPicker::Completion completion()
    {
        return [this](QList<PickedMedia> got) {
            ++calls;
            picks = std::move(got);
        };
    }
};

} // namespace

// The picker's file rules and selection, the share sheet's items and actions, and the fakes.
class SheetsTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    void writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    QByteArray bytesOf(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(sampleImage(Qt::red).save(path("red.png")));
        QVERIFY(sampleImage(Qt::green).save(path("green.png")));
        QVERIFY(sampleImage(Qt::blue).save(path("blue.jpg")));
        // A photo under a name that says otherwise is still a photo.
        QVERIFY(sampleImage(Qt::yellow).save(path("misnamed.txt"), "PNG"));
        QFile clip(path("clip.mp4"));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.write(QByteArray::fromHex("000000186674797069736f6d0000020069736f6d69736f32") + QByteArray(64, '\0'));
        clip.close();
        QFile notes(path("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("shelf labels");
        notes.close();
        // Files beyond the bounds: only their headers and sizes are looked at (the long ones are
        // sparse, taking no room on the disk).
        QVERIFY(sampleImage(Qt::red).save(path("big.png")));
        QFile big(path("big.png"));
        QVERIFY(big.open(QIODevice::ReadWrite));
        QVERIFY(big.resize(PickerRules::kMaxFileBytes + 1));
        big.close();
        QVERIFY(QFile::copy(path("clip.mp4"), path("long.mp4")));
        QFile longClip(path("long.mp4"));
        QVERIFY(longClip.open(QIODevice::ReadWrite));
        QVERIFY(longClip.resize(PickerRules::kMaxFileBytes + 1));
        longClip.close();
        writeBytes("bomb.jpg", hostile::progressiveJpegBomb(QSize(20000, 20000)));
        writeBytes("phone.heic", heicfixture::encode(sampleImage(Qt::red, 64)));
        QVERIFY(sampleImage(Qt::green, 16).save(path("web.webp"), "WEBP"));
        QVERIFY(sampleImage(Qt::blue, 16).save(path("scan.tif"), "TIFF"));
        QFile huge(path("huge.ppm"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        huge.write("P6\n20000 6000\n255\n");
        huge.close();
        QFile atLimit(path("limit.ppm"));
        QVERIFY(atLimit.open(QIODevice::WriteOnly));
        atLimit.write("P6\n10000 10000\n255\n");
        atLimit.close();
    }

    void fileRules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("refusal"); // empty when taken
        QTest::addColumn<int>("type");
        const int images = int(PickerFilter::Images);
        const int media = int(PickerFilter::ImagesAndVideos);
        const int image = int(PickedMediaType::Image);
        const int video = int(PickedMediaType::Video);
        QTest::newRow("png") << "red.png" << images << "" << image;
        QTest::newRow("jpeg with videos") << "blue.jpg" << media << "" << image;
        QTest::newRow("photo misnamed") << "misnamed.txt" << images << "" << image;
        QTest::newRow("video with videos") << "clip.mp4" << media << "" << video;
        QTest::newRow("video for photos only") << "clip.mp4" << images << "picker.refusedNotPhoto" << 0;
        QTest::newRow("text for photos") << "notes.txt" << images << "picker.refusedNotPhoto" << 0;
        QTest::newRow("text for media") << "notes.txt" << media << "picker.refusedNotMedia" << 0;
        QTest::newRow("missing") << "gone.png" << images << "picker.refusedUnreadable" << 0;
        QTest::newRow("folder") << "." << media << "picker.refusedUnreadable" << 0;
        QTest::newRow("heic") << "phone.heic" << images << "" << image;
        QTest::newRow("webp") << "web.webp" << images << "" << image;
        QTest::newRow("tiff") << "scan.tif" << media << "" << image;
        QTest::newRow("photo over 200 MB") << "big.png" << images << "picker.refusedTooLarge" << 0;
        QTest::newRow("video over 200 MB") << "long.mp4" << media << "" << video;
        QTest::newRow("over 100 MP") << "huge.ppm" << images << "picker.refusedTooManyPixels" << 0;
        QTest::newRow("2 kB claiming 400 MP") << "bomb.jpg" << images << "picker.refusedTooManyPixels" << 0;
        QTest::newRow("100 MP exactly") << "limit.ppm" << images << "" << image;
    }
    void fileRules()
    {
        QFETCH(QString, file);
        QFETCH(int, filter);
        QFETCH(QString, refusal);
        QFETCH(int, type);
        const PickerRules::Check check = PickerRules::checkFile(path(file), PickerFilter(filter));
        QCOMPARE(check.refusal.key, refusal);
        QCOMPARE(check.media.has_value(), refusal.isEmpty());
        if (!check.media) {
            QCOMPARE(check.refusal.displayName, QFileInfo(path(file)).fileName());
            return;
        }
        QCOMPARE(int(check.media->type), type);
        QCOMPARE(check.media->filePath, path(file));
        // Photos come with their bytes untouched; videos as files only.
        QCOMPARE(check.media->data, type == int(PickedMediaType::Image) ? bytesOf(file) : QByteArray());
    }

    void cancelledPickReturnsNothing()
    {
        SheetPhotoPicker picker;
        Recorder recorder;
        picker.pick({PickerFilter::Images, 5}, nullptr, recorder.completion());
        QVERIFY(picker.active());
        picker.addFiles({QUrl::fromLocalFile(path("red.png"))});
        QTRY_COMPARE(picker.selectionCount(), 1);
        picker.cancel();
        QCOMPARE(recorder.calls, 1);
        QVERIFY(recorder.picks.isEmpty());
        QVERIFY(!picker.active());
        picker.cancel();
        QCOMPARE(recorder.calls, 1);
    }

    void maximumCountKeepsTheFirstInOrder()
    {
        SheetPhotoPicker picker;
        Recorder recorder;
        picker.pick({PickerFilter::Images, 2}, nullptr, recorder.completion());
        picker.addFiles({QUrl::fromLocalFile(path("green.png")), QUrl::fromLocalFile(path("red.png")),
                         QUrl::fromLocalFile(path("blue.jpg"))});
        QTRY_VERIFY(!picker.checking());
        QCOMPARE(picker.selectionCount(), 2);
        QCOMPARE(picker.refusals().size(), 1);
        const QVariantMap limit = picker.refusals().first().toMap();
        QCOMPARE(limit.value("key").toString(), QStringLiteral("picker.refusedLimit"));
        QCOMPARE(limit.value("name").toString(), QStringLiteral("2"));
        QCOMPARE(recorder.calls, 0); // several picks wait for the user's confirmation
        picker.confirm();
        QCOMPARE(recorder.calls, 1);
        QCOMPARE(recorder.picks.size(), 2);
        QCOMPARE(recorder.picks[0].displayName, QStringLiteral("green.png"));
        QCOMPARE(recorder.picks[1].displayName, QStringLiteral("red.png"));
        QCOMPARE(recorder.picks[1].data, bytesOf("red.png"));
    }

    void refusedFileGivesItsMessageAndNothingElse()
    {
        SheetPhotoPicker picker;
        Recorder recorder;
        picker.pick({PickerFilter::Images, 1}, nullptr, recorder.completion());
        picker.addFiles({QUrl::fromLocalFile(path("notes.txt"))});
        QTRY_COMPARE(picker.refusals().size(), 1);
        QVERIFY(!picker.checking());
        QCOMPARE(picker.refusals().first().toMap().value("key").toString(), QStringLiteral("picker.refusedNotPhoto"));
        QCOMPARE(picker.refusals().first().toMap().value("name").toString(), QStringLiteral("notes.txt"));
        QCOMPARE(picker.selectionCount(), 0);
        QVERIFY(picker.active());
        QCOMPARE(recorder.calls, 0);
        // A single good pick then goes out at once, and the old message is gone.
        picker.addFiles({QUrl::fromLocalFile(path("red.png"))});
        QTRY_COMPARE(recorder.calls, 1);
        QCOMPARE(recorder.picks.size(), 1);
        QCOMPARE(recorder.picks.first().type, PickedMediaType::Image);
        QVERIFY(!picker.active());
        QVERIFY(picker.refusals().isEmpty());
    }

    void libraryListsNewestFirstThroughTheFilter()
    {
        FakePhotoLibrary library;
        PhotoLibrary::setCurrent(&library);
        const auto restore = qScopeGuard([] { PhotoLibrary::setCurrent(nullptr); });
        const QDateTime now = QDateTime::currentDateTimeUtc();
        library.insertAsset({"old.png", PhotoMediaType::Image, now.addDays(-2), 0}, sampleImage(Qt::red),
                            path("red.png"));
        library.insertAsset({"clip.mp4", PhotoMediaType::Video, now.addDays(-1), 65.4}, QImage(), path("clip.mp4"));
        library.insertAsset({"new.png", PhotoMediaType::Image, now, 0}, sampleImage(Qt::green), path("green.png"));
        library.insertAsset({"song.m4a", PhotoMediaType::Audio, now, 0});

        SheetPhotoPicker picker;
        Recorder recorder;
        picker.pick({PickerFilter::ImagesAndVideos, 3}, nullptr, recorder.completion());
        QTRY_VERIFY(!picker.libraryLoading());
        QStringList ids;
        for (const QVariant &item : picker.libraryItems())
            ids.append(item.toMap().value("assetId").toString());
        QCOMPARE(ids, (QStringList{"new.png", "clip.mp4", "old.png"}));
        QCOMPARE(picker.libraryItems()[1].toMap().value("durationText").toString(), QStringLiteral("1:05"));

        picker.toggleLibraryItem("clip.mp4");
        picker.toggleLibraryItem("old.png");
        QTRY_COMPARE(picker.selectedIds(), (QStringList{"clip.mp4", "old.png"}));
        picker.toggleLibraryItem("clip.mp4"); // a second tap drops it
        QCOMPARE(picker.selectedIds(), QStringList{"old.png"});
        picker.confirm();
        QCOMPARE(recorder.picks.size(), 1);
        QCOMPARE(recorder.picks.first().data, bytesOf("red.png"));

        // Photos only: the video is not offered.
        picker.pick({PickerFilter::Images, 1}, nullptr, recorder.completion());
        QTRY_VERIFY(!picker.libraryLoading());
        QCOMPARE(picker.libraryItems().size(), 2);
        picker.cancel();
    }

    void newerPickCancelsTheOpenOneAndGoneReceiversHearNothing()
    {
        SheetPhotoPicker picker;
        Recorder first, second;
        auto receiver = std::make_unique<QObject>();
        picker.pick({PickerFilter::Images, 1}, nullptr, first.completion());
        picker.pick({PickerFilter::Images, 1}, receiver.get(), second.completion());
        QCOMPARE(first.calls, 1);
        QVERIFY(first.picks.isEmpty());
        picker.addFiles({QUrl::fromLocalFile(path("red.png"))});
        receiver.reset();
        QTRY_VERIFY(!picker.active());
        QCOMPARE(second.calls, 0);
    }

    void fakePickerRecordsAndAnswersLater()
    {
        FakePhotoPicker fake;
        Recorder recorder;
        fake.pick({PickerFilter::ImagesAndVideos, 50}, nullptr, recorder.completion());
        QCOMPARE(fake.requests().size(), 1);
        QCOMPARE(fake.requests().first().maximumCount, 50);
        fake.respond({PickedMedia{PickedMediaType::Video, "/tmp/a.mov", {}, "a.mov"}});
        QCOMPARE(recorder.calls, 0);
        QTRY_COMPARE(recorder.calls, 1);
        QCOMPARE(recorder.picks.first().type, PickedMediaType::Video);
    }

    void shareKeepsItsItemsAndOrder()
    {
        SheetShareService share;
        const QImage card = sampleImage(Qt::red);
        share.share({ShareItem::fromImage(card), ShareItem::fromText("rudiru://recipe?r=abc")});
        QVERIFY(share.active());
        QCOMPARE(share.items().size(), 2);
        QVERIFY(share.items()[0].isImage());
        QCOMPARE(share.items()[1].text, QStringLiteral("rudiru://recipe?r=abc"));
        QCOMPARE(share.previewImage(), card);
        // A shown sheet keeps what it was given.
        share.share({ShareItem::fromText("later")});
        QCOMPARE(share.items().size(), 2);
        QCOMPARE(share.items()[1].text, QStringLiteral("rudiru://recipe?r=abc"));
        share.close();
        QVERIFY(!share.active());
        share.share({ShareItem::fromText("later")});
        QCOMPARE(share.items().size(), 1);
        QCOMPARE(share.suggestedFileName(), QStringLiteral("rudiru-share.txt"));
    }

    void copyPutsPictureAndTextOnThePasteboard()
    {
        FakePasteboard pasteboard;
        Pasteboard::setCurrent(&pasteboard);
        SheetShareService share;
        share.share({ShareItem::fromImage(sampleImage(Qt::blue)), ShareItem::fromText("link")});
        share.copy();
        share.close();
        share.share({ShareItem::fromText("SKU-0001 — Linen shirt")});
        share.copy();
        Pasteboard::setCurrent(nullptr);
        QCOMPARE(pasteboard.writes().size(), 2);
        QCOMPARE(pasteboard.writes()[0].image, sampleImage(Qt::blue));
        QCOMPARE(pasteboard.writes()[0].text, QStringLiteral("link"));
        QVERIFY(pasteboard.writes()[1].image.isNull());
        QCOMPARE(pasteboard.text(), QStringLiteral("SKU-0001 — Linen shirt"));
        QCOMPARE(share.statusKey(), QStringLiteral("share.copied"));
    }

    void savedCopies_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("withImage");
        QTest::newRow("png keeps alpha") << "copy.png" << true;
        QTest::newRow("jpeg over white") << "copy.jpg" << true;
        QTest::newRow("text") << "copy.txt" << false;
    }
    void savedCopies()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, withImage);
        QImage picture = sampleImage(Qt::transparent, 16);
        QPainter(&picture).fillRect(0, 0, 8, 16, Qt::red);
        QList<ShareItem> items{ShareItem::fromText("first"), ShareItem::fromText("second")};
        if (withImage)
            items.insert(1, ShareItem::fromImage(picture));
        SheetShareService share;
        share.share(items);
        share.saveCopy(QUrl::fromLocalFile(path(fileName)));
        QTRY_COMPARE(share.statusKey(), QStringLiteral("share.saved"));
        if (!withImage) {
            QCOMPARE(bytesOf(fileName), QByteArray("first\nsecond"));
            return;
        }
        const QImage back(path(fileName));
        QCOMPARE(back.size(), picture.size());
        QVERIFY(back.pixelColor(2, 2).red() > 245);
        const QColor clear = back.pixelColor(12, 2);
        if (fileName.endsWith(".png"))
            QCOMPARE(clear.alpha(), 0);
        else
            QVERIFY2(clear.lightness() > 240, qPrintable(clear.name()));
    }

    void failedSaveSaysSo()
    {
        SheetShareService share;
        share.share({ShareItem::fromImage(sampleImage(Qt::red))});
        share.saveCopy(QUrl::fromLocalFile(path("no-such-folder/copy.png")));
        QTRY_COMPARE(share.statusKey(), QStringLiteral("share.saveFailed"));
    }

    void openWithHandsTheDesktopALinkOrAFile()
    {
        FakeUrlOpener opener;
        UrlOpener::setCurrent(&opener);
        SheetShareService share;
        share.share({ShareItem::fromText(" https://example.org/recipe ")});
        share.openWith();
        share.close();
        share.share({ShareItem::fromImage(sampleImage(Qt::red)), ShareItem::fromText("https://example.org")});
        share.openWith();
        QTRY_COMPARE(opener.opened().size(), 2);
        opener.setSucceeds(false);
        share.openWith();
        QTRY_COMPARE(share.statusKey(), QStringLiteral("share.openFailed"));
        UrlOpener::setCurrent(nullptr);
        QCOMPARE(opener.opened()[0], QUrl("https://example.org/recipe"));
        const QUrl file = opener.opened()[1];
        QVERIFY(file.isLocalFile());
        QVERIFY(file.toLocalFile().endsWith(".png"));
        QCOMPARE(QImageReader(file.toLocalFile()).size(), QSize(8, 8));
        QFile::remove(file.toLocalFile());
    }

    void fakeShareRecordsEachShare()
    {
        FakeShareService fake;
        fake.share({ShareItem::fromImage(sampleImage(Qt::red)), ShareItem::fromText("b")});
        fake.share({ShareItem::fromText("c")});
        QCOMPARE(fake.shared().size(), 2);
        QVERIFY(fake.shared()[0][0].isImage());
        QCOMPARE(fake.shared()[0][1].text, QStringLiteral("b"));
    }
};

QTEST_MAIN(SheetsTest)
#include "tst_sheets.moc"
