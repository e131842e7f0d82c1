/*
 * Holds PhotoReader to two promises: a scaled JPEG read looks like Qt's own, and files that
 * promise too much or end too early give no picture. The helpers draw one synthetic photo, encode
 * it in several JPEG flavours and decode it through QImageReader as the reference. The data
 * functions turn these into rows of bytes plus an expected size or problem, and the test functions
 * read every row at several target sizes. Two further tests check that a turned picture comes out
 * upright and that a file path gives the same result as its bytes.
 */
#include "RudiruTest.h"
#include "platform/imagekit/PhotoReader.h"
#include "support/HostileImages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

namespace {

// Gradients, edges and flat areas: what a different filter or colour conversion would change.
QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Red and green stay within 0 to 254, while blue wraps at 256 and so leaves a sharp diagonal
    // step inside the smooth ramps.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) % 256));
    QPainter painter(&img);
    painter.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
    painter.setBrush(QColor(40, 160, 90));
    painter.drawEllipse(w / 3, h / 3, w / 3, h / 2);
    // At a width of 1600 the bars are 40 pixels wide and start every 80, so fine vertical edges
    // run along the bottom eighth.
    for (int i = 0; i < 20; ++i)
        painter.fillRect(i * w / 20, h - h / 8, w / 40, h / 8, QColor(10 * i, 255 - 10 * i, 128));
    return img;
}

// With turned set, the pixels are stored as they are and the rotation goes into the EXIF
// orientation, so a w by h image has an upright size of h by w.
QByteArray qtJpeg(const QImage& img, bool progressive, bool turned)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.setTransformation(turned ? QImageIOHandler::TransformationRotate90 : QImageIOHandler::TransformationNone);
    writer.write(img);
    return bytes;
}

// Qt writes no CMYK JPEG; an Adobe-style (inverted) one as print workflows save it.
QByteArray cmykJpeg(const QImage& img)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(img.width());
    info.image_height = JDIMENSION(img.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults are derived from in_color_space, so that must be set first; for CMYK they also
    // switch on the Adobe marker.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(img.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const QRgb* in = reinterpret_cast<const QRgb*>(img.constScanLine(int(info.next_scanline)));
        for (int x = 0; x < img.width(); ++x) {
            const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]);
            // The brightest channel becomes K and the others are stored relative to it, 255
            // meaning no ink. For (220, 30, 30) this gives K 220, C 255 and M and Y 34, and 34 *
            // 220 / 255 leads back to about 29. Black has K 0 and must skip the division.
            const int k = std::max({r, g, b});
            row[size_t(x) * 4 + 0] = k ? r * 255 / k : 0;
            row[size_t(x) * 4 + 1] = k ? g * 255 / k : 0;
            row[size_t(x) * 4 + 2] = k ? b * 255 / k : 0;
            row[size_t(x) * 4 + 3] = k;
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination may move its buffer while it grows, so out and size count only after
    // jpeg_finish_compress. Destroying the compressor leaves the buffer to the caller, hence the
    // copy and then the free.
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// How a scaled read went before the reader decoded JPEG itself: Qt's reader, turned upright.
QImage qtRead(const QByteArray& bytes, QSize upright)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(imagekit::PhotoReader::kDecodeLimitMB);
    reader.setAutoTransform(true);
    // Qt scales before it turns, so the requested size must be given in stored orientation. The
    // flag is also part of the 270 degree and the mirrored quarter turns, so this covers each case
    // that swaps width and height.
    const bool turns = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    reader.setScaledSize(turns ? upright.transposed() : upright);
    return reader.read();
}

// Walks the size of a, so b must be at least as large; the caller compares sizes first. Converting
// to RGB32 lets greyscale and colour images be compared, but leaves alpha out. A null a gives 0,
// which would pass as a perfect match.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                              std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
    return worst;
}

} // namespace

class PhotoReaderTest : public QObject {
    Q_OBJECT
private slots:
    void scaledJpegReadMatchesQtReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("upright");
        const QImage img = photo(1600, 1200);
        const QByteArray baseline = qtJpeg(img, false, false);
        QTest::newRow("baseline") << baseline << QSize(1600, 1200);
        QTest::newRow("progressive") << qtJpeg(img, true, false) << QSize(1600, 1200);
        QTest::newRow("greyscale") << qtJpeg(img.convertToFormat(QImage::Format_Grayscale8), false, false)
                                   << QSize(1600, 1200);
        QTest::newRow("cmyk") << cmykJpeg(img) << QSize(1600, 1200);
        QTest::newRow("exif turned") << qtJpeg(img, false, true) << QSize(1200, 1600);
        QImage p3 = img;
        // This only tags the image and leaves its pixel values alone, so the row differs from the
        // baseline by the embedded profile.
        p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        QTest::newRow("colour profile") << qtJpeg(p3, false, false) << QSize(1600, 1200);
    }
    void scaledJpegReadMatchesQtReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, upright);
        imagekit::PhotoReader reader(bytes);
        QVERIFY(reader.canRead());
        QCOMPARE(reader.size(), upright);
        // Whole, an exact eighth, a size between eighths (decoded larger, then smoothed down), and
        // one that does not keep the aspect.
        for (const QSize target : {upright, upright / 4, upright.scaled(480, 480, Qt::KeepAspectRatio), QSize(300, 300)}) {
            // Each target gets a new reader on the same bytes, so no earlier read or scaled size
            // carries over.
            imagekit::PhotoReader scaled(bytes);
            scaled.setScaledSize(target);
            const QImage ours = scaled.read();
            const QImage qt = qtRead(bytes, target);
            QVERIFY(!ours.isNull());
            QCOMPARE(ours.size(), target);
            QCOMPARE(ours.hasAlphaChannel(), qt.hasAlphaChannel());
            QCOMPARE(ours.colorSpace(), qt.colorSpace());
            // Two decoders may round differently, so a channel may be off by 2 out of 255; the
            // worst difference is printed on failure.
            QVERIFY2(largestChannelDifference(ours, qt) <= 2, qPrintable(QString::number(largestChannelDifference(ours, qt))));
        }
    }

    // Outside bytes decide nothing about memory: what the header promises beyond the pixel bound
    // is refused before decoding, and data that ends before the promised picture is refused
    // rather than shown grey, at any size and through every reader.
    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("problem");
        const int tooMany = int(imagekit::PhotoReader::Problem::TooManyPixels);
        const int damaged = int(imagekit::PhotoReader::Problem::Damaged);
        const QImage img = photo(1600, 1200);
        const QByteArray baseline = qtJpeg(img, false, false);
        QTest::newRow("jpeg cut short") << baseline.left(baseline.size() * 2 / 3) << damaged;
        // A progressive file holds the whole picture coarsely in its early scans, so half of it
        // could still yield a plausible blurred image; it has to count as damaged all the same.
        const QByteArray progressive = qtJpeg(img, true, false), cmyk = cmykJpeg(img);
        QTest::newRow("progressive jpeg cut short") << progressive.left(progressive.size() / 2) << damaged;
        QTest::newRow("cmyk jpeg cut short") << cmyk.left(cmyk.size() / 2) << damaged;
        QTest::newRow("2 kB progressive jpeg claiming 20000 x 20000")
            << hostile::progressiveJpegBomb(QSize(20000, 20000)) << tooMany;
        QTest::newRow("2 kB progressive jpeg claiming 40000 x 40000")
            << hostile::progressiveJpegBomb(QSize(40000, 40000)) << tooMany;
        QTest::newRow("65500 x 65500 over 3000 x 2000")
            << hostile::lyingJpeg(QSize(3000, 2000), QSize(65500, 65500)) << tooMany;
        // This promises 27 million pixels and must pass the pixel bound to fail as damaged, while
        // the 400 million of 20000 x 20000 must not. The two rows fence in the bound from both
        // sides.
        QTest::newRow("6000 x 4500 over 1600 x 1200") << hostile::lyingJpeg(QSize(1600, 1200), QSize(6000, 4500))
                                                      << damaged;
        QTest::newRow("progressive 4000 x 4000 over 64 x 64")
            << hostile::progressiveJpegBomb(QSize(4000, 4000)) << damaged;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        QTest::newRow("png cut short") << png.left(png.size() / 2) << damaged;
    }
    // canRead still holds for these files; the refusal shows as a null image from read together
    // with the reason in problem. The invalid QSize stands for a read at full size, and 300 x 300
    // shows that asking for a small result does not get round the checks.
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, problem);
        for (const QSize target : {QSize(), QSize(300, 300)}) {
            imagekit::PhotoReader reader(bytes);
            QVERIFY(reader.canRead());
            if (target.isValid())
                reader.setScaledSize(target);
            QVERIFY(reader.read().isNull());
            QCOMPARE(int(reader.problem()), problem);
        }
        // The header alone tells what it promises.
        if (problem == int(imagekit::PhotoReader::Problem::TooManyPixels))
            QCOMPARE(imagekit::PhotoReader(bytes).check(), imagekit::PhotoReader::Problem::TooManyPixels);
    }

    void scaledJpegReadKeepsUprightContent()
    {
        // The red top-left quarter of the stored picture sits at the top right once turned.
        imagekit::PhotoReader reader(qtJpeg(photo(1600, 1200), false, true));
        reader.setScaledSize(QSize(360, 480));
        const QImage shown = reader.read();
        QCOMPARE(shown.size(), QSize(360, 480));
        // At 360 x 480 the scale is 0.3, so this point is (1000, 200) in the upright picture and
        // about (200, 199) in the stored one, well inside its 800 x 600 red quarter.
        QVERIFY(qRed(shown.pixel(300, 60)) > 200 && qGreen(shown.pixel(300, 60)) < 60);
        // This point comes from about (200, 999) in the stored picture, below the red quarter. It
        // would be red if the rotation were ignored.
        QVERIFY(qRed(shown.pixel(60, 60)) < 200 || qGreen(shown.pixel(60, 60)) > 60);
    }

    void jpegFileReadsLikeItsBytes()
    {
        const QByteArray bytes = qtJpeg(photo(800, 600), false, true);
        QTemporaryDir dir;
        QFile file(dir.filePath("p.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes the written bytes, so the reader finds the complete file under its name.
        file.close();
        imagekit::PhotoReader fromFile(file.fileName()), fromBytes(bytes);
        QCOMPARE(fromFile.size(), QSize(600, 800));
        fromFile.setScaledSize(QSize(150, 200));
        fromBytes.setScaledSize(QSize(150, 200));
        // Both sides take the same scaling and turning, so the images must be equal without any
        // tolerance.
        QCOMPARE(fromFile.read(), fromBytes.read());
    }
};

RUDIRU_TEST(PhotoReaderTest);
#include "tst_photoreader.moc"
