/*
 * Makes small pictures in memory, encodes them, passes them through the image helpers and checks
 * size, orientation, scale and a few chosen pixels of what comes back. The decoding tests share
 * one path: marked() paints a picture that shows which way up it is, encoded() turns it into file
 * bytes, the helper decodes them under a size limit, and isRed() finds the painted quarter again.
 * The downscaling, orientation, luminance and healing tests skip the encoding and start from a
 * bitmap. No state passes from one test to the next, so they can run in any order.
 */
#include "support/HeicFixture.h"

#include "RudiruTest.h"
#include "services/ImageHelpers.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

using imagekit::Image;
using imagekit::Orientation;

namespace {

// A picture whose top-left quarter is red, so its orientation can be read back.
QImage marked(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is returned. The halves are integer divisions: a picture one pixel wide
    // gets no red at all.
    QPainter(&img).fillRect(0, 0, w / 2, h / 2, Qt::red);
    return img;
}

// Writes the lowest byte first. The WebP header needs this for four-byte chunk sizes and
// three-byte picture sides: 299 in three bytes becomes 2B 01 00.
void appendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Qt's WebP writer keeps no orientation: an EXIF chunk goes in by hand, behind the extended
// header that announces it.
QByteArray webpWithOrientation(const QByteArray& simple, QSize size, int orientation)
{
    // The body starts at the form type because the RIFF size written at the end counts everything
    // behind the size field, these four letters included.
    QByteArray body("WEBP");
    body += "VP8X";
    // The payload is ten bytes: one of flags, three reserved, and three for each side.
    appendLittleEndian(body, 10, 4);
    body += char(0x08); // EXIF present
    body += QByteArray(3, 0);
    // The extended header stores each side less one, so a width of 300 goes in as 299.
    appendLittleEndian(body, quint32(size.width() - 1), 3);
    appendLittleEndian(body, quint32(size.height() - 1), 3);
    // Skips the twelve bytes of the simple file's own header (RIFF, its size, WEBP) and keeps the
    // picture chunk as the writer made it.
    body += simple.mid(12);
    const QByteArray exif = heicfixture::exifWithOrientation(orientation);
    body += "EXIF";
    appendLittleEndian(body, quint32(exif.size()), 4);
    body += exif;
    QByteArray file("RIFF");
    // Can be written only now that the body is complete, since its length is the value.
    appendLittleEndian(file, quint32(body.size()), 4);
    return file + body;
}

// `img` in `format` (Qt's writers, or libheif's for "heic"); `turned` stores it to be shown
// after a quarter turn clockwise.
QByteArray encoded(const QImage& img, const QByteArray& format, bool turned = false)
{
    if (format == "heic")
        return heicfixture::encode(img, {.orientation = turned ? 6 : 1});
    // The inner call leaves `turned` at false, so it falls through to Qt's writer below and the
    // recursion stops after one step.
    if (format == "webp" && turned)
        return webpWithOrientation(encoded(img, format), img.size(), 6);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    // Qt's quarter turn is clockwise, the same turn that orientation 6 stands for in the two
    // branches above.
    writer.setTransformation(turned ? QImageIOHandler::TransformationRotate90 : QImageIOHandler::TransformationNone);
    writer.write(img);
    return bytes;
}

QByteArray jpeg(const QImage& img) { return encoded(img, "jpg"); }

// The limits leave room for the colour error of lossy formats. White passes the test on red but
// fails on green and blue.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

} // namespace

// Qt Test calls a slot once for every row that the slot of the same name ending in _data has
// added; a slot without such a partner runs once.
class ImageHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void decodeDownsampled_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char* format : {"jpg", "png", "webp", "tiff", "heic"})
            QTest::newRow(format) << QByteArray(format);
    }
    // Asks for three sizes from the same bytes: one below the smallest the helper delivers, one
    // that halves the picture, and one larger than the picture.
    void decodeDownsampled()
    {
        QFETCH(QByteArray, format);
        const QByteArray data = encoded(marked(300, 200), format);
        // A Qt build without a plugin for the format writes nothing, and the test then stops here
        // rather than at a puzzling decode failure.
        QVERIFY(!data.isEmpty());
        const auto tiny = ImageHelpers::decodeDownsampledImage(data, 10);
        QVERIFY(tiny);
        // The limit of 10 is raised to 64. The short side follows in proportion: 200 * 64 / 300 =
        // 42.7, rounded to 43.
        QCOMPARE(tiny->pixelSize(), QSize(64, 43));
        const auto mid = ImageHelpers::decodeDownsampledImage(data, 150);
        QVERIFY(mid);
        QCOMPARE(mid->pixelSize(), QSize(150, 100));
        QCOMPARE(mid->orientation(), Orientation::Up);
        // At half size the red quarter spans 75 x 50 pixels, so (20, 20) lies well inside it and
        // (130, 80) in the opposite corner.
        QVERIFY(isRed(mid->bitmap().pixel(20, 20)));
        QVERIFY(!isRed(mid->bitmap().pixel(130, 80)));
        // A limit above the picture's longer side must not enlarge it.
        const auto whole = ImageHelpers::decodeDownsampledImage(data, 4000);
        QVERIFY(whole);
        QCOMPARE(whole->pixelSize(), QSize(300, 200));
        // The red ends at (150, 100). The two samples sit ten pixels before and behind that
        // corner, clear of the blur that compression leaves along the edge.
        QVERIFY(isRed(whole->bitmap().pixel(140, 90)));
        QVERIFY(!isRed(whole->bitmap().pixel(160, 110)));
    }

    void decodeRefusesWhatIsNoImage_data()
    {
        // The damaged rows are cut from one good file, so the damage is what makes them fail.
        const QByteArray heic = encoded(marked(300, 200), "heic");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("text") << QByteArray("not an image at all");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("heic type box only") << heic.left(32);
        QTest::newRow("heic cut in its header") << heic.left(200);
        QTest::newRow("heic cut in its picture") << heic.left(heic.size() * 3 / 4);
        QTest::newRow("heic without its last byte") << heic.left(heic.size() - 1);
        // A header claiming 300 MP (1.2 GB decoded) is refused before anything is allocated.
        QByteArray huge = heic;
        // Behind the four letters of the box type come four bytes of version and flags, then width
        // and height in four bytes each, highest byte first. That puts the sides eight bytes after
        // the position found.
        const qsizetype ispe = huge.indexOf("ispe");
        // A search without a hit returns -1, and the replacement would then overwrite unrelated
        // bytes near the start of the file.
        QVERIFY(ispe > 0);
        const char sides[] = {0, 0, 0x4E, 0x20, 0, 0, 0x3A, char(0x98)}; // 20000 x 15000
        // Eight bytes replace eight, so box lengths and offsets elsewhere in the file stay valid
        // and the claimed size is the one thing that changes.
        huge.replace(ispe + 8, 8, QByteArray(sides, 8));
        QTest::newRow("heic over the decode limit") << huge;
    }
    void decodeRefusesWhatIsNoImage()
    {
        QFETCH(QByteArray, data);
        // Tries a reducing and a full-size request, as a refusal has to hold for both.
        for (int max : {100, 4000})
            QVERIFY(!ImageHelpers::decodeDownsampledImage(data, max));
    }

    void decodeConvertsEmbeddedProfileToSrgb_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("tolerance");
        // The tolerance is per channel: 6 for the rows stored with loss, 1 for the lossless ones.
        // Half transparency doubles it, because at alpha 128 one step of a premultiplied value is
        // about two steps of the plain colour.
        QTest::newRow("jpeg") << QByteArray("jpg") << 255 << 6;
        QTest::newRow("png") << QByteArray("png") << 255 << 1;
        QTest::newRow("png half transparent") << QByteArray("png") << 128 << 2;
        QTest::newRow("webp") << QByteArray("webp") << 255 << 6;
        QTest::newRow("tiff") << QByteArray("tiff") << 255 << 1;
        QTest::newRow("heic") << QByteArray("heic") << 255 << 6;
        QTest::newRow("heic nclx") << QByteArray("heic nclx") << 255 << 6;
    }
    void decodeConvertsEmbeddedProfileToSrgb()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, alpha);
        QFETCH(int, tolerance);
        // Display P3 (200, 40, 40) is sRGB (218, 0, 26): read as sRGB it would lose saturation.
        QImage p3(80, 60, QImage::Format_ARGB32);
        p3.fill(QColor(200, 40, 40, alpha));
        // Attaches the profile without converting anything: the stored numbers stay 200, 40, 40
        // and merely change their meaning.
        p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // HEIC can describe its colours by an embedded ICC profile or by the short nclx tag. Both
        // ways are covered, and both replace the bytes directly without going through the buffer.
        if (format == "heic")
            bytes = heicfixture::encode(p3, {.icc = p3.colorSpace().iccProfile()});
        else if (format == "heic nclx")
            bytes = heicfixture::encode(p3, {.displayP3Nclx = true});
        else
            QVERIFY(QImageWriter(&buffer, format).write(p3));

        for (int max : {40, 4000}) { // reduced while decoding, and at full size
            const auto img = ImageHelpers::decodeDownsampledImage(bytes, max);
            QVERIFY(img);
            // Once converted, the bitmap must not carry a profile any more, or a later reader
            // could convert it a second time.
            QVERIFY(!img->bitmap().colorSpace().isValid());
            const QColor c = img->bitmap().pixelColor(10, 10);
            // Green is expected at 0 and cannot fall below it, so an upper limit is enough.
            QVERIFY2(std::abs(c.red() - 218) <= tolerance && c.green() <= tolerance
                         && std::abs(c.blue() - 26) <= tolerance,
                     qPrintable(QString("%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue())));
            QCOMPARE(c.alpha(), alpha);
        }
    }

    void decodesFullSize48MegapixelPhoto()
    {
        // Beyond Qt's default 128 MB decode allowance, still an ordinary phone photo.
        QImage big(8000, 6000, QImage::Format_RGB32);
        // At four bytes a pixel this picture takes 192 MB. The limit below equals its longer side,
        // so no reduction can make the decode cheaper.
        big.fill(QColor(90, 120, 150));
        const auto img = ImageHelpers::decodeDownsampledImage(jpeg(big), 8000);
        QVERIFY(img);
        QCOMPARE(img->pixelSize(), QSize(8000, 6000));
    }

    void decodeAppliesOrientation_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Stored as 300 x 200 with "turn 90 degrees clockwise to show".
        for (const char* format : {"jpg", "webp", "tiff", "heic"})
            QTest::newRow(format) << encoded(marked(300, 200), format, true);
        // Phones write the turn into the HEIF boxes and again into EXIF: it is made once.
        QTest::newRow("heic, boxes and EXIF") << heicfixture::encode(marked(300, 200), {.orientation = 6, .exifOrientation = 6});
    }
    void decodeAppliesOrientation()
    {
        QFETCH(QByteArray, data);
        for (int max : {150, 4000}) {
            const auto img = ImageHelpers::decodeDownsampledImage(data, max);
            QVERIFY(img);
            // The turn is already in the pixels. Any other tag would make a viewer turn the
            // picture again.
            QCOMPARE(img->orientation(), Orientation::Up);
            // A limit of 150 halves the shown height of 300, so the expected size and the sample
            // positions are halved with it.
            const int k = max == 150 ? 2 : 1;
            QCOMPARE(img->pixelSize(), QSize(200, 300) / k);
            // The red top-left quarter now sits at the top right.
            QVERIFY(isRed(img->bitmap().pixel(160 / k, 40 / k)));
            QVERIFY(!isRed(img->bitmap().pixel(40 / k, 40 / k)));
        }
    }

    void downscale_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("max");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("4000x3000 to 1000") << QSize(4000, 3000) << 1 << 1.0 << 1000 << QSize(1000, 750);
        QTest::newRow("1x500 unchanged") << QSize(1, 500) << 1 << 1.0 << 100 << QSize(1, 500);
        // In proportion the width would be 100 * 100 / 3000, about 3 pixels. It is held at 32, and
        // the aspect ratio gives way.
        QTest::newRow("sides at least 32") << QSize(100, 3000) << 1 << 1.0 << 100 << QSize(32, 100);
        QTest::newRow("target at least 64") << QSize(640, 320) << 1 << 1.0 << 8 << QSize(64, 32);
        QTest::newRow("small enough") << QSize(300, 200) << 1 << 3.0 << 1000 << QSize(300, 200);
        // The limit applies to the picture as shown: 400 x 200 turned is 200 x 400, and a quarter
        // of that is 50 x 100.
        QTest::newRow("rotated is redrawn upright") << QSize(400, 200) << 6 << 1.0 << 100 << QSize(50, 100);
        // Needs no reduction, yet the turn is still carried out.
        QTest::newRow("rotated small") << QSize(40, 80) << 8 << 1.0 << 1000 << QSize(80, 40);
    }
    void downscale()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(double, scale);
        QFETCH(int, max);
        QFETCH(QSize, expected);
        const Image src(marked(stored.width(), stored.height()), scale, imagekit::orientationFromExif(orientation));
        const Image out = ImageHelpers::downscaleImageOffMain(src, max);
        QCOMPARE(out.pixelSize(), expected);
        // The source one pixel wide is handed back as it came, so tag and scale are checked for
        // the other rows.
        if (stored.width() > 1) {
            QCOMPARE(out.orientation(), Orientation::Up);
            QCOMPARE(out.scale(), 1.0);
        }
        if (orientation == 6) // red quarter turned to the top right
            QVERIFY(isRed(out.bitmap().pixel(expected.width() - 5, 5)));
    }

    void normalizeOrientation()
    {
        const Image up(marked(30, 20), 3.0);
        const Image same = ImageHelpers::normalizeOrientation(up);
        // The scale is reset to 1 even for a picture that is upright already, while its pixels
        // stay as they were.
        QCOMPARE(same.scale(), 1.0);
        QCOMPARE(same.bitmap(), up.bitmap());
        const Image left(marked(30, 20), 2.0, Orientation::Left);
        const Image upright = ImageHelpers::normalizeOrientation(left);
        QCOMPARE(upright.orientation(), Orientation::Up);
        QCOMPARE(upright.scale(), 1.0);
        QCOMPARE(upright.pixelSize(), QSize(20, 30));
        // Turned counter-clockwise: the red top-left quarter lands bottom left.
        QVERIFY(isRed(upright.bitmap().pixel(3, 27)));
        QVERIFY(!isRed(upright.bitmap().pixel(3, 3)));
    }

    void p95Luminance_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<double>("expected");
        QImage white(200, 150, QImage::Format_RGB32);
        white.fill(Qt::white);
        QImage black(200, 150, QImage::Format_RGB32);
        black.fill(Qt::black);
        QImage transparent(50, 50, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        // 10 % of rows white: the 95th percentile is white.
        QImage someWhite(96, 960, QImage::Format_RGB32);
        someWhite.fill(Qt::black);
        QPainter(&someWhite).fillRect(0, 0, 96, 96, Qt::white);
        // 2 % white: it stays black.
        QImage littleWhite(96, 9600, QImage::Format_RGB32);
        littleWhite.fill(QColor(40, 40, 40));
        QPainter(&littleWhite).fillRect(0, 0, 96, 192, Qt::white);
        QTest::newRow("white") << white << 254 / 255.0;
        QTest::newRow("black") << black << 0.0;
        QTest::newRow("transparent counts black") << transparent << 0.0;
        QTest::newRow("10% white") << someWhite << 254 / 255.0;
        // (40, 40, 40) weighs in just below 40 and is truncated, like white to 254.
        QTest::newRow("2% white") << littleWhite << 39 / 255.0;
    }
    void p95Luminance()
    {
        QFETCH(QImage, image);
        QFETCH(double, expected);
        QCOMPARE(ImageHelpers::estimateP95Luminance(Image(image)), expected);
    }

    // With no pixels to count, the helper answers with a fixed value instead of failing.
    void p95WithoutImage() { QCOMPARE(ImageHelpers::estimateP95Luminance(Image()), 0.72); }

    void healerRadii_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("R");
        // Scaled down from the next row, the radii would be about 2 and 3 pixels here; the
        // smallest allowed values apply instead. The outer radius exceeds the inner one in every
        // row, which leaves a ring to sample.
        QTest::newRow("100x100") << QSize(100, 100) << 6 << 8;
        QTest::newRow("2000x1500") << QSize(2000, 1500) << 36 << 52;
        QTest::newRow("4032x3024") << QSize(4032, 3024) << 72 << 104;
    }
    void healerRadii()
    {
        QFETCH(QSize, size);
        QFETCH(int, r);
        QFETCH(int, R);
        QCOMPARE(ImageHelpers::spotRadius(size.width(), size.height()), r);
        QCOMPARE(ImageHelpers::ringRadius(size.width(), size.height()), R);
    }

    void healerFillsSpotFromRing()
    {
        QImage grey(100, 100, QImage::Format_RGB32);
        grey.fill(QColor(120, 140, 160));
        // The blot covers 48 to 52 on both axes. From (49, 49) it reaches little more than 4
        // pixels, inside the spot radius of 6, so the ring around it holds plain background.
        QPainter(&grey).fillRect(48, 48, 5, 5, Qt::black);
        QPainter(&grey).fillRect(97, 0, 3, 3, Qt::black);
        const Image src(grey, 2.0);

        // The points are fractions of the picture's sides. The second one lies outside 0 to 1 on
        // both axes and has to be pulled back to the border.
        const Image healed = ImageHelpers::applySpotCleanHealer(src, {QPointF(0.5, 0.5), QPointF(1.5, -0.2)});
        // Healing keeps the source's scale, unlike the downscaling and orientation helpers, which
        // return 1.
        QCOMPARE(healed.scale(), 2.0);
        QCOMPARE(healed.bitmap().pixel(49, 49), qRgb(120, 140, 160)); // centre weight 1: the ring colour
        // Clamped to the top-right corner pixel (99, 0).
        QCOMPARE(healed.bitmap().pixel(99, 0), qRgb(120, 140, 160));
        // Beyond the spot radius nothing changes.
        QCOMPARE(healed.bitmap().pixel(40, 49), src.bitmap().pixel(40, 49));

        QCOMPARE(ImageHelpers::applySpotCleanHealer(src, {}).bitmap(), src.bitmap());
        const Image narrow(QImage(8, 100, QImage::Format_RGB32), 1.0);
        // Eight pixels are too narrow for healing. Comparing addresses shows that the same pixel
        // buffer comes back, so the bitmap's unset contents do not matter.
        QCOMPARE(ImageHelpers::applySpotCleanHealer(narrow, {QPointF(0.5, 0.5)}).bitmap().constBits(),
                 narrow.bitmap().constBits());
    }
};

RUDIRU_TEST(ImageHelpersTest);

#include "tst_imagehelpers.moc"
