/*
 * Steps the live preview by hand, from a frame off the fake camera to a graded picture in the
 * window. The service hands frames over on its video thread, the item stores the newest and
 * schedules one draw per event-loop turn, and a worker grades it. deliver() and turn() run the
 * first two stages, and the cases then poll for the workers. In most cases a logging grader stands
 * in for the engine, and the last ones check the scaler and the real picture.
 */
#include "support/RudiruTest.h"
#include "support/CameraFixture.h"
#include "platform/CameraDevice.h"
#include "platform/Clock.h"
#include "services/CameraService.h"
#include "screens/camera/LivePreviewItem.h"

#include <QQuickWindow>
#include <QSemaphore>
#include <QtTest>

#include <memory>

namespace {

// A BGRA frame whose red channel tells the column (x / 5) and green the row (y / 3).
QVideoFrame rampFrame(QSize size)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < size.height(); ++y) {
        // A row in the frame's buffer can be longer than four bytes per pixel, so its start is
        // worked out from bytesPerLine().
        uchar *row = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            // The bytes of a pixel lie in the order blue, green, red, alpha. Blue is the same
            // everywhere, so only red and green tell the position.
            row[4 * x] = 40;
            row[4 * x + 1] = uchar(std::min(y / 3, 255));
            row[4 * x + 2] = uchar(std::min(x / 5, 255));
            row[4 * x + 3] = 255;
        }
    }
    frame.unmap();
    return frame;
}

// Records what each grade was asked to do; optionally holds the workers until released.
struct GradeLog
{
    // Guards the three lists, which grades append to on worker threads while the test thread reads
    // them.
    QMutex lock;
    QList<qint64> frameTimes;
    QList<QString> presets;
    QList<float> seeds;
    // A held grade takes one permit, so a case lets exactly as many go as it releases.
    QSemaphore gate;
    bool holding = false;

    // The returned grader keeps a pointer to this log, so no grade may still run when the log
    // goes. It logs before it waits at the gate, so count() includes grades that have started but
    // are being held.
    LivePreviewItem::FrameGrader grader()
    {
        return [this](const QVideoFrame &frame, QSize size, const LiveRenderSnapshot &look, float seed) {
            {
                QMutexLocker locker(&lock);
                frameTimes.append(frame.startTime());
                presets.append(look.recipe.presetId);
                seeds.append(seed);
            }
            if (holding)
                gate.acquire();
            QImage image(size, QImage::Format_RGBA8888_Premultiplied);
            image.fill(Qt::green);
            return image;
        };
    }
    int count()
    {
        QMutexLocker locker(&lock);
        return int(frameTimes.size());
    }
};

} // namespace

class LivePreviewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CameraFixture::FakeCamera> fakes;
    FakeCameraDevice *device = nullptr; // the fakes'
    FakeClock *clock = nullptr;
    std::unique_ptr<CameraService> camera;
    std::unique_ptr<QQuickWindow> window;
    // Created under the window's content item, which owns it, so it is deleted together with the
    // window.
    LivePreviewItem *item = nullptr;
    GradeLog log;

    // Frames reach the handler on the video thread; the one draw they schedule runs on the next turn.
    void deliver(int count)
    {
        // Returns once the frames are stored, with their draw still waiting for turn(). Several
        // frames in one call therefore end up in one draw.
        device->deliverFrames(count);
        camera->waitForVideoQueue();
    }
    void turn() { QCoreApplication::processEvents(); }

private slots:
    void init()
    {
        fakes = std::make_unique<CameraFixture::FakeCamera>();
        device = &fakes->device;
        clock = &fakes->clock;
        camera = CameraFixture::started();
        window = std::make_unique<QQuickWindow>();
        window->resize(120, 150);
        item = new LivePreviewItem(window->contentItem());
        item->setSize(QSizeF(120, 150));
        log.frameTimes.clear();
        log.presets.clear();
        log.seeds.clear();
        log.holding = false;
        // cleanup() leaves spare permits behind, and with those a grade that should be held would
        // pass straight through.
        log.gate.tryAcquire(log.gate.available());
        // Set before the camera is connected, so no frame can reach the engine first.
        item->setFrameGrader(log.grader());
        item->setCamera(camera.get());
        window->show();
        turn();
    }
    void cleanup()
    {
        log.holding = false;
        // At most two grades are in flight, so eight permits free whatever a failed case left
        // waiting.
        log.gate.release(8);
        // Grades still use the log and report back to the item, so they have to end before the
        // window deletes it.
        QTRY_COMPARE(item->framesInFlight(), 0);
        window.reset();
        camera.reset();
        fakes.reset();
    }

    void burstGivesOneGradePerTurnOfTheNewest()
    {
        deliver(5);
        turn();
        QCOMPARE(item->stats().draws, 1);
        QTRY_COMPARE(log.count(), 1);
        // Frames 0 to 4 arrived before the turn, and only the last one, 4, is graded. The three
        // after them are 5 to 7, so 7 comes next.
        QCOMPARE(log.frameTimes.last(), FakeCameraDevice::sceneFrame(4).startTime());
        QTRY_COMPARE(item->stats().shown, 1);

        deliver(3);
        turn();
        QCOMPARE(item->stats().draws, 2);
        QTRY_COMPARE(log.count(), 2);
        QCOMPARE(log.frameTimes.last(), FakeCameraDevice::sceneFrame(7).startTime());
        // The grain seed counts draws.
        QCOMPARE(log.seeds, (QList<float>{1, 2}));
    }

    void thirdFrameWhileTwoAreBusyIsDropped()
    {
        log.holding = true;
        // Each frame gets a turn of its own. Delivered together, the two would merge into one draw
        // and take only one of the two places.
        deliver(1);
        turn();
        deliver(1);
        turn();
        QCOMPARE(item->framesInFlight(), 2);
        deliver(1);
        turn();
        QCOMPARE(item->stats().draws, 2);
        QCOMPARE(item->stats().busyDrops, 1);
        QCOMPARE(item->framesInFlight(), 2);

        log.gate.release(2);
        QTRY_COMPARE(item->stats().shown, 2);
        QCOMPARE(item->framesInFlight(), 0);
        // The dropped frame is still stored: a redraw shows it.
        log.holding = false;
        // The stored frame is number 2, the third delivered, and drawing it needs no new one from
        // the camera.
        item->requestRedrawIfNeeded();
        QTRY_COMPARE(log.count(), 3);
        QCOMPARE(log.frameTimes.last(), FakeCameraDevice::sceneFrame(2).startTime());
    }

    void nothingIsGradedWhileSuspended()
    {
        deliver(1);
        turn();
        QTRY_COMPARE(item->stats().shown, 1);
        camera->setPreviewSuspended(true);
        // The session stopped; frames that still come in are not handed over.
        camera->handleVideoFrame(FakeCameraDevice::sceneFrame(20));
        turn();
        item->requestRedrawIfNeeded();
        turn();
        // Neither the late frame nor the asked-for redraw adds a draw while the preview is
        // suspended.
        QCOMPARE(item->stats().draws, 1);
        QCOMPARE(log.count(), 1);

        camera->setPreviewSuspended(false);
        // The session starts again on its own queue, so frames are sent only once that is done.
        camera->waitForSessionQueue();
        deliver(1);
        turn();
        QCOMPARE(item->stats().draws, 2);
    }

    void lookChangeRedrawsTheStoredFrame()
    {
        deliver(1);
        turn();
        QTRY_COMPARE(item->stats().shown, 1);
        // No new frame comes: the look change alone draws the stored one again.
        DloRecipe food = DloRecipe::defaultFoodRecipe();
        camera->updateLiveRenderState(food, 0.5);
        QTRY_COMPARE(log.count(), 2);
        QCOMPARE(log.presets.last(), food.presetId);
        // Equal start times show that both grades took the same frame and only the look changed.
        QCOMPARE(log.frameTimes[0], log.frameTimes[1]);
    }

    void framesWaitForAWindowAndASize()
    {
        auto *loose = new LivePreviewItem;
        loose->setSize(QSizeF(100, 100));
        loose->setFrameGrader(log.grader());
        loose->setCamera(camera.get()); // replaces the windowed item as the consumer
        deliver(2);
        turn();
        loose->requestRedrawIfNeeded();
        QCOMPARE(loose->stats().draws, 0);
        // Entering a window shows the stored frame.
        loose->setParentItem(window->contentItem());
        QTRY_COMPARE(loose->stats().draws, 1);
        // The window's frame comes back before the item shrinks, so nothing else is in flight.
        QTRY_COMPARE(loose->stats().shown, 1);

        // One pixel each way is too small to draw, so the new frame takes no worker and the
        // counters stand still.
        loose->setSize(QSizeF(1, 1));
        deliver(1);
        turn();
        QCOMPARE(loose->stats().draws, 1);
        QCOMPARE(loose->framesInFlight(), 0);
        QCOMPARE(loose->stats().shown, 1);
        delete loose;
    }

    void cameraGoneDrawsWithTheDefaultLook()
    {
        camera->updateLiveRenderState(DloRecipe::defaultFoodRecipe(), std::nullopt);
        deliver(1);
        turn();
        QTRY_COMPARE(log.count(), 1);
        QCOMPARE(log.presets.last(), DloRecipe::defaultFoodRecipe().presetId);
        // No grade is under way when the service is dropped, so the next log entry can only come
        // from the redraw.
        QTRY_COMPARE(item->framesInFlight(), 0);
        camera.reset();
        item->requestRedrawIfNeeded();
        QTRY_COMPARE(log.count(), 2);
        // The stored frame outlives the service, but the look does not, so the item falls back to
        // the default product recipe.
        QCOMPARE(log.presets.last(), DloRecipe::defaultProductRecipe().presetId);
        camera = std::make_unique<CameraService>(); // for cleanup
    }

    void aspectFillKeepsTheCentre()
    {
        // 1280 x 720 into 600 x 750: the middle 576 x 720 columns are kept.
        const QImage fitted = LivePreviewItem::aspectFilledImage(rampFrame(QSize(1280, 720)), QSize(600, 750));
        QCOMPARE(fitted.size(), QSize(600, 750));
        // 720 x 600 / 750 gives 576 columns, and (1280 - 576) / 2 = 352 is the first one kept, so
        // red is 352 / 5 = 70. The last is 352 + 575 = 927, with red 185. One step either way is
        // allowed for the scaling.
        QVERIFY(qAbs(qRed(fitted.pixel(0, 375)) - 352 / 5) <= 1);
        QVERIFY(qAbs(qRed(fitted.pixel(599, 375)) - 927 / 5) <= 1);
        QVERIFY(qAbs(qGreen(fitted.pixel(300, 0)) - 0) <= 1);
        QVERIFY(qAbs(qGreen(fitted.pixel(300, 749)) - 719 / 3) <= 1);
        // NV12 goes through the same fit; a grey frame stays grey.
        const QImage scene = LivePreviewItem::aspectFilledImage(FakeCameraDevice::sceneFrame(0), QSize(200, 100));
        QCOMPARE(scene.size(), QSize(200, 100));
    }

    void mirroredFramesComeOutMirrored_data()
    {
        QTest::addColumn<QVideoFrame>("frame");
        QTest::newRow("BGRA") << rampFrame(QSize(1280, 720));
        QTest::newRow("NV12") << FakeCameraDevice::sceneFrame(30);
    }
    // A front camera's frames are flagged mirrored: the preview and the recording, which both
    // take their pictures from the scaler, show them mirrored.
    void mirroredFramesComeOutMirrored()
    {
        QFETCH(QVideoFrame, frame);
        const QImage plain = LivePreviewItem::aspectFilledImage(frame, QSize(600, 750));
        // Copies of a QVideoFrame share their data, so the flag can reach the original too. The
        // plain picture is therefore made before the flag is set.
        QVideoFrame flagged = frame;
        flagged.setMirrored(true);
        const QImage mirrored = LivePreviewItem::aspectFilledImage(flagged, QSize(600, 750));
        QCOMPARE(mirrored, plain.mirrored(true, false));
        // A picture that is the same both ways round would pass the check above without any
        // mirroring.
        QVERIFY(mirrored != plain);
    }

    void grabShowsAGradedFrame()
    {
        // An empty grader makes the item use the real engine.
        item->setFrameGrader({}); // the engine
        const QVideoFrame frame = rampFrame(QSize(1280, 720));
        camera->handleVideoFrame(frame);
        turn();
        QTRY_COMPARE(item->stats().shown, 1);
        const QImage grab = window->grabWindow();
        const QSize size(int(item->width()), int(item->height()));
        const QImage fitted = LivePreviewItem::aspectFilledImage(frame, size);
        // The seed is 1 because this was the item's first draw. Another seed would give other
        // grain than the picture on screen.
        const QImage graded = LivePreviewItem::gradeFrame(frame, size, camera->liveRenderSnapshot(), 1);
        // What is on screen is the graded picture, and grading changed it.
        int differsFromRaw = 0;
        for (const QPoint p : {QPoint(10, 10), QPoint(60, 75), QPoint(110, 140)}) {
            const QRgb shown = grab.pixel(p), want = graded.pixel(p);
            QVERIFY2(qAbs(qRed(shown) - qRed(want)) <= 6 && qAbs(qGreen(shown) - qGreen(want)) <= 6
                         && qAbs(qBlue(shown) - qBlue(want)) <= 6,
                     qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
            const QRgb raw = fitted.pixel(p);
            // The comparison is made last, so each point adds 1 when its three channels together
            // differ by more than 8, and otherwise 0. The result is a number of points, not a sum
            // of differences.
            differsFromRaw += qAbs(qRed(shown) - qRed(raw)) + qAbs(qGreen(shown) - qGreen(raw))
                              + qAbs(qBlue(shown) - qBlue(raw)) > 8;
        }
        QVERIFY(differsFromRaw > 0);
    }
};

QTEST_MAIN(LivePreviewTest)
#include "tst_live_preview.moc"
