#include "RudiruTest.h"
#include "CutoutFixtures.h"
#include "platform/DnnSubjectSegmenter.h"
#include "platform/SubjectMaskParts.h"
#include "services/ProductCutoutCompositor.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

using imagekit::Image;

namespace {

// An apple on green cloth, shipped with the opencv-doc package.
const char *kApplePhoto = "/usr/share/doc/opencv-doc/examples/data/apple.jpg";

int grayAt(const QImage &mask, int x, int y)
{
    return qGray(mask.pixel(x, y));
}

double iou(const QImage &mask, const QImage &truth)
{
    long long both = 0, either = 0;
    for (int y = 0; y < truth.height(); ++y)
        for (int x = 0; x < truth.width(); ++x) {
            const bool a = grayAt(mask, x, y) > 127, b = truth.constScanLine(y)[x] > 127;
            both += a && b;
            either += a || b;
        }
    return double(both) / double(std::max(either, 1LL));
}

// Pixels of `rect` where two masks of the same size differ by more than two levels.
int differingPixels(const QImage &a, const QImage &b, QRect rect)
{
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8), gb = b.convertToFormat(QImage::Format_Grayscale8);
    if (ga.size() != gb.size())
        return -1;
    rect &= ga.rect();
    int differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            differing += std::abs(ga.constScanLine(y)[x] - gb.constScanLine(y)[x]) > 2;
    return differing;
}

// A rough truth for the apple: its red pixels, with the holes its highlights leave filled row
// by row between the leftmost and rightmost red pixel.
QImage redPixels(const QImage &photo)
{
    QImage truth(photo.size(), QImage::Format_Grayscale8);
    truth.fill(0);
    for (int y = 0; y < photo.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < photo.width(); ++x) {
            const QRgb c = photo.pixel(x, y);
            if (qRed(c) > 60 && qRed(c) > qGreen(c) + 25) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        for (int x = first; x >= 0 && x <= last; ++x)
            truth.scanLine(y)[x] = 255;
    }
    return truth;
}

// A look on a 60 x 40 grid: `background` everywhere, `value` inside each rectangle; it saw
// `seen` (the whole grid when empty).
struct LookSpec
{
    int background = 0;
    QList<std::pair<QRect, int>> fills;
    QRect seen;
};

SubjectMaskParts::GridLook gridLook(const LookSpec &spec)
{
    cv::Mat c(40, 60, CV_8U, cv::Scalar(spec.background));
    for (const auto &[rect, value] : spec.fills)
        c(cv::Rect(rect.x(), rect.y(), rect.width(), rect.height())).setTo(value);
    const QRect seen = spec.seen.isEmpty() ? QRect(0, 0, 60, 40) : spec.seen;
    return {c, cv::Rect(seen.x(), seen.y(), seen.width(), seen.height())};
}

// The real model's preview and export sessions of a scene show all of `body` and between `least`
// and `most` of `part`.
void partShownBy(const QString &dir, const QImage &scene, const QPainterPath &body, const QPainterPath &part, double least,
                 double most)
{
    const QImage bodyMask = CutoutFixtures::maskOf(scene.size(), body), partMask = CutoutFixtures::maskOf(scene.size(), part);
    const DnnSubjectSegmenter finder(dir);
    const ProductCutoutCompositor compositor(&finder);
    for (const bool preview : {true, false}) {
        const auto session = compositor.createMaskSession(Image(scene), preview);
        QVERIFY(session);
        QVERIFY(CutoutFixtures::coverOf(session->rawMaskCG, bodyMask) > 0.97);
        const double cover = CutoutFixtures::coverOf(session->rawMaskCG, partMask);
        QVERIFY2(cover >= least && cover <= most,
                 qPrintable(QStringLiteral("%1: %2 of the part shown").arg(preview ? "preview" : "export").arg(cover)));
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<LookSpec>)


// Declares `dir`, the real model's folder, and skips the test function when the model is not there.
#define SKIP_WITHOUT_MODEL(dir)                                                                                         \
    const QString dir = DnnSubjectSegmenter::defaultModelDir();                                                         \
    if (!DnnSubjectSegmenter::modelFilesPresent(dir))                                                                   \
        QSKIP(qPrintable(QStringLiteral("no subject model in %1 (./dev fetches it; the download may have failed)").arg(dir)))

class LearnedFinderTest : public QObject
{
    Q_OBJECT

private slots:
    void cutsOutAnAppleFromARealPhoto()
    {
        SKIP_WITHOUT_MODEL(dir);
        const QImage file(QString::fromLatin1(kApplePhoto));
        if (file.isNull())
            QSKIP("the opencv-doc package's sample photos are not installed");
        const Image photo(file);
        DnnSubjectSegmenter::Options alone;
        alone.combine = false;
        const DnnSubjectSegmenter model(dir, alone), combined(dir);

        for (const SubjectSegmenter::Look look : {SubjectSegmenter::Look::glance, SubjectSegmenter::Look::full}) {
            const auto map = model.findInstances(photo, look);
            QVERIFY(map);
            QVERIFY(!map->confidence.isEmpty()); // the model's own answer, not the OpenCV finder's
        }
        // Given back between looks, the full network is read again and answers the same.
        const QByteArray before = model.findInstances(photo)->confidence;
        model.releaseLookMemory();
        model.releaseLookMemory();
        QCOMPARE(model.findInstances(photo)->confidence, before);
        for (const auto &[finder, quick] : {std::pair{&model, true}, std::pair{&model, false}, std::pair{&combined, false}}) {
            const ProductCutoutCompositor compositor(finder);
            const auto session = compositor.createMaskSession(photo, quick);
            QVERIFY(session);
            QVERIFY(session->instanceGridWidth > 1);
            const QImage &mask = session->rawMaskCG;
            QCOMPARE(mask.size(), file.size());
            const double overlap = iou(mask, redPixels(file.convertToFormat(QImage::Format_RGB32)));
            QVERIFY2(overlap > 0.88, qPrintable(QString::number(overlap)));
            // The green cloth in the corners stays out, the apple's middle is in.
            for (const QPoint p : {QPoint(8, 8), QPoint(file.width() - 9, 8)})
                QVERIFY(grayAt(mask, p.x(), p.y()) < 30);
            QVERIFY(grayAt(mask, file.width() / 2, file.height() / 2) > 220);
        }
    }

    // The editor's save makes its own session at export size, whose look numbers the products
    // its own way: it must show the product the preview showed, and the one a tap chose.
    void saveShowsThePreviewsProduct()
    {
        SKIP_WITHOUT_MODEL(dir);
        // A red bottle and a blue jar of about the same size side by side.
        const QSize size(1200, 800);
        QPainterPath bottle, jar;
        bottle.addRoundedRect(QRectF(250, 330, 200, 330), 36, 36);
        bottle.addRect(QRectF(315, 250, 70, 90));
        bottle = bottle.simplified();
        jar.addRoundedRect(QRectF(700, 400, 270, 260), 30, 30);
        jar.addRoundedRect(QRectF(690, 360, 290, 60), 12, 12);
        jar = jar.simplified();
        QImage scene = CutoutFixtures::sweep(size);
        {
            QPainter p(&scene);
            p.setRenderHint(QPainter::Antialiasing);
            CutoutFixtures::shadedProduct(p, bottle, QColor(190, 40, 36));
            CutoutFixtures::shadedProduct(p, jar, QColor(40, 80, 190));
        }
        const Image photo(scene);
        const QImage truth[2] = {CutoutFixtures::maskOf(size, bottle), CutoutFixtures::maskOf(size, jar)};
        const QPointF centre[2] = {QPointF(350.0 / 1200, 500.0 / 800), QPointF(835.0 / 1200, 530.0 / 800)};
        const DnnSubjectSegmenter finder(dir);
        const ProductCutoutCompositor compositor(&finder);

        const auto preview = compositor.createMaskSession(photo, true);
        QVERIFY(preview);
        QCOMPARE(preview->detectedInstances.size(), 2);
        const int shown = CutoutFixtures::coverOf(preview->rawMaskCG, truth[0]) > 0.9 ? 0 : 1, other = 1 - shown;
        QVERIFY(CutoutFixtures::coverOf(preview->rawMaskCG, truth[shown]) > 0.9);
        QVERIFY(CutoutFixtures::coverOf(preview->rawMaskCG, truth[other]) < 0.05);
        const auto save = compositor.createMaskSession(photo, false, *preview);
        QVERIFY(save);
        QVERIFY(CutoutFixtures::coverOf(save->rawMaskCG, truth[shown]) > 0.9);
        QVERIFY(CutoutFixtures::coverOf(save->rawMaskCG, truth[other]) < 0.05);

        // A tap adds the other product, a second takes the first away: the save follows.
        const auto both = compositor.toggleInstance(centre[other], *preview, photo);
        QVERIFY(both);
        // The product shown before keeps its soft edge, not one cut from the labels.
        const QRect around = (shown == 0 ? bottle : jar).boundingRect().toAlignedRect().adjusted(-20, -20, 20, 20);
        QCOMPARE(differingPixels(preview->rawMaskCG, both->rawMaskCG, around), 0);
        const auto picked = compositor.toggleInstance(centre[shown], *both, photo);
        QVERIFY(picked);
        QCOMPARE(picked->selectedInstances.size(), 1);
        const auto saveAfterTaps = compositor.createMaskSession(photo, false, *picked);
        QVERIFY(saveAfterTaps);
        QVERIFY(CutoutFixtures::coverOf(saveAfterTaps->rawMaskCG, truth[other]) > 0.9);
        QVERIFY(CutoutFixtures::coverOf(saveAfterTaps->rawMaskCG, truth[shown]) < 0.05);
    }

    // Products the frame cuts, or shows only in part, come out whole as far as they are seen.
    void productsCutByTheFrameStayWhole_data()
    {
        QTest::addColumn<QImage>("scene");
        QTest::addColumn<QImage>("truth");
        const QSize size(1200, 900);
        {
            // A jar whose lower body runs out of the bottom of the frame.
            QPainterPath jar;
            jar.addRoundedRect(QRectF(380, 330, 440, 700), 40, 40);
            jar.addRoundedRect(QRectF(365, 270, 470, 80), 14, 14);
            jar = jar.simplified();
            QImage scene = CutoutFixtures::sweep(size);
            QPainter p(&scene);
            p.setRenderHint(QPainter::Antialiasing);
            CutoutFixtures::shadedProduct(p, jar, QColor(70, 150, 90));
            p.fillRect(QRectF(420, 560, 360, 200), QColor(240, 234, 220)); // its label
            QTest::newRow("jar cut by the bottom edge") << scene << CutoutFixtures::maskOf(size, jar);
        }
        {
            // A carton run out of the right side, its label running out with it.
            QPainterPath carton;
            carton.addRect(QRectF(640, 180, 700, 600));
            QImage scene = CutoutFixtures::sweep(size);
            QPainter p(&scene);
            p.setRenderHint(QPainter::Antialiasing);
            CutoutFixtures::shadedProduct(p, carton, QColor(200, 120, 40));
            p.fillRect(QRectF(690, 330, 510, 250), QColor(240, 234, 220));
            QTest::newRow("carton cut by the side with its label") << scene << CutoutFixtures::maskOf(size, carton);
        }
    }

    void productsCutByTheFrameStayWhole()
    {
        QFETCH(QImage, scene);
        QFETCH(QImage, truth);
        SKIP_WITHOUT_MODEL(dir);
        const DnnSubjectSegmenter finder(dir);
        const ProductCutoutCompositor compositor(&finder);
        for (const bool preview : {true, false}) {
            const auto session = compositor.createMaskSession(Image(scene), preview);
            QVERIFY(session);
            const double overlap = iou(session->rawMaskCG.convertToFormat(QImage::Format_Grayscale8).scaled(truth.size()), truth);
            QVERIFY2(overlap > 0.93, qPrintable(QStringLiteral("%1 session IoU %2").arg(preview ? "preview" : "export").arg(overlap)));
        }
    }

    // Where the looks disagree about an object, the part most of them agree on stands (between
    // two, the more decided one's), with the looks that agree with it; cells a look did not see
    // are not its to decide.
    void looksAreDecidedObjectByObject_data()
    {
        QTest::addColumn<QList<LookSpec>>("looks");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        const QRect shoe(10, 8, 30, 24), sole(10, 26, 30, 6), other(48, 4, 8, 8);
        // One look sees only the sole and is unsure above it; the other sees the whole shoe.
        const QList<LookSpec> soleOrShoe = {{20, {{shoe, 100}, {sole, 250}}, {}}, {5, {{shoe, 250}}, {}}};
        QTest::newRow("the whole shoe, from the decided look") << soleOrShoe << QPoint(25, 12) << 240 << 255;
        QTest::newRow("its background stays out") << soleOrShoe << QPoint(5, 4) << 0 << 30;
        // Two looks that agree are averaged.
        const QList<LookSpec> agreeing = {{0, {{shoe, 200}}, {}}, {0, {{shoe, 240}}, {}}};
        QTest::newRow("agreeing looks are averaged") << agreeing << QPoint(25, 20) << 218 << 222;
        // Decided the other way: the look that takes the upper part for background is sure of it.
        const QList<LookSpec> soleIsSure = {{0, {{sole, 250}}, {}}, {90, {{shoe, 150}}, {}}};
        QTest::newRow("the sole, from the decided look") << soleIsSure << QPoint(25, 12) << 0 << 127;
        QTest::newRow("the sole stays") << soleIsSure << QPoint(25, 29) << 240 << 255;
        // Two looks agree on the whole shoe: the one sure of the sole alone is outvoted.
        const QList<LookSpec> twoSeeTheShoe = {{0, {{sole, 250}}, {}}, {90, {{shoe, 150}}, {}}, {80, {{shoe, 160}}, {}}};
        QTest::newRow("the shoe two looks agree on") << twoSeeTheShoe << QPoint(25, 12) << 154 << 156;
        // A closer look that did not see the second product has no say about it.
        const QList<LookSpec> closer = {{0, {{shoe, 230}, {other, 200}}, {}}, {0, {{shoe, 250}}, QRect(5, 3, 40, 34)}};
        QTest::newRow("what only one look saw is its own") << closer << QPoint(52, 8) << 199 << 201;
        QTest::newRow("the product both saw is averaged") << closer << QPoint(25, 20) << 238 << 242;
    }

    void looksAreDecidedObjectByObject()
    {
        QFETCH(QList<LookSpec>, looks);
        QFETCH(QPoint, cell);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        std::vector<SubjectMaskParts::GridLook> grid;
        for (const LookSpec &spec : looks)
            grid.push_back(gridLook(spec));
        const cv::Mat fused = SubjectMaskParts::fusedLooks(grid);
        QCOMPARE(fused.cols, 60);
        QCOMPARE(fused.rows, 40);
        const int value = fused.at<uchar>(cell.y(), cell.x());
        QVERIFY2(value >= lowest && value <= highest, qPrintable(QString::number(value)));
    }


    // Thin strands running out of the frame (a cloth's stripes) leave the mask; a product the
    // frame cuts keeps its corners, and a thin part away from the frame stays.
    void strandsToTheFrameAreDropped()
    {
        cv::Mat hard(200, 300, CV_8U, cv::Scalar(0));
        cv::ellipse(hard, cv::Point(80, 80), cv::Size(30, 25), 0, 0, 360, cv::Scalar(255), cv::FILLED);
        hard(cv::Rect(60, 100, 4, 100)).setTo(255);  // stripes from the cup to the bottom
        hard(cv::Rect(95, 100, 4, 100)).setTo(255);
        hard(cv::Rect(78, 20, 4, 40)).setTo(255);    // an antenna, off the frame
        hard(cv::Rect(180, 60, 100, 140)).setTo(255); // a carton the frame cuts
        SubjectMaskParts::dropStrandsToTheFrame(hard, 0.01);
        QCOMPARE(cv::countNonZero(hard(cv::Rect(60, 130, 40, 70))), 0);
        QCOMPARE(cv::countNonZero(hard(cv::Rect(78, 20, 4, 40))), 160);
        QVERIFY(cv::countNonZero(hard(cv::Rect(60, 60, 40, 40))) > 1500);
        QCOMPARE(cv::countNonZero(hard(cv::Rect(180, 60, 100, 140))), 14000);
    }

    // A mug's handle that the mask shows apart from its body belongs to the mug; a small thing
    // beside it does not.
    void handleStaysWithItsMug_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("ball");
        QTest::newRow("handle 14 px off the body") << 14.0 << false;
        QTest::newRow("handle 24 px off the body") << 24.0 << false;
        QTest::newRow("ball 14 px off the body") << 14.0 << true;
    }

    void handleStaysWithItsMug()
    {
        QFETCH(double, gap);
        QFETCH(bool, ball);
        SKIP_WITHOUT_MODEL(dir);
        const QSize size(1200, 900);
        QPainterPath body, side;
        body.addRoundedRect(QRectF(500, 300, 300, 360), 20, 20);
        if (ball) {
            side.addEllipse(QRectF(500 - gap - 70, 560, 70, 70));
        } else {
            QPainterPath outer, inner, cut;
            outer.addEllipse(QRectF(500 - gap - 130, 380, 150, 190));
            inner.addEllipse(QRectF(500 - gap - 100, 415, 90, 120));
            cut.addRect(QRectF(500 - gap, 300, 400, 400));
            side = outer.subtracted(inner).subtracted(cut);
        }
        QImage scene = CutoutFixtures::sweep(size);
        {
            QPainter p(&scene);
            p.setRenderHint(QPainter::Antialiasing);
            CutoutFixtures::shadedProduct(p, body, QColor(60, 170, 150));
            CutoutFixtures::shadedProduct(p, side, ball ? QColor(200, 60, 40) : QColor(60, 170, 150));
        }
        if (ball)
            partShownBy(dir, scene, body, side, 0.0, 0.05);
        else
            partShownBy(dir, scene, body, side, 0.9, 1.0);
    }

    // The opening of a bag's handle shows the wall and the floor behind it, as the surroundings
    // do in other shares: it stays open.
    void bagHandleOpeningStaysOpen()
    {
        SKIP_WITHOUT_MODEL(dir);
        const QSize size(1200, 900);
        QImage scene(size, QImage::Format_RGB32);
        QPainterPath body, handle, opening, outer, cut;
        body.addRect(QRectF(420, 420, 360, 380));
        outer.addEllipse(QRectF(480, 260, 240, 320));
        opening.addEllipse(QRectF(505, 285, 190, 270));
        cut.addRect(QRectF(0, 420, 1200, 480));
        handle = outer.subtracted(opening).subtracted(cut);
        opening = opening.subtracted(cut);
        {
            QPainter p(&scene);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRect(0, 0, 1200, 360), QColor(112, 114, 112));
            p.fillRect(QRect(0, 360, 1200, 540), QColor(226, 229, 221));
            CutoutFixtures::shadedProduct(p, body, QColor(70, 60, 105));
            CutoutFixtures::shadedProduct(p, handle, QColor(70, 60, 105));
        }
        partShownBy(dir, scene, body, opening, 0.0, 0.1);
    }

    void withoutAUsableModelTheOpenCvFinderTakesOver()
    {
        // A model file that is not a model, as after a broken download.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(!DnnSubjectSegmenter::modelFilesPresent(dir.path()));
        const DnnSubjectSegmenter::Options sides;
        for (const int side : {sides.quickSide, sides.fullSide}) {
            QFile f(dir.filePath(QStringLiteral("isnet-%1.onnx").arg(side)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a model");
        }
        QVERIFY(DnnSubjectSegmenter::modelFilesPresent(dir.path()));

        // An amber bottle on a light sweep.
        QImage scene(900, 700, QImage::Format_RGBA8888_Premultiplied);
        scene.fill(QColor(226, 228, 232));
        QPainterPath bottle;
        bottle.addRoundedRect(QRectF(380, 220, 160, 360), 30, 30);
        bottle.addRect(QRectF(430, 150, 60, 80));
        {
            QPainter p(&scene);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(bottle.simplified(), QColor(176, 98, 36));
        }
        QImage truth(scene.size(), QImage::Format_Grayscale8);
        truth.fill(0);
        {
            QPainter t(&truth);
            t.setRenderHint(QPainter::Antialiasing);
            t.fillPath(bottle.simplified(), Qt::white);
        }

        const DnnSubjectSegmenter finder(dir.path());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("could not be loaded; using the OpenCV subject finder")));
        const auto map = finder.findInstances(Image(scene), SubjectSegmenter::Look::quick);
        QVERIFY(map);
        QVERIFY(map->confidence.isEmpty());
        const ProductCutoutCompositor compositor(&finder);
        const auto session = compositor.createMaskSession(Image(scene), false);
        QVERIFY(session);
        QVERIFY(session->instanceGridWidth > 1); // the OpenCV finder's result, not the colour fill
        const double overlap = iou(session->rawMaskCG, truth);
        QVERIFY2(overlap > 0.92, qPrintable(QString::number(overlap)));
    }
};

RUDIRU_TEST(LearnedFinderTest);

#include "tst_learned_finder.moc"
