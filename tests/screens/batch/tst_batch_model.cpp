/*
 * Drives the batch studio's view model together with the catalogue loader and the picked media
 * importer, and checks what they leave in the store, in the model and on disk. A fixture owns the
 * store and the fakes around it; init() builds the fixture and the model afresh, so state in the
 * store does not pass from one test or data row to the next. Imports, edits, preview renders and
 * QR images finish on background tasks, so tests let those tasks go idle before reading such
 * results. Tests that need a movie skip themselves when the ffmpeg tool is absent.
 */
#include "BatchFixture.h"
#include "RudiruTest.h"
#include "support/HostileImages.h"
#include "support/TestData.h"
#include "support/ModelRows.h"
#include "support/SmallTmpfs.h"
#include "support/StoreFixture.h"
#include "platform/BackgroundTask.h"

#include "services/PhotoMetadataDatabase.h"
#include "services/QRRecipeCodec.h"
#include "screens/batch/BatchCatalogLoader.h"
#include "screens/batch/BatchCatalogStudioModel.h"
#include "screens/batch/PickedMediaImporter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// A photo pick carries its bytes in memory and has an empty path, the reverse of a video pick. The
// name matters where a refusal is expected, because the message quotes it.
PickedMedia photo(const QByteArray &bytes, const QString &name = QStringLiteral("photo.jpg"))
{
    return {PickedMediaType::Image, QString(), bytes, name};
}

// The display name becomes the file name with its extension, so tests that check a refusal by name
// overwrite it afterwards.
PickedMedia video(const QString &path)
{
    return {PickedMediaType::Video, path, {}, QFileInfo(path).fileName()};
}

QStringList titles(const QList<CatalogMediaItem> &items) { return TestData::fieldOf(items, &CatalogMediaItem::title); }

// Finds movie copies by the file name pattern alone. An empty list therefore says that no imported
// copy is left in the folder, whatever other files are there.
QStringList importedMovies(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("rudiru_import_*.mov")}, QDir::Files);
}

} // namespace

// The batch studio's view model without QML: layouts, the preview key, loaders, import, tiles,
// preview sizes and the QR card.
class BatchModelTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // Works on the store that the fixture owns through a raw pointer, so it has to go before the
    // fixture. Being declared after it gives the same order if the members are destroyed
    // implicitly.
    std::unique_ptr<BatchCatalogStudioModel> model;
    // Lives as long as the test object, not one test, so files written by earlier tests and data
    // rows are still there. Names must not clash where a fresh file is needed.
    QTemporaryDir files;

    AppStateStore &store() { return *f->store; }
    // The import goes on after importPicked() returns. Waiting here lets the caller read the
    // catalogue, the focus and the toast without racing the background work.
    void importAndWait(const QList<PickedMedia> &picks)
    {
        model->importPicked(picks);
        BackgroundTask::waitForIdle();
    }
    QString tempFolder() const { return AppPaths::current().temporaryDirectory(); }

private slots:
    void init()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        // The store has to be started before the model is handed a pointer to it.
        f->startEmpty();
        model = std::make_unique<BatchCatalogStudioModel>();
        model->setStore(f->store.get());
    }
    void cleanup()
    {
        // The model is dropped while the store it points to still exists; the other order would
        // leave it with a dangling pointer during its destruction.
        model.reset();
        f.reset();
    }

    // The expected inspector widths fit 40 percent of the width, held between 310 and 370: 850
    // gives 340, 430 would give 172 and is raised to 310, and 1280 would give 512 and is cut to
    // 370. The row at 599.5 shows that a fractional width is not rounded up to the threshold of
    // 600.
    void layoutByWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<qreal>("inspector");
        QTest::newRow("phone") << 430.0 << false << 310.0;
        QTest::newRow("just below") << 599.5 << false << 310.0;
        QTest::newRow("threshold") << 600.0 << true << 310.0;
        QTest::newRow("775") << 775.0 << true << 310.0;
        QTest::newRow("850") << 850.0 << true << 340.0;
        QTest::newRow("925") << 925.0 << true << 370.0;
        QTest::newRow("1280") << 1280.0 << true << 370.0;
    }
    void layoutByWidth()
    {
        QFETCH(qreal, width);
        QFETCH(bool, wide);
        QFETCH(qreal, inspector);
        model->setLayoutWidth(width);
        QCOMPARE(model->wide(), wide);
        // QCOMPARE allows a small relative difference between floating point values, so a computed
        // width need not match to the last bit.
        QCOMPARE(model->inspectorWidth(), inspector);
    }

    // A click does one thing beside the preview pane: on the tile it previews, on the mark it
    // selects. Without the pane a click on the tile is the tap (selects and focuses).
    void clickPreviewsOrSelects_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("clickSelects");
        QTest::newRow("wide") << 1280.0 << false;
        QTest::newRow("phone") << 430.0 << true;
    }
    void clickPreviewsOrSelects()
    {
        QFETCH(qreal, width);
        QFETCH(bool, clickSelects);
        model->setLayoutWidth(width);
        store().loadStudioSampleCatalog();
        // Taken from s2 but also used for s3 below, so the test relies on both samples starting
        // with the same selection state.
        const bool wasSelected = store().catalogItems()[1].isSelected;
        model->clickTile(QStringLiteral("s2"));
        QCOMPARE(model->focusedItemId(), QStringLiteral("s2"));
        // The narrow layout must flip the mark, while the wide one must leave it as it was even
        // though the focus moved.
        QCOMPARE(store().catalogItems()[1].isSelected, clickSelects ? !wasSelected : wasSelected);
        model->toggleTileSelection(QStringLiteral("s3"));
        QCOMPARE(store().catalogItems()[2].isSelected, !wasSelected);
        QCOMPARE(model->focusedItemId(), QStringLiteral("s2"));
        // One tap of feedback for the click and one for the mark, in both layouts: the wide click
        // is felt too, although it selects nothing.
        QCOMPARE(f->haptics.played().count(HapticFeedback::Selection), 2);
        model->clickTile(QStringLiteral("gone")); // no such item: nothing
        QCOMPARE(model->focusedItemId(), QStringLiteral("s2"));
    }

    // What changes the preview key re-renders; the rest of the recipe and the selection do not.
    void previewKeyFollowsItsEightParts()
    {
        store().loadStudioSampleCatalog();
        model->tapTile(QStringLiteral("s2"));
        // The parts are joined by underscores, and some contain underscores themselves, so the key
        // can be compared but not split back into its parts. The fifth is the contact shadow as a
        // whole number.
        QCOMPARE(model->previewKey(),
                 QStringLiteral("s2_6_studioPodium_studio_marble_podium_74_86_false_shop_pure_flagship"));
        // Created after the first tap, so the focus change that the tap caused is not counted.
        QSignalSpy rerenders(model.get(), &BatchCatalogStudioModel::previewKeyChanged);

        DloRecipe recipe = store().activeRecipe();
        recipe.strength = 12;
        store().setActiveRecipe(recipe);
        // The shadow enters the key with its fraction cut off: 74.9 still reads 74 and causes no
        // render, whereas rounding would give 75 and emit the signal.
        model->setContactShadow(74.9);
        model->tapTile(QStringLiteral("s2")); // selection only: same focus
        QCOMPARE(rerenders.count(), 0);

        model->setContactShadow(75.0);
        QCOMPARE(rerenders.count(), 1);
        store().selectPreset(QStringLiteral("food_dlo_fresh"));
        QCOMPARE(rerenders.count(), 2);
        // Choosing a pill also switches the backdrop on, which is why the seventh part of the key
        // turns from false to true along with the new source type.
        model->selectBackdropPill(int(BackdropSourceType::pureWhite));
        QCOMPARE(model->previewKey(), QStringLiteral("s2_6_pureWhite_studio_marble_podium_75_86_true_food_dlo_fresh"));
        QCOMPARE(model->activePill(), int(BackdropSourceType::pureWhite));
        model->setApplyBackdrop(false);
        // With the backdrop off no pill counts as active, even though a source type was chosen
        // just before.
        QCOMPARE(model->activePill(), -1);
    }

    // The setup column lists ingredients joined by plus signs, which the test below turns into an
    // item, a capture and an index. A long side of -1 means that the size is compared with the
    // built-in picture, and 0 stands for no picture. The byte rows place the lower limit above 300
    // and at or below 400 pixels.
    void loaderPrecedence_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("longSide");
        using S = BatchCatalogLoader::Source;
        QTest::newRow("library beats bytes") << "library+bytes" << int(S::LibraryAsset) << 1600;
        QTest::newRow("capture before library lands") << "missingLibrary+capture+bytes" << int(S::RecentCapture) << 2000;
        QTest::newRow("clean copy before bytes") << "record+bytes" << int(S::CleanSource) << 1000;
        QTest::newRow("bytes of 400 px") << "bytes400" << int(S::ItemBytes) << 400;
        QTest::newRow("bytes bounded at 3200") << "bytes4000" << int(S::ItemBytes) << 3200;
        QTest::newRow("thumbnail refused, built-in") << "bytes300+asset" << int(S::BuiltIn) << -1;
        QTest::newRow("thumbnail refused, nothing") << "bytes300" << int(S::None) << 0;
        QTest::newRow("sample") << "asset" << int(S::BuiltIn) << -1;
        QTest::newRow("library refused without access") << "deniedLibrary+bytes" << int(S::ItemBytes) << 900;
    }
    void loaderPrecedence()
    {
        QFETCH(QString, setup);
        QFETCH(int, source);
        QFETCH(int, longSide);
        CatalogMediaItem item;
        item.id = QStringLiteral("picked_1");
        QImage capture;
        const QStringList parts = setup.split('+');
        // The database and its thumbnail folder are named after the row, because the temporary
        // folder outlives it and a record saved by one row must not be found by another.
        PhotoMetadataDatabase index(files.filePath("index-" + setup + ".sqlite"), files.filePath("thumbs-" + setup));
        for (const QString &part : parts) {
            if (part == "library" || part == "deniedLibrary") {
                const QString path = files.filePath("lib-" + setup + ".jpg");
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(BatchFixture::jpeg({1600, 1200}));
                // Closing writes out what is still buffered, so the loader later reads a complete
                // JPEG from this path.
                file.close();
                f->library.insertAsset({"asset1", PhotoMediaType::Image, QDateTime::currentDateTimeUtc(), 0}, QImage(), path);
                item.phAssetLocalIdentifier = QStringLiteral("asset1");
                if (part == "deniedLibrary")
                    f->library.setAuthorization(PhotoAccessLevel::ReadWrite, PhotoAuthorization::Denied);
            } else if (part == "missingLibrary") {
                // The library holds no asset with this identifier, so the loader has to move on to
                // the capture, as happens while a new photo is still being saved.
                item.phAssetLocalIdentifier = QStringLiteral("not-yet-saved");
            } else if (part == "capture") {
                capture = QImage(2000, 1500, QImage::Format_RGB32);
                capture.fill(Qt::gray);
            } else if (part == "record") {
                const QString id = QStringLiteral("0E7C1D4A-0000-4000-8000-000000000001");
                QImage clean(1000, 800, QImage::Format_RGB32);
                clean.fill(Qt::darkGreen);
                // The record gets two pictures of different sizes, 200 x 160 and 1000 x 800. The
                // expected long side of 1000 therefore proves that the loader returns the large
                // one and not the small one.
                index.saveRecord(id, std::nullopt, {}, {}, {}, imagekit::Image(clean.scaled(200, 160)),
                                 imagekit::Image(clean), "1:1", "shop_pure_flagship", QDateTime::currentDateTimeUtc());
                item.annotationRecordID = id;
            } else if (part == "bytes") {
                // The plain word has to be tested before the prefix check below. There it would
                // leave no digits after the fifth character, and the side would come out as 0.
                item.customImageData = BatchFixture::jpeg({900, 600});
            } else if (part.startsWith("bytes")) {
                // The digits after the word give the long side in a 4:3 picture: bytes4000 makes
                // 4000 x 3000, which the loader is expected to bring down to 3200.
                const int side = part.mid(5).toInt();
                item.customImageData = BatchFixture::jpeg({side, side * 3 / 4});
            } else if (part == "asset") {
                item.assetName = QStringLiteral("SampleSerum");
            }
        }
        const auto loaded = BatchCatalogLoader::loadFullResolutionImage(item, capture, index);
        QCOMPARE(int(loaded.source), source);
        const QSize px = loaded.image.pixelSize();
        // The long side alone is checked, so these rows say nothing about the aspect ratio. A null
        // picture has size 0 x 0 and so matches the row that expects 0.
        if (longSide >= 0)
            QCOMPARE(std::max(px.width(), px.height()), longSide);
        else
            QCOMPARE(px, BatchCatalogLoader::builtInImage(item.assetName).size());
        f->library.setAuthorization(PhotoAccessLevel::ReadWrite, PhotoAuthorization::Authorized);
    }

    void movieLoaderNeedsTheFile()
    {
        const QString path = BatchFixture::movie(files.path(), "own.mp4");
        if (path.isEmpty())
            QSKIP("the ffmpeg tool is not installed");
        CatalogMediaItem item;
        item.isVideo = true;
        item.videoFileURLString = path;
        QCOMPARE(BatchCatalogLoader::loadMovieFile(item), path);
        // Removing the file between two calls with the same item shows that the loader looks at
        // the disk again: a path still stored in the item is not enough.
        QVERIFY(QFile::remove(path));
        QVERIFY(BatchCatalogLoader::loadMovieFile(item).isEmpty());
    }

    // Seconds are rounded before they are split, so 59.5 becomes 60 and carries over into 1:00.
    // Minutes do not roll over into hours: 3725 is 62 times 60 plus 5, hence 62:05. Negative and
    // non-finite lengths, like a missing one, read 0:00.
    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.5 s") << 59.5 << "1:00";
        QTest::newRow("0.4 s") << 0.4 << "0:00";
        QTest::newRow("75 s") << 75.0 << "1:15";
        QTest::newRow("3725 s") << 3725.0 << "62:05";
        QTest::newRow("negative") << -3.0 << "0:00";
        QTest::newRow("not a number") << std::nan("") << "0:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
    }
    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(PickedMediaImporter::durationText(seconds), text);
        QCOMPARE(PickedMediaImporter::durationText(std::nullopt), QStringLiteral("0:00"));
    }

    // Titles count every picked item; the new entries go first and the first is focused.
    void importTitlesByPosition()
    {
        const QString clip = BatchFixture::movie(files.path(), "clip.mp4");
        if (clip.isEmpty())
            QSKIP("the ffmpeg tool is not installed");
        store().loadStudioSampleCatalog();
        importAndWait({photo(BatchFixture::jpeg({1200, 900})), video(clip), photo(BatchFixture::jpeg({800, 800}))});
        const auto &items = store().catalogItems();
        QCOMPARE(titles(items), (QStringList{"#1", "Video #2", "#3"})); // the samples are replaced
        QVERIFY(items[0].id.startsWith("picked_"));
        QVERIFY(items[1].id.startsWith("vid_"));
        QCOMPARE(items[1].durationText, QStringLiteral("0:02"));
        QVERIFY(items[1].customImageData);
        // A video item keeps a still picture in the same field where a photo item keeps its own
        // bytes, so tiles can draw both alike.
        const QImage poster = QImage::fromData(*items[1].customImageData);
        QCOMPARE(poster.size(), QSize(480, 270));
        QVERIFY(std::all_of(items.begin(), items.end(), [](const CatalogMediaItem &i) { return i.isSelected; }));
        QCOMPARE(model->focusedItemId(), items[0].id);
        QVERIFY(!model->tileImage(items[0].id).isNull());
        QCOMPARE(f->haptics.played().last(), HapticFeedback::Success);

        // A later pick goes in front of what is not a sample.
        importAndWait({photo(BatchFixture::jpeg({640, 480}))});
        // Numbering starts again at 1 with each pick, so titles can repeat in the catalogue. Items
        // have to be told apart by their identifiers.
        QCOMPARE(titles(store().catalogItems()), (QStringList{"#1", "#1", "Video #2", "#3"}));

        // The movie copy goes with its item.
        QCOMPARE(importedMovies(tempFolder()).size(), 1);
        // Position 2 is the video now that one photo has gone in front. Taking it out of the store
        // must be enough to have its file deleted, and the wait below gives that deletion time to
        // finish.
        QList<CatalogMediaItem> kept = store().catalogItems();
        kept.removeAt(2);
        store().setCatalogItems(kept);
        BackgroundTask::waitForIdle();
        QVERIFY(importedMovies(tempFolder()).isEmpty());
    }

    // The claimed 20000 x 20000 pixels are 400 megapixels, well over the limit of 100. The lying
    // header claims 6000 x 4500, which is 27 megapixels and passes that limit, so its refusal has
    // to come from the missing picture data.
    void badInputIsRefusedAndTheRestImports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an image") << "text" << "“bad” is not a photo or a video.";
        QTest::newRow("truncated JPEG") << "truncated" << "“bad” is damaged or cut short.";
        QTest::newRow("20000 x 20000 PNG") << "bomb" << "“bad” has more than 100 megapixels.";
        QTest::newRow("2 kB progressive JPEG claiming 20000 x 20000") << "progressive bomb"
                                                                       << "“bad” has more than 100 megapixels.";
        QTest::newRow("header claiming more than its data") << "lying" << "“bad” is damaged or cut short.";
        QTest::newRow("movie without video") << "sound" << "“bad” has no video picture.";
        QTest::newRow("movie header without its data") << "header only" << "“bad” cannot be played.";
    }
    void badInputIsRefusedAndTheRestImports()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        PickedMedia bad;
        if (kind == "text") {
            bad = photo("price list: 12.50", "bad");
        } else if (kind == "truncated") {
            // The first third keeps the start of the JPEG, so it is still recognised as an image
            // and gets the message about damage, not the one about a wrong kind of file.
            const QByteArray whole = BatchFixture::jpeg({1600, 1200});
            bad = photo(whole.left(whole.size() / 3), "bad");
        } else if (kind == "bomb") {
            bad = photo(BatchFixture::promisingPng(20000, 20000), "bad");
        } else if (kind == "progressive bomb") {
            bad = photo(hostile::progressiveJpegBomb(QSize(20000, 20000)), "bad");
        } else if (kind == "lying") {
            bad = photo(hostile::lyingJpeg(QSize(1600, 1200), QSize(6000, 4500)), "bad");
        } else {
            const QString path = kind == "sound" ? BatchFixture::soundOnly(files.path(), "sound.mov")
                                                 : BatchFixture::headerOnlyMovie(files.path(), "header.mp4");
            if (path.isEmpty())
                QSKIP("the ffmpeg tool is not installed");
            bad = video(path);
            // The message is expected to quote this name, whereas video() had set the file name
            // with its extension.
            bad.displayName = "bad";
        }
        store().loadStudioSampleCatalog();
        importAndWait({photo(BatchFixture::jpeg({900, 900})), bad, photo(BatchFixture::jpeg({700, 900}))});
        // The refused pick stands between two good ones and still uses up its number, which is why
        // the second photo is called #3 and not #2.
        QCOMPARE(titles(store().catalogItems()), (QStringList{"#1", "#3"}));
        // Falls back to an empty string, so a missing toast shows up as a failed comparison
        // instead of a read from an empty optional.
        QCOMPARE(store().toastMessage().value_or(QString()), message);
        QVERIFY(importedMovies(tempFolder()).isEmpty());
    }

    // Movies are copied whatever their length; one that cannot fit on the disk is refused before
    // any copying, and the movies that fit still come.
    void movieThatDoesNotFitIsRefusedBeforeCopying()
    {
        SmallTmpfs disk(80 * 1024);
        REQUIRE_TMPFS(disk);
        const QString clip = BatchFixture::movie(files.path(), "clip.mp4");
        if (clip.isEmpty())
            QSKIP("the ffmpeg tool is not installed");
        // Sparse: larger than the small disk, yet no room taken where it is.
        const QString longer = files.filePath("long.mp4");
        // Growing a copy of a playable clip keeps its real beginning, so the refusal below can be
        // put down to space and not to an unreadable movie.
        QVERIFY(QFile::copy(clip, longer));
        QFile grown(longer);
        QVERIFY(grown.open(QIODevice::ReadWrite) && grown.resize(300LL * 1000 * 1000));
        grown.close();
        PickedMedia tooLong = video(longer);
        tooLong.displayName = "long";
        // Calls the importer directly, because this way the target folder can be given and the
        // copies land on the small disk instead of the usual temporary folder.
        const auto result = PickedMediaImporter::importPick({video(clip), tooLong}, disk.path());
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.refusals.size(), 1);
        // The importer reports a message key and the name separately, not finished text, so this
        // check does not depend on the wording.
        QCOMPARE(result.refusals.first().key, QStringLiteral("batch.importNoSpace"));
        QCOMPARE(result.refusals.first().name, QStringLiteral("long"));
        // The clip's copy is the one file left, so the refused movie has not left a partial copy
        // behind.
        QCOMPARE(importedMovies(disk.path()).size(), 1);
    }

    void pickWhereAllFailKeepsTheCatalogue()
    {
        store().loadStudioSampleCatalog();
        model->tapTile(QStringLiteral("s3"));
        // Held by value, so it keeps the old contents for the comparison even if the store changes
        // its own list.
        const auto before = store().catalogItems();
        // One pick is text and the other has no bytes at all. With nothing imported, even the
        // samples stay, though a successful import would replace them.
        importAndWait({photo("nope", "a"), photo({}, "b")});
        QCOMPARE(store().catalogItems(), before);
        QCOMPARE(model->focusedItemId(), QStringLiteral("s3"));
        // The feedback is Success even when every pick was refused.
        QCOMPARE(f->haptics.played().last(), HapticFeedback::Success);
    }

    void leftoverMovieCopiesGoAtStartUp()
    {
        const QString leftover = QDir(tempFolder()).filePath("rudiru_import_0000.mov");
        const QString foreign = QDir(tempFolder()).filePath("holiday.mov");
        // Each QFile goes out of scope at the end of its pass, which closes it and puts the byte
        // on disk before the fixture starts again.
        for (const QString &path : {leftover, foreign}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // Dropped before the fixture is started again, so the model cannot be left pointing at a
        // store that the start replaces.
        model.reset();
        f->start();
        BackgroundTask::waitForIdle();
        QVERIFY(!QFile::exists(leftover));
        // Removal succeeds only if the file is still there, so this line both proves that a movie
        // with another name was spared and clears it away.
        QVERIFY(QFile::remove(foreign));
    }

    void tileTapSelectsAndFocuses()
    {
        store().loadStudioSampleCatalog();
        QList<CatalogMediaItem> items = store().catalogItems();
        // Deselected beforehand so that the first tap has to select and the second has to
        // deselect.
        items[1].isSelected = false;
        items[4].isVideo = true;
        items[4].durationText = QStringLiteral("0:07");
        store().setCatalogItems(items);
        // Nothing has been tapped yet, so showing the screen is what gives the focus to the first
        // item.
        model->shown();
        QCOMPARE(model->focusedItemId(), QStringLiteral("s1"));

        model->tapTile(QStringLiteral("s2"));
        QVERIFY(store().catalogItems()[1].isSelected);
        QCOMPARE(model->focusedItemId(), QStringLiteral("s2"));
        model->tapTile(QStringLiteral("s2"));
        QVERIFY(!store().catalogItems()[1].isSelected);
        // The second tap takes the selection away but not the focus, so the preview stays on the
        // same photo.
        QCOMPARE(model->focusedItemId(), QStringLiteral("s2"));

        // Tile rows follow the catalogue order, so row 4 is the item turned into a video above. A
        // video tile offers no editing.
        const QVariantMap videoTile = RudiruTest::modelRow(model->tiles(), 4);
        QVERIFY(!videoTile["editable"].toBool());
        QCOMPARE(videoTile["durationText"].toString(), QStringLiteral("0:07"));
        QVERIFY(RudiruTest::modelRow(model->tiles(), 1)["focused"].toBool());

        // The focused item leaving falls back to the first one.
        items = store().catalogItems();
        items.removeAt(1);
        store().setCatalogItems(items);
        QCOMPARE(model->focusedItem()->id, QStringLiteral("s1"));
        QVERIFY(!RudiruTest::modelRow(model->tiles(), 0)["focused"].toBool());
    }

    void editButtonHandsThePhotoToTheEditor()
    {
        store().loadStudioSampleCatalog();
        store().setActiveSheet(DloActiveSheet::batchStudio());
        QList<CatalogMediaItem> items = store().catalogItems();
        // The item is given a product code and a record so that the checks below mean something:
        // neither may reach the editor, which starts on the photo as new work under an identifier
        // of its own.
        items[2].productCodeDisplay = QStringLiteral("SKU: 0007");
        items[2].annotationRecordID = QStringLiteral("rec");
        store().setCatalogItems(items);
        model->editTile(QStringLiteral("s3"));
        // The full picture is loaded in the background, so the editor's fields in the store are
        // read after the wait.
        BackgroundTask::waitForIdle();
        QCOMPARE(store().activeSheet(), DloActiveSheet::photoEditor(EditorBottomTab::clean));
        QVERIFY(store().currentEditingImageID().startsWith("img_"));
        QCOMPARE(store().currentEditingAssetName(), QStringLiteral("SampleHandbag"));
        QVERIFY(!store().currentEditingAssignedCode());
        QVERIFY(!store().currentEditingAnnotationID());
        // The editor must receive the full-size picture and not the smaller one drawn on the tile.
        QCOMPARE(store().currentEditingImage().size(), BatchCatalogLoader::builtInImage("SampleHandbag").size());
    }

    void previewSizeFollowsTheSwitch()
    {
        CatalogMediaItem item;
        item.id = QStringLiteral("picked_A");
        item.customImageData = BatchFixture::jpeg({1000, 750});
        item.isSelected = true;
        store().setCatalogItems({item});
        model->shown();
        BackgroundTask::waitForIdle();
        // Without a backdrop the preview keeps the source's own size and shape; with one it
        // becomes a 720 x 720 square, as checked below.
        QCOMPARE(model->renderedPreview().size(), QSize(1000, 750));

        model->selectBackdropPill(int(BackdropSourceType::pureWhite));
        BackgroundTask::waitForIdle();
        QCOMPARE(model->renderedPreview().size(), QSize(720, 720));

        // Nothing to show: no render, the preview empties at once.
        CatalogMediaItem empty;
        empty.id = QStringLiteral("picked_B");
        // The item with a picture stays in the catalogue and keeps the focus, so the preview is
        // still filled until the tap moves the focus to the item without one.
        store().setCatalogItems({item, empty});
        BackgroundTask::waitForIdle();
        // No wait follows this tap on purpose: the preview has to be cleared within the call
        // itself, not by a later background result.
        model->tapTile(empty.id);
        QVERIFY(model->renderedPreview().isNull());
    }

    void qrCodeCarriesTheActiveRecipe()
    {
        // Lets work left over from the setup finish first, so it cannot overlap with the image
        // made for the changed recipe.
        BackgroundTask::waitForIdle();
        DloRecipe recipe = store().activeRecipe();
        recipe.crispClarity = 33;
        recipe.name = QStringLiteral("Night Market");
        store().setActiveRecipe(recipe);
        BackgroundTask::waitForIdle();
        QCOMPARE(model->qrImage().size(), QSize(140, 140));
        // Reads the recipe back from the drawn pixels and not from the text that went in, so it
        // also shows that the code can still be detected at 140 x 140.
        const auto decoded = QRRecipeCodec::detectRecipe(imagekit::Image(model->qrImage()));
        // A failed check leaves the test here, so the optional is not read below when no recipe
        // was found.
        QVERIFY(decoded);
        QCOMPARE(decoded->name, recipe.name);
        QCOMPARE(decoded->crispClarity, recipe.crispClarity);
        QCOMPARE(decoded->presetId, recipe.presetId);
        QCOMPARE(model->recipeName(), recipe.name);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header; without it the slots would have no meta-object code to link against.
RUDIRU_TEST(BatchModelTest);
#include "tst_batch_model.moc"
