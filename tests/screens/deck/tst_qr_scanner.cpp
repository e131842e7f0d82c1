/*
 * Feeds the live QR scanner drawn frames to check what it reports and how often, then decodes
 * recipe cards distorted like photos. Pictures are copied into video frames and offered to the
 * scanner directly, or sent through a fake camera and the capture service. Reports come back
 * through the callback given to the scanner, so a test waits for pending reads before it looks at
 * them. Where the spacing of reads matters, a fake clock is installed and time passes only when
 * the test advances it.
 */
#include "DeckFixture.h"
#include "support/CameraFixture.h"
#include "RudiruTest.h"

#include "platform/CameraDevice.h"
#include "platform/Clock.h"
#include "services/CameraService.h"
#include "services/LiveQRCameraScanner.h"
#include "services/QRRecipeCodec.h"
#include "screens/deck/QRRecipeModalModel.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QPainter>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QtTest>

#include <opencv2/imgproc.hpp>

using DeckFixture::qrOf;
using DeckFixture::recipeWith;
using DeckFixture::screenshotWith;

namespace {

// Copies row by row because a video frame may pad its lines: for a picture 100 wide, 400 bytes are
// copied per row, but the next row starts bytesPerLine(0) further on, which can be more.
QVideoFrame frameOf(const QImage &picture)
{
    // On a little-endian machine this format lies in memory as blue, green, red, alpha, the order
    // the BGRA frame expects, so plain copies keep the colours.
    const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(bgra.size(), QVideoFrameFormat::Format_BGRA8888));
    // The frame's memory may be touched only between map and unmap.
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < bgra.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), bgra.constScanLine(y), size_t(bgra.width()) * 4);
    frame.unmap();
    return frame;
}

// The card as a phone would photograph it: turned, smaller, soft and JPEG-noisy.
QImage photographed(const QImage &card, double degrees, double scale, int blur, int quality)
{
    // Half as much room again keeps the turned corners on the canvas. A 900 by 1180 card at scale
    // 0.85 gets 1147 by 1504; turned by 15 degrees it needs about 999 by 1167.
    QImage canvas(int(card.width() * scale * 1.5), int(card.height() * scale * 1.5), QImage::Format_RGB32);
    canvas.fill(QColor(120, 110, 100));
    {
        // The block ends the painter before OpenCV writes to the same pixels.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The calls act on the card in reverse order: it is drawn centred on the origin, then
        // scaled, turned and last moved to the middle of the canvas. Another order would turn it
        // about a corner or off centre.
        painter.translate(canvas.width() / 2.0, canvas.height() / 2.0);
        painter.rotate(degrees);
        painter.scale(scale, scale);
        painter.drawImage(QPointF(-card.width() / 2.0, -card.height() / 2.0), card);
    }
    // The matrix wraps the canvas's own pixels without a copy, so the blur below changes the
    // canvas itself; canvas must outlive it and the line length must be the image's.
    cv::Mat mat(canvas.height(), canvas.width(), CV_8UC4, canvas.bits(), size_t(canvas.bytesPerLine()));
    // A kernel size of zero lets OpenCV derive it from the sigma: blur 1 gives 0.6 and blur 2
    // gives 1.2. Zero skips the step.
    if (blur > 0)
        cv::GaussianBlur(mat, mat, cv::Size(0, 0), blur * 0.6);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The round trip through JPEG adds the block noise; a lower quality adds more.
    canvas.save(&buffer, "JPEG", quality);
    return QImage::fromData(jpeg, "JPEG");
}

// A fake clock installed for one test function, taken out again however it ends.
struct InstalledClock
{
    InstalledClock() { Clock::setCurrent(&clock); }
    ~InstalledClock() { Clock::setCurrent(nullptr); }
    FakeClock clock;
};

} // namespace

// The live scanner over synthetic frames, and recipe cards read back from "photos".
class QRScannerTest : public QObject
{
    Q_OBJECT

    struct Reports
    {
        QList<DloRecipe> recipes;
    };

private slots:
    void framesReportTheFirstRecipeOnce_data()
    {
        QTest::addColumn<QStringList>("codes"); // per frame: the texts of its codes, "|" between
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("expectedName"); // empty: nothing reported
        // The texts are joined with "|" and split again in the test, so a payload must not contain
        // that character itself.
        const QString first = QRRecipeCodec::encodePayload(recipeWith("shop_clean_white", 61, "First"));
        const QString second = QRRecipeCodec::encodePayload(recipeWith("shop_true_apparel", 44, "Second"));
        QTest::newRow("two recipe codes") << QStringList{first + "|" + second} << 1 << "First";
        QTest::newRow("web code beside a recipe") << QStringList{"https://example.com|" + second} << 1 << "Second";
        // Twelve due frames of the same code must still give a single report.
        QTest::newRow("held code") << QStringList{first} << 12 << "First";
        QTest::newRow("non-recipe code only") << QStringList{"https://example.com"} << 6 << "";
    }
    void framesReportTheFirstRecipeOnce()
    {
        QFETCH(QStringList, codes);
        QFETCH(int, frames);
        QFETCH(QString, expectedName);
        // Declared before the scanner, as is the list the callback fills, so both are destroyed
        // after it and it never outlives what it uses.
        InstalledClock installed;
        FakeClock &clock = installed.clock;
        QList<DloRecipe> reports;
        LiveQRCameraScanner scanner([&](const DloRecipe &recipe) { reports.append(recipe); });
        // With no camera service, the only frames are those the test offers.
        scanner.start(nullptr);
        QList<QImage> pictures;
        // The row's first entry is split into its codes, and all of them go into one shot that
        // every frame repeats.
        for (const QString &text : codes.first().split('|'))
            pictures.append(qrOf(text, 260));
        const QImage shot = screenshotWith(pictures);
        // Each frame a read apart, so every one is read.
        for (int i = 0; i < frames; ++i) {
            scanner.offerFrame(frameOf(shot));
            scanner.waitForReads();
            clock.advance(LiveQRCameraScanner::kMinDecodeIntervalMs);
        }
        if (expectedName.isEmpty()) {
            QVERIFY(reports.isEmpty());
            QVERIFY(!scanner.didEmit());
            return;
        }
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].name, expectedName);
        // Frames after the report are ignored.
        scanner.offerFrame(frameOf(shot));
        // The loop left the clock a full interval past the last read, so this frame would be due;
        // only the earlier report keeps it from being reported.
        scanner.waitForReads();
        QCOMPARE(reports.size(), 1);
    }

    // Frames that come sooner than a read apart refresh the picture but are not read.
    void readsComeAtMostTenASecond()
    {
        InstalledClock installed;
        FakeClock &clock = installed.clock;
        QList<DloRecipe> reports;
        LiveQRCameraScanner scanner([&](const DloRecipe &recipe) { reports.append(recipe); });
        QSignalSpy pictures(&scanner, &LiveQRCameraScanner::previewFrame);
        scanner.start(nullptr);
        // An empty picture takes the first read and starts the interval, without a report that
        // would stop the scanner.
        scanner.offerFrame(frameOf(screenshotWith({})));
        scanner.waitForReads();
        const QString link = QRRecipeCodec::encodePayload(recipeWith("shop_clean_white", 61, "Soon"));
        const QVideoFrame coded = frameOf(screenshotWith({qrOf(link, 260)}));
        // One millisecond short of the interval: the frame counts as a second preview picture, but
        // its code goes unread. The last millisecond below makes the very same frame due, so time
        // alone makes the difference.
        clock.advance(LiveQRCameraScanner::kMinDecodeIntervalMs - 1);
        scanner.offerFrame(coded);
        scanner.waitForReads();
        QCOMPARE(pictures.size(), 2);
        QVERIFY(reports.isEmpty());
        clock.advance(1);
        scanner.offerFrame(coded);
        scanner.waitForReads();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].name, QStringLiteral("Soon"));
    }

    void aScannerFromTheSheetAppliesAndCloses()
    {
        auto f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        AppStateStore &store = f->start();
        QRRecipeModalModel sheet;
        sheet.setStore(&store);
        QSignalSpy dismissed(&sheet, &QRRecipeModalModel::dismissRequested);
        // The scanner's report goes straight into the sheet's model, which applies the recipe to
        // the store, shows the toast and asks to be closed. The model is declared first, so the
        // callback's reference stays valid.
        LiveQRCameraScanner scanner([&](const DloRecipe &recipe) { sheet.applyDecodedRecipe(recipe); });
        scanner.start(nullptr);
        const QString link = QRRecipeCodec::encodePayload(recipeWith("shop_clean_white", 66, "Live"));
        scanner.offerImage(screenshotWith({qrOf(link, 300)}));
        QTRY_COMPARE(dismissed.size(), 1);
        QCOMPARE(store.activeRecipe().name, QStringLiteral("Live"));
        QCOMPARE(store.toastMessage(), std::optional(L10n::t(QStringLiteral("qr.appliedToast"), store.language())));
    }

    // The scanner borrows the capture service's frames and gives them back to the preview.
    void framesComeFromTheCaptureService()
    {
        FakeCameraDevice device;
        FakeClock clock;
        CameraDevice::setCurrent(&device);
        Clock::setCurrent(&clock);
        {
            // The inner block destroys the scanner and the service before the fake clock and
            // device are taken out below.
            const std::unique_ptr<CameraService> started = CameraFixture::started();
            CameraService &camera = *started;
            // Atomic because the handler may be called from the service's video queue rather than
            // the test's thread.
            std::atomic<int> previewFrames{0};
            camera.setLivePreviewFrameHandler(QUuid::createUuid(), [&](const QVideoFrame &) { ++previewFrames; });

            QList<DloRecipe> reports;
            LiveQRCameraScanner scanner([&](const DloRecipe &recipe) { reports.append(recipe); });
            QSignalSpy pictures(&scanner, &LiveQRCameraScanner::previewFrame);
            scanner.start(&camera);
            device.deliverFrames(2);
            camera.waitForVideoQueue();
            scanner.waitForReads();
            // How many of the two frames become pictures is left open; what counts is that the
            // scanner gets them and the preview handler gets none.
            QVERIFY(pictures.size() >= 1);
            QCOMPARE(previewFrames.load(), 0);

            const QString link = QRRecipeCodec::encodePayload(recipeWith("shop_clean_white", 52, "From Camera"));
            // The code comes into view a read after the first frames.
            clock.advance(LiveQRCameraScanner::kMinDecodeIntervalMs);
            device.deliverFrame(frameOf(screenshotWith({qrOf(link, 300)})));
            camera.waitForVideoQueue();
            scanner.waitForReads();
            QCOMPARE(reports.size(), 1);
            QCOMPARE(reports[0].name, QStringLiteral("From Camera"));

            // Reported: the preview has its frames again.
            device.deliverFrames(1);
            camera.waitForVideoQueue();
            // The handler set before the scan is served again without being set anew: its count
            // goes from 0 to 1.
            QCOMPARE(previewFrames.load(), 1);
        }
        Clock::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
    }

    void greyCopyIsSmall()
    {
        // The longer side is brought down to 960 and the other follows: 1280 by 720 times 0.75 is
        // 960 by 540. Only format and size are checked, so the pixels need no content.
        const QImage grey = LiveQRCameraScanner::greyCopy(QImage(1280, 720, QImage::Format_RGB32));
        QCOMPARE(grey.format(), QImage::Format_Grayscale8);
        QCOMPARE(grey.size(), QSize(960, 540));
    }

    void photographedCardsDecode_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("quality");
        // The live scanner reads a copy of at most 960 pixels: only photos near that size.
        QTest::addColumn<bool>("live");
        QTest::newRow("15 degrees, smaller") << 15.0 << 0.85 << 1 << 70 << true;
        QTest::newRow("-15 degrees, smaller still") << -15.0 << 0.7 << 1 << 60 << false;
        QTest::newRow("8 degrees, soft") << 8.0 << 1.0 << 2 << 55 << true;
    }
    void photographedCardsDecode()
    {
        QFETCH(double, degrees);
        QFETCH(double, scale);
        QFETCH(int, blur);
        QFETCH(int, quality);
        QFETCH(bool, live);
        // Rendered on the first row and reused by the rest, so each row distorts the same card.
        static const QImage card = [] {
            DloRecipe recipe = recipeWith("shop_clean_white", 73, "Printed Card");
            // The second number is the saturation checked below; being negative, it also shows
            // that the sign survives the code.
            recipe.hsl.insert(HSLChannel::orange, {6, -12, 4});
            return QRRecipeModalModel::renderCard(recipe, QRRecipeModalModel::cardPhoto(QImage()),
                                                  QStringLiteral("Tiem Nho"));
        }();
        const QImage photo = photographed(card, degrees, scale, blur, quality);
        // The album path reads the photo at full size; the live path further down must find the
        // same recipe in the reduced grey copy.
        const auto fromAlbum = QRRecipeCodec::detectRecipe(imagekit::Image(photo));
        QVERIFY(fromAlbum);
        QCOMPARE(fromAlbum->name, QStringLiteral("Printed Card"));
        QCOMPARE(fromAlbum->hsl.value(HSLChannel::orange).saturation, -12.0);
        if (!live)
            return;
        const auto seen = LiveQRCameraScanner::firstRecipe(
            LiveQRCameraScanner::readCodes(LiveQRCameraScanner::greyCopy(photo)));
        QVERIFY(seen);
        QCOMPARE(seen->strength, 73.0);
    }
};

RUDIRU_TEST(QRScannerTest);
#include "tst_qr_scanner.moc"
