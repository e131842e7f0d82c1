
/*
 * Exercises PhotoExporter from cropping through encoding to saving. The helpers make images whose
 * pixels tell their own position and a small JPEG loaded with metadata; exported bytes are then
 * parsed afresh with Exiv2, so the checks see what really ended up in the file. The saving tests
 * write into a FolderPhotoLibrary over a temporary folder of their own, where the returned asset
 * identifier is also the file name to open. Saves hand back futures, and each test calls result()
 * to wait for them before it looks at the folder.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "platform/PhotoLibrary.h"
#include "services/ImageHelpers.h"
#include "services/PhotoExporter.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using imagekit::Image;
using imagekit::Orientation;

namespace {

// Each pixel's red and green hold its column (low and high byte), blue its row's low byte, so a
// crop's origin can be read back from its first pixel.
Image coordinateImage(int width, int height, Orientation orientation = Orientation::Up)
{
    // With alpha fixed at 255 below, premultiplied and plain colour values are the same, so the
    // coordinates written as red, green and blue stay exact.
    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar *row = bitmap.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Two bytes are needed for the column because the widest test image has 4000 of them:
            // column 1156 is stored as red 132 and green 4, since 4 * 256 + 132 = 1156. Rows
            // repeat after 256.
            row[4 * x] = uchar(x & 0xFF);
            row[4 * x + 1] = uchar(x >> 8);
            row[4 * x + 2] = uchar(y & 0xFF);
            row[4 * x + 3] = 255;
        }
    }
    // The orientation is attached as a tag only; the bitmap is handed over in its stored layout,
    // not turned.
    return Image(bitmap, 1.0, orientation);
}

QByteArray jpeg(const QImage &image)
{
    return TestData::encoded(image, "JPG", 90);
}

// A camera JPEG: sideways, with maker, GPS, the camera's dimensions, a thumbnail and XMP.
QByteArray cameraJPEG()
{
    QImage pixels(64, 48, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    const QByteArray plain = jpeg(pixels);
    // Exiv2 reads straight from this memory until something is written, so the encoded bytes have
    // to stay alive in their own variable rather than in a temporary.
    Exiv2::Image::AutoPtr image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(plain.constData()), long(plain.size()));
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Rudiru Test Camera";
    // The integer types matter: Exiv2 picks the stored type from them, 16 bits for the orientation
    // and 32 bits for the dimensions.
    exif["Exif.Image.Orientation"] = uint16_t(6);
    // Deliberately not the 64 x 48 of the real pixels, so that a dimension copied through from the
    // camera can be told from one written for the export.
    exif["Exif.Photo.PixelXDimension"] = uint32_t(4032);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(3024);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:12:24 10:11:12";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Exiv2 parses this text into three fractions: 10 degrees, 46 minutes and 3000/100 = 30
    // seconds.
    exif["Exif.GPSInfo.GPSLatitude"] = "10/1 46/1 3000/100";
    const QByteArray thumbnail = jpeg(pixels.scaled(16, 12));
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(thumbnail.constData()),
                                            long(thumbnail.size()));
    image->setExifData(exif);
    Exiv2::XmpData xmp;
    xmp["Xmp.tiff.Orientation"] = "6";
    xmp["Xmp.dc.creator"] = "Shop";
    image->setXmpData(xmp);
    image->writeMetadata();
    // After writeMetadata the image's own io object holds the rewritten file; the plain JPEG it
    // was opened from is unchanged.
    Exiv2::BasicIo &io = image->io();
    io.open();
    // This constructor makes a deep copy, which must happen before munmap because the mapped
    // pointer is not valid afterwards.
    QByteArray out(reinterpret_cast<const char *>(io.mmap()), io.size());
    io.munmap();
    io.close();
    return out;
}

struct ReadBack
{
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
};

ReadBack readBack(const QByteArray &bytes)
{
    Exiv2::Image::AutoPtr image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
    image->readMetadata();
    // Both containers are copied into the result, so they outlive the Exiv2 image that parsed
    // them.
    return {image->exifData(), image->xmpData()};
}

QString exifValue(const Exiv2::ExifData &exif, const char *key)
{
    // A missing key gives a null string instead of dereferencing end(), so a comparison with an
    // expected value fails as an ordinary test failure.
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? QString() : QString::fromStdString(found->toString());
}

} // namespace

class PhotoExporterTest : public QObject
{
    Q_OBJECT

private slots:
    void crop_data()
    {
        // QFETCH looks these columns up by name and type, so a change here has to be matched in
        // crop().
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<DloAspectRatio>("aspect");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QPoint>("origin"); // in the upright image

        QTest::newRow("4000x3000 square") << QSize(4000, 3000) << 1 << DloAspectRatio::oneToOne << QSize(3000, 3000)
                                          << QPoint(500, 0);
        // Height is kept and width becomes 3000 * 9 / 16 = 1687.5, cut to 1687. The spare 2313
        // columns are split evenly, and 1156.5 is again cut, to 1156.
        QTest::newRow("4000x3000 9:16") << QSize(4000, 3000) << 1 << DloAspectRatio::nineToSixteen
                                        << QSize(1687, 3000) << QPoint(1156, 0);
        // Here the width is kept instead: 300 * 3 / 4 = 225 rows remain, and (400 - 225) / 2 =
        // 87.5 puts the top at row 87.
        QTest::newRow("too tall to 4:3") << QSize(300, 400) << 1 << DloAspectRatio::fourToThree << QSize(300, 225)
                                         << QPoint(0, 87);
        // 401 / 300 is about 1.3367 against 1.3333 for 4:3. The difference of 0.0033 lies within
        // the tolerance, so not even one column is trimmed.
        QTest::newRow("within 0.005 stays") << QSize(401, 300) << 1 << DloAspectRatio::fourToThree
                                            << QSize(401, 300) << QPoint(0, 0);
        QTest::newRow("tiny keeps a pixel") << QSize(1, 100) << 1 << DloAspectRatio::oneToOne << QSize(1, 1)
                                            << QPoint(0, 49);
        // Stored 400x300 but shown turned (300x400): the crop follows what the viewer sees.
        QTest::newRow("sideways to 4:5") << QSize(400, 300) << 6 << DloAspectRatio::fourToFive << QSize(300, 375)
                                         << QPoint(0, 12);
    }

    void crop()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(DloAspectRatio, aspect);
        QFETCH(QSize, expected);
        QFETCH(QPoint, origin);

        const Image source = coordinateImage(stored.width(), stored.height(), Orientation(orientation));
        // The expected pixels are taken from the turned image, because in a sideways source the
        // stored columns have become rows and the origin column of the table refers to the upright
        // view.
        const Image upright = ImageHelpers::normalizeOrientation(source);
        const Image cropped = PhotoExporter::crop(source, aspect);
        // The turn has to be in the pixels by now; a tag left over would make a viewer turn the
        // picture a second time.
        QCOMPARE(cropped.orientation(), Orientation::Up);
        QCOMPARE(cropped.bitmap().size(), expected);
        QCOMPARE(cropped.bitmap().pixel(0, 0), upright.bitmap().pixel(origin));
        // Checking the far corner as well rules out scaling: in the 9:16 row, pixel (1686, 2999)
        // of the crop must equal pixel (2842, 2999) of the upright image.
        QCOMPARE(cropped.bitmap().pixel(expected.width() - 1, expected.height() - 1),
                 upright.bitmap().pixel(origin + QPoint(expected.width() - 1, expected.height() - 1)));
    }

    // Every camera key survives; orientation is 1 everywhere it is stated, the dimensions are
    // the exported ones and the ungraded thumbnail is gone.
    void jpegKeepsCameraMetadataForTheNewPixels()
    {
        const QByteArray camera = cameraJPEG();
        const PhotoMetadata metadata = PhotoMetadata::fromImageData(camera);
        // Checked first so that a failure to parse the camera file shows up here and not as keys
        // lost by the export.
        QVERIFY(!metadata.isEmpty());

        const Image photo = PhotoExporter::crop(coordinateImage(400, 300, Orientation::Right), DloAspectRatio::oneToOne);
        const std::optional<QByteArray> exported = PhotoExporter::exportJPEGDataPreservingEXIF(photo, metadata);
        QVERIFY(exported);
        QCOMPARE(QImage::fromData(*exported).size(), QSize(300, 300));

        // Not const, because operator[] on XmpData, used further down, is a non-const call.
        ReadBack read = readBack(*exported);
        QCOMPARE(exifValue(read.exif, "Exif.Image.Orientation"), QStringLiteral("1"));
        QCOMPARE(exifValue(read.exif, "Exif.Photo.PixelXDimension"), QStringLiteral("300"));
        QCOMPARE(exifValue(read.exif, "Exif.Photo.PixelYDimension"), QStringLiteral("300"));
        QCOMPARE(exifValue(read.exif, "Exif.Image.Make"), QStringLiteral("Rudiru Test Camera"));
        QCOMPARE(exifValue(read.exif, "Exif.Photo.DateTimeOriginal"), QStringLiteral("2026:12:24 10:11:12"));
        QCOMPARE(exifValue(read.exif, "Exif.GPSInfo.GPSLatitude"), QStringLiteral("10/1 46/1 3000/100"));
        QCOMPARE(Exiv2::ExifThumbC(read.exif).copy().size_, 0);
        // An empty thumbnail alone would not prove that its directory is gone, so leftover tags in
        // that group, such as its size or compression, are ruled out too.
        for (const Exiv2::Exifdatum &datum : read.exif)
            QVERIFY2(datum.groupName() != "Thumbnail", datum.key().c_str());
        QCOMPARE(QString::fromStdString(read.xmp["Xmp.tiff.Orientation"].toString()), QStringLiteral("1"));
        QCOMPARE(QString::fromStdString(read.xmp["Xmp.dc.creator"].toString()), QStringLiteral("Shop"));
    }

    void jpegWithoutMetadataStatesOrientationAndSize()
    {
        const std::optional<QByteArray> exported = PhotoExporter::exportJPEGDataPreservingEXIF(coordinateImage(40, 30));
        QVERIFY(exported);
        const ReadBack read = readBack(*exported);
        QCOMPARE(exifValue(read.exif, "Exif.Image.Orientation"), QStringLiteral("1"));
        QCOMPARE(exifValue(read.exif, "Exif.Photo.PixelXDimension"), QStringLiteral("40"));
        // A null image has nothing to encode and yields no data at all, rather than an empty byte
        // array.
        QVERIFY(!PhotoExporter::exportJPEGDataPreservingEXIF(Image()));
    }

    // Damaged metadata never costs the photo: a plain JPEG comes out.
    void unreadableMetadataFallsBackToPlainJPEG()
    {
        // Only the third block is filled, with an XMP packet whose opening tag is never closed, so
        // parsing it fails.
        const PhotoMetadata broken = PhotoMetadata::fromBlocks({}, {}, QByteArrayLiteral("<x:xmpmeta broken"));
        const std::optional<QByteArray> exported = PhotoExporter::exportJPEGDataPreservingEXIF(coordinateImage(40, 30), broken);
        QVERIFY(exported);
        QCOMPARE(QImage::fromData(*exported).size(), QSize(40, 30));
    }

    void pngKeepsAlpha()
    {
        Image image(20, 10);
        image.view(); // detach
        QImage bitmap = image.bitmap();
        bitmap.fill(QColor(0, 0, 0, 0));
        // Half-transparent red covers only columns 0 to 9 of row 5, leaving column 15 of the same
        // row fully transparent for comparison.
        for (int x = 0; x < 10; ++x)
            bitmap.setPixelColor(x, 5, QColor(255, 0, 0, 128));
        const std::optional<QByteArray> png = PhotoExporter::encodePNG(Image(bitmap));
        QVERIFY(png);
        const QImage decoded = QImage::fromData(*png);
        QVERIFY(decoded.hasAlphaChannel());
        QCOMPARE(decoded.pixelColor(15, 5).alpha(), 0);
        QCOMPARE(decoded.pixelColor(3, 5).alpha(), 128);
        // Colour must come back at full strength: red 255 at alpha 128 is 128 in premultiplied
        // form, and that value must not leak into the PNG.
        QCOMPARE(decoded.pixelColor(3, 5).red(), 255);
    }

    void saveWithoutAddAccessWritesNothing()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path() + QStringLiteral("/lib"));
        library.setAuthorization(PhotoAccessLevel::AddOnly, PhotoAuthorization::Denied);
        const PhotoSaveOutcome outcome =
            PhotoExporter::saveToPhotoLibraryReturningIDResult(coordinateImage(40, 30), false, {}, &library).result();
        // A refusal is reported by the flag alone, with neither an identifier nor an error text,
        // which keeps it distinct from a failed encoding.
        QCOMPARE(outcome, (PhotoSaveOutcome{std::nullopt, true, std::nullopt}));
        QVERIFY(!PhotoExporter::saveRawPhotoDataToLibrary(jpeg(QImage(8, 8, QImage::Format_RGB32)), &library).result());
        // The library may not have created its folder at all; if it did, hidden entries count as
        // well, so a leftover staging area would fail the test.
        QVERIFY(!QDir(library.directory()).exists()
                || QDir(library.directory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    void savesJPEGOrTransparentPNG()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path());
        const PhotoMetadata metadata = PhotoMetadata::fromImageData(cameraJPEG());

        const PhotoSaveOutcome asJPEG =
            PhotoExporter::saveToPhotoLibraryReturningIDResult(coordinateImage(40, 30), false, metadata, &library).result();
        QVERIFY(asJPEG.assetID);
        QVERIFY(!asJPEG.permissionDenied);
        QVERIFY(!asJPEG.errorDetail);
        QFile jpegFile(dir.filePath(*asJPEG.assetID));
        QVERIFY(jpegFile.open(QIODevice::ReadOnly));
        QCOMPARE(exifValue(readBack(jpegFile.readAll()).exif, "Exif.Image.Make"), QStringLiteral("Rudiru Test Camera"));

        const PhotoSaveOutcome asPNG =
            PhotoExporter::saveToPhotoLibraryReturningIDResult(coordinateImage(40, 30), true, metadata, &library).result();
        QVERIFY(asPNG.assetID);
        QVERIFY(asPNG.assetID->endsWith(QStringLiteral(".png")));
        QFile pngFile(dir.filePath(*asPNG.assetID));
        QVERIFY(pngFile.open(QIODevice::ReadOnly));
        const QByteArray pngBytes = pngFile.readAll();
        QVERIFY(pngBytes.startsWith("\x89PNG"));
        // The same metadata was passed in for the PNG, yet the file carries no Exif block: the
        // transparent path leaves it out.
        QVERIFY(PhotoMetadata::fromImageData(pngBytes).exifBlock().isEmpty());

        const PhotoSaveOutcome failed =
            PhotoExporter::saveToPhotoLibraryReturningIDResult(Image(), false, {}, &library).result();
        // Access was granted here, so the denied flag stays false and the text names the cause.
        QCOMPARE(failed, (PhotoSaveOutcome{std::nullopt, false, QStringLiteral("Image encoding failed")}));
    }

    // Saves running at once each keep their own metadata and land in the library.
    void parallelSavesKeepTheirMetadata()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path());
        const PhotoMetadata metadata = PhotoMetadata::fromImageData(cameraJPEG());
        QList<QFuture<PhotoSaveOutcome>> saves;
        // Widths run from 60 to 71, one for each save, so metadata mixed up between two saves
        // would show as a wrong PixelXDimension.
        for (int i = 0; i < 12; ++i)
            saves << PhotoExporter::saveToPhotoLibraryReturningIDResult(coordinateImage(60 + i, 40), false, metadata,
                                                                        &library);
        for (int i = 0; i < saves.size(); ++i) {
            const PhotoSaveOutcome outcome = saves[i].result();
            QVERIFY(outcome.assetID);
            QFile file(dir.filePath(*outcome.assetID));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const ReadBack read = readBack(file.readAll());
            QCOMPARE(exifValue(read.exif, "Exif.Photo.PixelXDimension"), QString::number(60 + i));
            QCOMPARE(exifValue(read.exif, "Exif.Image.Make"), QStringLiteral("Rudiru Test Camera"));
        }
        // Zero asks for the whole listing, not for none. It is read after the loop has waited for
        // all twelve results.
        QCOMPARE(library.fetchNewestAssets(0).size(), 12);
    }

    // The camera's own copy goes in byte for byte.
    void rawDataIsAddedUntouched()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path());
        const QByteArray camera = cameraJPEG();
        const std::optional<QString> id = PhotoExporter::saveRawPhotoDataToLibrary(camera, &library).result();
        QVERIFY(id);
        QFile file(dir.filePath(*id));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing whole files proves that nothing was encoded again: the orientation of 6, the
        // thumbnail and the GPS position stay as the camera wrote them.
        QCOMPARE(file.readAll(), camera);
        // Raw data is still checked for being an image; bytes that are not one give no identifier.
        QVERIFY(!PhotoExporter::saveRawPhotoDataToLibrary(QByteArrayLiteral("garbage"), &library).result());
    }
};

#pragma GCC diagnostic pop

RUDIRU_TEST(PhotoExporterTest);

#include "tst_photoexporter.moc"
