#include "RudiruTest.h"
#include "platform/HeifLibrary.h"
#include "platform/SharedLibrary.h"
#include "platform/imagekit/PhotoReader.h"
#include "support/HeicFixture.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

QByteArray encoded(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

} // namespace

// Libraries opened on first use instead of at start-up.
class SharedLibraryTest : public QObject
{
    Q_OBJECT

private slots:
    void heifOpensOnlyForAHeifPhoto()
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // Photos the application reads at start (its own JPEG and PNG pictures) leave it closed.
        QVERIFY(!HeifLibrary::isOpen());
        for (const char *format : {"JPEG", "PNG"}) {
            imagekit::PhotoReader reader(encoded(picture, format));
            QCOMPARE(reader.read().size(), picture.size());
        }
        QVERIFY(!HeifLibrary::isOpen());

        imagekit::PhotoReader heif(heicfixture::encode(picture));
        QVERIFY(HeifLibrary::isOpen());
        QCOMPARE(heif.read().size(), picture.size());
    }

    void missingLibraryIsReported()
    {
        SharedLibrary missing("librudiru-not-installed.so.1");
        QVERIFY(!missing.open());
        QVERIFY(!missing.isOpen());
        SharedLibrary present("libz.so.1");
        QVERIFY(present.open());
        QVERIFY(present.symbol("zlibVersion") != nullptr);
    }
};

RUDIRU_TEST(SharedLibraryTest);
#include "tst_shared_library.moc"
