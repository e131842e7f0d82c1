/*
 * Runs the camera service against a scripted device and checks what it publishes and what it asks
 * of the hardware. A test sets up the fake first, brings a service up, makes requests, lets the
 * queued work finish and then reads the device's record. Published values such as camera position
 * or exposure bias can change at once, while session work follows later, so the two are checked at
 * different moments. Frames arrive on another thread and need their own wait. Without a usable
 * camera or permission the service ends in a fallback that still publishes values but leaves the
 * device alone.
 */
#include "support/RudiruTest.h"
#include "platform/CameraDevice.h"
#include "support/CameraFixture.h"
#include "platform/Clock.h"
#include "services/CameraService.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

#include <memory>

// Reaches the recording and pending-still bookkeeping that the still and video paths keep.
struct CameraServiceProbe
{
    // Puts the service into the recording state without starting a real recording. Both flags must
    // agree, since different parts of the service may look at either one.
    static void setRecording(CameraService &camera, bool recording)
    {
        camera.m_isRecording = recording;
        // The lock covers the writer flag only; the recording flag above is set before it is
        // taken.
        QMutexLocker lock(&camera.m_writerLock);
        camera.m_isWriterActive = recording;
    }
    // Fakes a photo that has been requested but not delivered, which is one of the two reasons to
    // keep the session running during a suspension.
    static void setPendingStill(CameraService &camera, bool pending)
    {
        QMutexLocker lock(&camera.m_captureLock);
        // A true call inserts under the id -1, so repeating it leaves one entry. A false call
        // clears the whole map, not just that entry.
        if (pending)
            camera.m_pendingCapturesByID.insert(-1, std::make_shared<CameraService::PendingCapture>());
        else
            camera.m_pendingCapturesByID.clear();
    }
};

// addColumn and QFETCH can carry only types known to Qt's meta-type system. The macro has to stand
// at global scope, so these lines cannot move into the namespace below.
Q_DECLARE_METATYPE(CameraAuthorization)
Q_DECLARE_METATYPE(FakeCameraDevice::Camera)
Q_DECLARE_METATYPE(QList<CameraFormat>)

namespace {

using Camera = FakeCameraDevice::Camera;

// Builds a camera from its identity alone. Capabilities, formats and lens position keep their
// defaults until a caller fills them in.
Camera camera(QString id, CameraFacing facing, CameraLensType type, QList<CameraLensType> constituents = {})
{
    Camera c;
    c.id = std::move(id);
    c.facing = facing;
    c.type = type;
    c.constituents = std::move(constituents);
    return c;
}

// A phone's back camera: three lenses, every control there is.
Camera phoneBack()
{
    // The ultra-wide constituent matters beyond the choice of camera: it makes the zoom tests
    // expect twice the requested factor.
    Camera c = camera(QStringLiteral("back-triple"), CameraFacing::Back, CameraLensType::TripleCamera,
                      {CameraLensType::UltraWideCamera, CameraLensType::WideAngleCamera});
    // Filled by position, so inserting or moving a field in the capabilities struct would shift
    // every value after it.
    c.capabilities = {true, true, true, true, -8, 8, true, true, true, 1, 20};
    // Counts as far focus in the macro rule, where 0.5 is already too far, so tests using this
    // camera unchanged do not slip into macro.
    c.lensPosition = 0.6;
    return c;
}

// Has no constituent lenses, so requested zoom and device factor are the same here: 3 stays 3,
// where the back camera gives 6.
Camera phoneFront()
{
    Camera c = camera(QStringLiteral("front"), CameraFacing::Front, CameraLensType::TrueDepthCamera);
    c.capabilities = {true, true, true, true, -8, 8, false, false, false, 1, 10};
    return c;
}

// A desktop webcam as the Qt backend reports it: no side, no controls.
Camera webcam()
{
    Camera c = camera(QStringLiteral("webcam"), CameraFacing::Unspecified, CameraLensType::WideAngleCamera);
    // The one capability that is on. Tests needing a focus point on the webcam must switch that on
    // themselves.
    c.capabilities.continuousAutoFocus = true;
    return c;
}

// Gives the format a single frame rate range, from 1 up to the stated maximum. Only the upper end
// varies between the rows below.
CameraFormat format(QSize video, double maxFps, QList<QSize> photos)
{
    return {video, {{1, maxFps}}, std::move(photos)};
}

} // namespace

class CameraServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CameraFixture::FakeCamera> fakes;
    // Both this pointer and the clock belong to the fakes and are dead after cleanup(). A service
    // made inside a test is gone by then, as locals end before cleanup() runs.
    FakeCameraDevice *device = nullptr; // the fakes'
    FakeClock *clock = nullptr;

    // A service whose session came up (or fell back) with the fake as it is scripted now.
    static std::unique_ptr<CameraService> started(bool keepMusic = false) { return CameraFixture::started(keepMusic); }
    // Needed between a request and reading the device's record, because session work is queued and
    // not finished when the call returns.
    static void settle(CameraService &service) { CameraFixture::settle(service); }

private slots:
    // Runs before each data row as well, so calls counted in the record and scripted answers never
    // carry over from one row to the next.
    void init()
    {
        fakes = std::make_unique<CameraFixture::FakeCamera>();
        device = &fakes->device;
        clock = &fakes->clock;
    }
    void cleanup()
    {
        fakes.reset();
    }

    // ---- start-up -----------------------------------------------------------------------------

    void permissionCases_data()
    {
        // The columns pair the system's answer with its outcome: refusal flag, fallback flag,
        // number of sessions created and whether one is running.
        QTest::addColumn<CameraAuthorization>("status");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("hasCamera");
        QTest::addColumn<bool>("denied");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<bool>("running");
        // The "granted" value is false here without effect, because an authorised camera leads to
        // no question.
        QTest::newRow("authorised") << CameraAuthorization::Authorized << false << true << false << false << 1 << true;
        QTest::newRow("asked, granted") << CameraAuthorization::NotDetermined << true << true << false << false << 1 << true;
        QTest::newRow("asked, refused") << CameraAuthorization::NotDetermined << false << true << true << true << 0 << false;
        // Refused in advance: no session work at all.
        QTest::newRow("denied") << CameraAuthorization::Denied << false << true << true << true << 0 << false;
        // Restricted has the same outcome as denied: both flags are set, no session is created and
        // no question is asked.
        QTest::newRow("restricted") << CameraAuthorization::Restricted << false << true << true << true << 0 << false;
        // Allowed, but there is nothing to use: the fallback without a refusal.
        QTest::newRow("no camera") << CameraAuthorization::Authorized << false << false << false << true << 1 << false;
    }
    void permissionCases()
    {
        QFETCH(CameraAuthorization, status);
        QFETCH(bool, granted);
        QFETCH(bool, hasCamera);
        device->setAuthorization(status);
        device->setHasCamera(hasCamera);
        // Holds back the answer to the permission question, so the test can look at the state
        // while the question is open.
        device->setHoldRequests(true);
        CameraService camera;
        camera.configureAndStart(true);
        // Read straight after the start and before any answer. Only the undetermined status may
        // lead to a question, and to exactly one.
        QCOMPARE(device->record().accessRequests, status == CameraAuthorization::NotDetermined ? 1 : 0);
        // Called in every row for simplicity. It has a request to answer only when the status was
        // undetermined.
        device->answerPendingRequest(granted);
        settle(camera);

        const FakeCameraDevice::Record record = device->record();
        QTEST(camera.permissionDenied(), "denied");
        QTEST(camera.isSimulatorFallback(), "fallback");
        QTEST(record.sessionsCreated, "sessions");
        QTEST(record.running, "running");
        // The audio session is set up once in every row, even after a refusal, and with the music
        // preference that was passed in.
        QCOMPARE(record.audioConfigurations, QList<bool>{true});
    }

    // Only an existing permission attaches the microphone. When it is undetermined or denied, the
    // camera still has to come up, just without sound.
    void microphoneJoinsOnlyWhenAlreadyAllowed_data()
    {
        QTest::addColumn<CameraAuthorization>("microphone");
        QTest::addColumn<bool>("attached");
        QTest::newRow("authorised") << CameraAuthorization::Authorized << true;
        QTest::newRow("undetermined") << CameraAuthorization::NotDetermined << false;
        QTest::newRow("denied") << CameraAuthorization::Denied << false;
    }
    void microphoneJoinsOnlyWhenAlreadyAllowed()
    {
        QFETCH(CameraAuthorization, microphone);
        // Has to be set before started(), since the inputs are added while the session is being
        // configured.
        device->setMicrophoneAuthorization(microphone);
        auto camera = started();
        QVERIFY(!camera->isSimulatorFallback());
        QTEST(device->record().microphone, "attached");
    }

    // The wanted camera stands last in the first three lists, so a service that simply took the
    // first entry would fail. The lens type decides, in the order triple, dual wide, wide.
    void cameraChoice_data()
    {
        QTest::addColumn<QList<Camera>>("cameras");
        QTest::addColumn<QString>("chosen"); // empty: fallback
        const Camera wide = camera(QStringLiteral("wide"), CameraFacing::Back, CameraLensType::WideAngleCamera);
        const Camera dual = camera(QStringLiteral("dual"), CameraFacing::Back, CameraLensType::DualWideCamera,
                                   {CameraLensType::UltraWideCamera});
        const Camera triple = phoneBack();
        const Camera ultra = camera(QStringLiteral("ultra"), CameraFacing::Back, CameraLensType::UltraWideCamera);
        QTest::newRow("triple first") << QList<Camera>{wide, dual, triple} << triple.id;
        QTest::newRow("dual before wide") << QList<Camera>{wide, dual} << dual.id;
        QTest::newRow("wide only") << QList<Camera>{ultra, wide} << wide.id;
        // A camera that reports no side is accepted in place of a back camera; otherwise a desktop
        // would always end in the fallback.
        QTest::newRow("webcam counts as back") << QList<Camera>{webcam()} << webcam().id;
        // An empty id stands for the fallback. The front camera is never taken as a substitute
        // when the back was asked for.
        QTest::newRow("front only") << QList<Camera>{phoneFront()} << QString();
        QTest::newRow("ultra-wide alone is not enough") << QList<Camera>{ultra} << QString();
    }
    void cameraChoice()
    {
        QFETCH(QList<Camera>, cameras);
        QFETCH(QString, chosen);
        device->setCameras(cameras);
        auto camera = started();
        // One comparison serves both outcomes: with no camera taken the recorded input id is
        // empty, just like the expected value.
        QCOMPARE(device->record().inputID, chosen);
        QCOMPARE(camera->isSimulatorFallback(), chosen.isEmpty());
        QVERIFY(!camera->permissionDenied());
    }

    // A format qualifies with at least 1920 by 1080, a rate of at least 59.5 and at least one
    // still size. The first that qualifies becomes active, and then the still size with the
    // largest area is picked.
    void formatAndPhotoSizeChoice_data()
    {
        QTest::addColumn<QList<CameraFormat>>("formats");
        QTest::addColumn<bool>("lockable");
        // The index refers to the row's own list of formats, so reordering a list changes the
        // expected number.
        QTest::addColumn<int>("active");   // -1: left alone
        QTest::addColumn<QSize>("photo");  // invalid: not set
        const QSize hd(1920, 1080);
        const QSize r720(1280, 720);
        QTest::newRow("60 fps full HD is taken")
            << QList<CameraFormat>{format(r720, 30, {r720}), format(hd, 60, {QSize(4032, 3024), hd})} << true
            << 1 << QSize(4032, 3024);
        QTest::newRow("59.5 counts as 60")
            << QList<CameraFormat>{format(r720, 30, {r720}), format(hd, 59.5, {hd})} << true << 1 << hd;
        // The full HD format misses by a tenth, so the default format stays. Of its own still
        // sizes 1280 by 720 wins over 640 by 480, and the larger full HD size is not considered.
        QTest::newRow("59.4 does not: default format keeps, its largest still")
            << QList<CameraFormat>{format(r720, 30, {QSize(640, 480), r720}), format(hd, 59.4, {hd})} << true
            << -1 << r720;
        // The width of 1920 is enough but the height of 720 is not, which shows that both sides
        // are checked.
        QTest::newRow("60 fps below full HD does not qualify")
            << QList<CameraFormat>{format(r720, 30, {r720}), format(QSize(1920, 720), 60, {hd})} << true << -1 << r720;
        // Index 1 has the size and the rate but offers no stills, so the search moves on to index
        // 2.
        QTest::newRow("a format without still sizes does not qualify")
            << QList<CameraFormat>{format(r720, 30, {r720}), format(hd, 60, {}), format(QSize(3840, 2160), 60, {QSize(3840, 2160)})}
            << true << 2 << QSize(3840, 2160);
        // The 4K format at index 2 would be larger, but list order decides between formats; size
        // matters only among the stills within one format.
        QTest::newRow("the first qualifying wins")
            << QList<CameraFormat>{format(r720, 30, {r720}), format(hd, 60, {hd}), format(QSize(3840, 2160), 60, {QSize(3840, 2160)})}
            << true << 1 << hd;
        // Both sizes have 12,000,000 pixels. Only a strictly larger area replaces the current
        // choice, so the earlier one stays.
        QTest::newRow("equal areas: the first wins")
            << QList<CameraFormat>{format(hd, 60, {QSize(4000, 3000), QSize(3000, 4000)})} << true << 0 << QSize(4000, 3000);
        // The areas are 2,073,600, then 12,192,768, then 12,000,000. The second replaces the first
        // and the third cannot replace the second.
        QTest::newRow("a strictly larger later size wins")
            << QList<CameraFormat>{format(hd, 60, {hd, QSize(4032, 3024), QSize(4000, 3000)})} << true << 0 << QSize(4032, 3024);
        QTest::newRow("no still sizes: nothing set")
            << QList<CameraFormat>{format(r720, 30, {})} << true << -1 << QSize();
        // The format would qualify, but changing it needs the device's configuration lock, which
        // this camera refuses. So not even a still size is set.
        QTest::newRow("locked camera: nothing set")
            << QList<CameraFormat>{format(hd, 60, {hd})} << false << -1 << QSize();
    }
    void formatAndPhotoSizeChoice()
    {
        QFETCH(QList<CameraFormat>, formats);
        QFETCH(bool, lockable);
        QFETCH(int, active);
        Camera c = phoneBack();
        c.formats = formats;
        c.lockable = lockable;
        device->setCameras({c});
        auto camera = started();
        const FakeCameraDevice::Record record = device->record();
        QVERIFY(!camera->isSimulatorFallback()); // a locked camera still runs with its defaults
        QCOMPARE(record.activeFormat, active);
        // A rate is set only together with a chosen format, and it is a flat 60 even for the
        // format whose maximum is 59.5.
        QCOMPARE(record.framesPerSecond, active < 0 ? 0.0 : 60.0);
        QTEST(record.maxPhotoDimensions, "photo");
    }

    // Joins two independent choices: the pixel format of the frames, and the rotation and
    // mirroring of the connection that delivers them.
    void pixelFormatAndConnection_data()
    {
        QTest::addColumn<QList<CameraPixelFormat>>("available");
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<bool>("front");
        QTest::addColumn<CameraPixelFormat>("chosen");
        QTest::addColumn<int>("rotated");
        QTest::addColumn<bool>("mirrored");
        using P = CameraPixelFormat;
        // BGRA is listed first, so taking the full-range format proves a preference and not the
        // order of the list.
        QTest::newRow("full-range 4:2:0 preferred") << QList<P>{P::BGRA32, P::YCbCr420BiPlanarFullRange} << true << false
                                                  << P::YCbCr420BiPlanarFullRange << 90 << false;
        QTest::newRow("BGRA otherwise") << QList<P>{P::BGRA32} << true << false << P::BGRA32 << 90 << false;
        // Also the row without rotation support: the connection keeps 0 degrees instead of 90.
        QTest::newRow("BGRA when nothing is listed") << QList<P>{} << false << false << P::BGRA32 << 0 << false;
        QTest::newRow("front frames mirrored") << QList<P>{P::YCbCr420BiPlanarFullRange} << true << true
                                               << P::YCbCr420BiPlanarFullRange << 90 << true;
    }
    void pixelFormatAndConnection()
    {
        QFETCH(QList<CameraPixelFormat>, available);
        QFETCH(bool, rotation);
        QFETCH(bool, front);
        device->setAvailablePixelFormats(available);
        device->setVideoRotationSupported(rotation);
        device->setCameras({phoneBack(), phoneFront()});
        // Made by hand instead of with started(), because the side has to be switched before the
        // first configuration.
        CameraService camera;
        if (front)
            camera.toggleCameraPosition(); // before start: the configuration takes the front camera
        camera.configureAndStart(false);
        settle(camera);
        const FakeCameraDevice::Record record = device->record();
        QCOMPARE(record.inputID, front ? QStringLiteral("front") : QStringLiteral("back-triple"));
        QFETCH(CameraPixelFormat, chosen);
        // value() throws when no format was recorded, so a configuration that never set one cannot
        // pass unnoticed.
        QCOMPARE(record.videoPixelFormat.value(), chosen);
        QTEST(record.rotation, "rotated");
        QTEST(record.mirrored, "mirrored");
        QVERIFY(record.photoOutput);
    }

    // Toggling the music preference re-applies the audio session and restarts only a stopped
    // session; the camera, its format and the outputs are never set up twice.
    void restartRules()
    {
        // This start already accounts for the first audio entry, the first configuration, the
        // discovery and the first start that are counted below.
        auto camera = started(false);
        camera->configureAndStart(true);
        settle(*camera);
        FakeCameraDevice::Record record = device->record();
        // Both preferences were applied in order, so the audio session is set up again even though
        // the video session was left running.
        QCOMPARE(record.audioConfigurations, (QList<bool>{false, true}));
        QCOMPARE(record.configures, 1);
        QCOMPARE(record.discoveries, 1);
        QCOMPARE(record.starts, 1);

        camera->setPreviewSuspended(true);
        settle(*camera);
        QVERIFY(!device->record().running);
        // The suspension has not been lifted at this point, yet an explicit start brings the
        // stopped session up again.
        camera->configureAndStart(false);
        settle(*camera);
        record = device->record();
        QVERIFY(record.running);
        // One start from the beginning and one after the stop. Configurations, sessions and inputs
        // stay at one, so the existing setup was reused.
        QCOMPARE(record.starts, 2);
        QCOMPARE(record.configures, 1);
        QCOMPARE(record.sessionsCreated, 1);
        QCOMPARE(record.inputsAdded.size(), 1);
    }

    // A failed configuration is tried again on the next start, and its success clears the fallback.
    void fallbackClearsOnLaterSuccess()
    {
        // Makes the first configuration fail for lack of a camera, which is a different case from
        // a refused permission and can be repaired by a later start.
        device->setHasCamera(false);
        auto camera = started();
        QVERIFY(camera->isSimulatorFallback());
        device->setHasCamera(true);
        // The same service object is started again; nothing has to be rebuilt to leave the
        // fallback.
        camera->configureAndStart(false);
        settle(*camera);
        QVERIFY(!camera->isSimulatorFallback());
        QVERIFY(device->record().running);
    }

    // ---- live frames --------------------------------------------------------------------------

    void suspensionRules_data()
    {
        // Each row names one reason to keep the session alive during a suspension, and the number
        // of stops expected from it.
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("pendingStill");
        QTest::addColumn<int>("stops");
        QTest::newRow("idle: stops") << false << false << 1;
        QTest::newRow("recording: keeps running") << true << false << 0;
        QTest::newRow("still pending: keeps running") << false << true << 0;
    }
    void suspensionRules()
    {
        QFETCH(bool, recording);
        QFETCH(bool, pendingStill);
        auto camera = started();
        int frames = 0;
        // The id identifies the owner of the handler, and the same id is needed to detach it
        // later.
        camera->setLivePreviewFrameHandler(QUuid::createUuid(), [&frames](const QVideoFrame &) { ++frames; });
        // Both states have to be in place before the suspension, because that is when the service
        // decides whether to stop.
        CameraServiceProbe::setRecording(*camera, recording);
        CameraServiceProbe::setPendingStill(*camera, pendingStill);

        camera->setPreviewSuspended(true);
        settle(*camera);
        QTEST(device->record().stops, "stops");
        // A running session still delivers, but nothing reaches the preview.
        device->deliverFrames(3);
        // The handler runs on the video thread. Without this wait the counter could be read before
        // a wrongly delivered frame had arrived.
        camera->waitForVideoQueue();
        QCOMPARE(frames, 0);

        camera->setPreviewSuspended(true); // repeated: touches no queue
        settle(*camera);
        QTEST(device->record().stops, "stops");

        camera->setPreviewSuspended(false);
        settle(*camera);
        const FakeCameraDevice::Record record = device->record();
        QVERIFY(record.running);
        // Idle: one stop and two starts. Recording or a pending still: no stop and just the first
        // start. The same equation holds for both.
        QCOMPARE(record.starts, record.stops + 1); // restarted only when it had stopped
        device->deliverFrames(2);
        camera->waitForVideoQueue();
        // Exactly the two new frames are counted. The three sent during the suspension were
        // dropped and not kept for later.
        QCOMPARE(frames, 2);
    }

    void suspensionBeforeConfigurationOrInFallbackOnlyRecordsTheFlag_data()
    {
        // The two ways of having no running session: never started, or started and ended in the
        // fallback.
        QTest::addColumn<bool>("fallback");
        QTest::newRow("unconfigured") << false;
        QTest::newRow("fallback") << true;
    }
    void suspensionBeforeConfigurationOrInFallbackOnlyRecordsTheFlag()
    {
        QFETCH(bool, fallback);
        device->setHasCamera(!fallback);
        // The unconfigured service is only constructed. Calling started() for it as well would
        // remove the difference between the rows.
        std::unique_ptr<CameraService> camera = fallback ? started() : std::make_unique<CameraService>();
        camera->setPreviewSuspended(true);
        settle(*camera);
        QVERIFY(camera->previewSuspended());
        QCOMPARE(device->record().stops, 0);
        camera->setPreviewSuspended(false);
        settle(*camera);
        QVERIFY(!camera->previewSuspended());
        // Lifting the suspension must not start a session that was never stopped; it only changes
        // the flag.
        QCOMPARE(device->record().starts, 0);
    }

    // The consumer gets the camera's own buffer, not a copy.
    void framesReachTheHandlerByReference()
    {
        auto camera = started();
        const QVideoFrame frame = FakeCameraDevice::sceneFrame(7);
        // Both variables are written on the video thread and read here only after
        // waitForVideoQueue(), which makes the plain captures by reference sufficient.
        QVideoFrame received;
        QThread *thread = nullptr;
        camera->setLivePreviewFrameHandler(QUuid::createUuid(), [&](const QVideoFrame &f) {
            received = f;
            thread = QThread::currentThread();
        });
        device->deliverFrame(frame);
        camera->waitForVideoQueue();
        // Equality of QVideoFrame means that both refer to the same frame, not that the pictures
        // look alike, so a copied buffer would fail here.
        QVERIFY(received == frame);
        // The handler has to run away from the test's thread, so a consumer must not touch its
        // widgets or items directly from it.
        QVERIFY(thread && thread != QThread::currentThread());
        // Calls the service directly, past the device. Had the handler run, the empty frame would
        // have replaced the one received before.
        camera->handleVideoFrame(QVideoFrame()); // a sample without an image is skipped
        QVERIFY(received == frame);
    }

    // Models two views that overlap while one replaces the other. Only the current owner's id can
    // remove the handler.
    void staleDetachLeavesTheNewerHandler()
    {
        auto camera = started();
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        QList<int> calls;
        camera->setLivePreviewFrameHandler(first, [&](const QVideoFrame &) { calls.append(1); });
        camera->setLivePreviewFrameHandler(second, [&](const QVideoFrame &) { calls.append(2); });
        // The id belongs to the earlier owner, so the call must have no effect. Otherwise a
        // closing view would turn off the preview of its successor.
        camera->setLivePreviewFrameHandler(first, nullptr); // the first view goes late
        // An id that was never attached is ignored in the same way.
        camera->setLivePreviewFrameHandler(QUuid::createUuid(), nullptr);
        device->deliverFrames(1);
        camera->waitForVideoQueue();
        QCOMPARE(calls, QList<int>{2});
        // Now the id matches, so the handler goes, and the next frame leaves the list of calls as
        // it was.
        camera->setLivePreviewFrameHandler(second, nullptr);
        device->deliverFrames(1);
        camera->waitForVideoQueue();
        QCOMPARE(calls, QList<int>{2});
    }

    // Recipe and split ratio travel as one snapshot. No session is needed, as the state belongs to
    // the service and not to the device.
    void liveRenderStateIsReplacedWhole()
    {
        CameraService camera;
        QCOMPARE(camera.liveRenderSnapshot(), LiveRenderSnapshot{});
        QCOMPARE(camera.liveRenderSnapshot().recipe, DloRecipe::defaultProductRecipe());
        camera.updateLiveRenderState(DloRecipe::defaultFoodRecipe(), 0.3);
        QCOMPARE(camera.liveRenderSnapshot().recipe, DloRecipe::defaultFoodRecipe());
        QCOMPARE(camera.liveRenderSnapshot().splitBeforeAfterRatio, std::optional(0.3));
        // Same recipe, but no ratio. The earlier 0.3 has to vanish; an update that skipped empty
        // values would leave the preview split.
        camera.updateLiveRenderState(DloRecipe::defaultFoodRecipe(), std::nullopt);
        QCOMPARE(camera.liveRenderSnapshot().splitBeforeAfterRatio, std::nullopt);
    }

    // ---- device controls ----------------------------------------------------------------------

    void focusIndicatorRestartsWithEveryTap()
    {
        auto camera = started();
        QSignalSpy spy(camera.get(), &CameraService::focusIndicatorPointChanged);
        // Points are held between 0.05 and 0.95 on both axes, so a tap in the corner gives 0.05,
        // 0.05 and the later 1.2 becomes 0.95.
        camera->focusAndExpose(QPointF(0, 0));
        QCOMPARE(camera->focusIndicatorPoint(), std::optional(QPointF(0.05, 0.05)));
        QCOMPARE(camera->focusIndicatorPointValue().toPointF(), QPointF(0.05, 0.05));
        clock->advance(2000);
        camera->focusAndExpose(QPointF(0.5, 1.2));
        QCOMPARE(camera->focusIndicatorPoint(), std::optional(QPointF(0.5, 0.95)));
        // Counted from the first tap alone the indicator would be gone by now, as it lasts 2600
        // ms. It is still there because the second tap started the time again.
        clock->advance(2000); // 4 s after the first tap, 2 s after the second
        QVERIFY(camera->focusIndicatorPoint().has_value());
        // Brings the time since the second tap to 2599 ms, one short of the limit; the single
        // millisecond after it reaches 2600 and clears the point.
        clock->advance(599);
        QVERIFY(camera->focusIndicatorPoint().has_value());
        clock->advance(1);
        QCOMPARE(camera->focusIndicatorPoint(), std::nullopt);
        QVERIFY(camera->focusIndicatorPointValue().isNull());
        // Two taps and one disappearance. The timer replaced by the second tap must not send a
        // change of its own.
        QCOMPARE(spy.count(), 3);
    }

    // View points go to the sensor through the rotation and mirroring the frames actually got.
    void focusPointMapping_data()
    {
        // With frames turned by 90 degrees, a back camera maps x, y to y, 1 - x. A mirrored front
        // camera flips x first, which leaves y, x.
        QTest::addColumn<Camera>("cam");
        QTest::addColumn<bool>("rotationSupported");
        QTest::addColumn<bool>("front");
        QTest::addColumn<QPointF>("tap");
        QTest::addColumn<QPointF>("sensor");
        // The tap is limited to 0.05, 0.05 before it is mapped, so the sensor gets 0.05, 0.95 and
        // not 0, 1.
        QTest::newRow("phone back, corner") << phoneBack() << true << false << QPointF(0, 0) << QPointF(0.05, 0.95);
        QTest::newRow("phone front, corner") << phoneFront() << true << true << QPointF(0, 0) << QPointF(0.05, 0.05);
        // Worked through: y is 0.7 and 1 - 0.2 is 0.8. Unequal coordinates show a swapped axis,
        // which the corner rows alone could miss.
        QTest::newRow("phone back") << phoneBack() << true << false << QPointF(0.2, 0.7) << QPointF(0.7, 0.8);
        QTest::newRow("phone front") << phoneFront() << true << true << QPointF(0.2, 0.7) << QPointF(0.7, 0.2);
        // Without rotation or mirroring the point passes through unchanged, so the mapping must
        // follow the actual connection and not assume a phone.
        QTest::newRow("webcam: as tapped") << webcam() << false << false << QPointF(0.2, 0.7) << QPointF(0.2, 0.7);
    }
    void focusPointMapping()
    {
        QFETCH(Camera, cam);
        QFETCH(bool, rotationSupported);
        QFETCH(bool, front);
        QFETCH(QPointF, tap);
        QFETCH(QPointF, sensor);
        // Switched on for each camera because the webcam lacks them. Otherwise its row would
        // record no focus point at all.
        cam.capabilities.focusPointOfInterest = true;
        cam.capabilities.exposurePointOfInterest = true;
        cam.capabilities.continuousAutoExposure = true;
        device->setCameras({cam});
        device->setVideoRotationSupported(rotationSupported);
        CameraService camera;
        // Switching before the start makes the front camera the first input, so the mirroring is
        // in place before the tap.
        if (front)
            camera.toggleCameraPosition();
        camera.configureAndStart(false);
        settle(camera);
        camera.focusAndExpose(tap);
        settle(camera);
        const FakeCameraDevice::Record record = device->record();
        QVERIFY(record.focusPoint.has_value());
        QCOMPARE(record.focusPoint->x(), sensor.x());
        QCOMPARE(record.focusPoint->y(), sensor.y());
        QCOMPARE(record.exposurePoint, record.focusPoint);
    }

    // A webcam without a focus point keeps the published indicator and touches nothing.
    void unsupportedControlsChangeOnlyThePublishedValues()
    {
        // The webcam is the only camera, it has no torch or focus point, and rotation is off as on
        // a desktop.
        device->setCameras({webcam()});
        device->setVideoRotationSupported(false);
        auto camera = started();
        camera->focusAndExpose(QPointF(0.3, 0.3));
        camera->setTorch(true);
        camera->setZoom(2);
        settle(*camera);
        const FakeCameraDevice::Record record = device->record();
        QCOMPARE(record.focusPoint, std::nullopt);
        QVERIFY(record.torchCalls.isEmpty());
        QCOMPARE(record.zoomFactor, std::optional(1.0)); // the webcam's only factor
        // The indicator shows the tap itself even though no focus was set, so a user still gets an
        // answer to the touch.
        QCOMPARE(camera->focusIndicatorPoint(), std::optional(QPointF(0.3, 0.3)));
        QVERIFY(!camera->isMacroActive());
    }

    void exposureBiasClamps_data()
    {
        // Two limits apply in turn. The published value is held to -2 and 2, and that result is
        // then held to the device's own range for the hardware.
        QTest::addColumn<float>("requested");
        QTest::addColumn<float>("published");
        QTest::addColumn<float>("applied");
        // 3 is published as 2 and then cut to 1.5 for this device, so the slider may show more
        // than the camera applies.
        QTest::newRow("above the range") << 3.0f << 2.0f << 1.5f;
        QTest::newRow("within the device") << 1.0f << 1.0f << 1.0f;
        QTest::newRow("below the device") << -1.8f << -1.8f << -1.0f;
        QTest::newRow("below the range") << -5.0f << -2.0f << -1.0f;
    }
    void exposureBiasClamps()
    {
        QFETCH(float, requested);
        // The usual phone camera allows -8 to 8, which would never cut anything within -2 to 2.
        // The narrower range makes the second limit visible.
        Camera c = phoneBack();
        c.capabilities.minExposureTargetBias = -1;
        c.capabilities.maxExposureTargetBias = 1.5;
        device->setCameras({c});
        auto camera = started();
        camera->setExposureBias(requested);
        settle(*camera);
        QTEST(camera->exposureBias(), "published");
        QTEST(device->record().exposureBias.value(), "applied");
    }

    void torch_data()
    {
        // Separate columns for the torch and its two modes, because a device may have a torch
        // without supporting both of them.
        QTest::addColumn<bool>("hasTorch");
        QTest::addColumn<bool>("modeOn");
        QTest::addColumn<bool>("modeOff");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QList<std::pair<bool, float>>>("calls");
        using Calls = QList<std::pair<bool, float>>;
        // Switching on uses a fixed level of 0.72 instead of full brightness, and the pair records
        // both the state and that level.
        QTest::newRow("on at 0.72") << true << true << true << true << Calls{{true, 0.72f}};
        QTest::newRow("off") << true << true << true << false << Calls{{false, 0.0f}};
        // The request is for on, but the device cannot do it, so the call that reaches it is off
        // at level 0.
        QTest::newRow("on without mode on turns it off") << true << false << true << true << Calls{{false, 0.0f}};
        QTest::newRow("no torch: no device work") << false << false << false << true << Calls{};
    }
    void torch()
    {
        QFETCH(bool, hasTorch);
        QFETCH(bool, modeOn);
        QFETCH(bool, modeOff);
        QFETCH(bool, on);
        Camera c = phoneBack();
        c.capabilities.hasTorch = hasTorch;
        c.capabilities.torchModeOn = modeOn;
        c.capabilities.torchModeOff = modeOff;
        device->setCameras({c});
        auto camera = started();
        camera->setTorch(on);
        settle(*camera);
        QTEST(device->record().torchCalls, "calls");
    }

    // The request is limited to 3 and doubled when the camera has an ultra-wide lens; the result
    // is then held between 1 and the device's maximum. Macro depends on the request and the lens
    // position.
    void zoomFactorAndMacro_data()
    {
        QTest::addColumn<Camera>("cam");
        QTest::addColumn<double>("maxZoom");
        QTest::addColumn<std::optional<double>>("lens");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("macro");
        const Camera back = phoneBack();
        const Camera front = phoneFront();
        // 0.5 doubled is 1, the widest setting of the combined camera. The front camera has no
        // ultra-wide lens, so its 0.5 is lifted to 1 instead.
        QTest::newRow("0.5 on a triple camera is the ultra-wide") << back << 20.0 << std::optional(0.6) << 0.5 << 1.0 << false;
        QTest::newRow("0.5 on the front stays at 1") << front << 10.0 << std::optional<double>() << 0.5 << 1.0 << false;
        QTest::newRow("3 with an ultra-wide is 6") << back << 20.0 << std::optional(0.6) << 3.0 << 6.0 << false;
        // The doubled value would be 6, but this device ends at 4, which is what must be set.
        QTest::newRow("limited by the device") << back << 4.0 << std::optional(0.6) << 3.0 << 4.0 << false;
        // 5 is cut to 3 before doubling, so the result is 6. Doubling first would give 10, well
        // within the device's limit of 20.
        QTest::newRow("above 3 counts as 3") << back << 20.0 << std::optional(0.6) << 5.0 << 6.0 << false;
        QTest::newRow("front 3 is 3") << front << 10.0 << std::optional<double>() << 3.0 << 3.0 << false;
        QTest::newRow("close focus at 2: macro") << back << 20.0 << std::optional(0.2) << 2.0 << 4.0 << true;
        QTest::newRow("far focus at 2: no macro") << back << 20.0 << std::optional(0.5) << 2.0 << 4.0 << false;
        // A lens position of 0.34 still counts as close and 1.8 is already enough zoom. Macro
        // looks at the requested 1.8, not at the device factor of 3.6.
        QTest::newRow("close focus at 1.8: macro") << back << 20.0 << std::optional(0.34) << 1.8 << 3.6 << true;
        // The lens is as close as in the macro row at 2, and the device factor is 3, but a request
        // of 1.5 is too low.
        QTest::newRow("close focus at 1.5: no macro") << back << 20.0 << std::optional(0.2) << 1.5 << 3.0 << false;
        QTest::newRow("no lens position: no macro") << back << 20.0 << std::optional<double>() << 2.0 << 4.0 << false;
    }
    void zoomFactorAndMacro()
    {
        QFETCH(Camera, cam);
        QFETCH(double, maxZoom);
        QFETCH(std::optional<double>, lens);
        QFETCH(double, zoom);
        cam.capabilities.maxZoomFactor = maxZoom;
        cam.lensPosition = lens;
        device->setCameras({cam});
        CameraService camera;
        // Chooses the side that the row's camera is on; with the back still selected a front-only
        // device would end in the fallback.
        if (cam.facing == CameraFacing::Front)
            camera.toggleCameraPosition();
        camera.configureAndStart(false);
        settle(camera);
        camera.setZoom(zoom);
        settle(camera);
        QTEST(device->record().zoomFactor.value(), "factor");
        QTEST(camera.isMacroActive(), "macro");
    }

    // Without a device the values must still change so that the interface stays usable, while the
    // fake records no change at all.
    void fallbackControlsOnlyPublish()
    {
        device->setHasCamera(false);
        auto camera = started();
        QVERIFY(camera->isSimulatorFallback());
        camera->setZoom(2);
        // No lens position exists here, so the zoom alone decides, unlike on a real camera where
        // the same 2 also needs close focus.
        QVERIFY(camera->isMacroActive());
        camera->setZoom(1.8);
        QVERIFY(!camera->isMacroActive()); // the fallback's threshold is 1.9
        camera->setZoom(1.9);
        QVERIFY(camera->isMacroActive());
        camera->setExposureBias(3);
        QCOMPARE(camera->exposureBias(), 2.0f);
        camera->focusAndExpose(QPointF(0.5, 0.5));
        QVERIFY(camera->focusIndicatorPoint().has_value());
        camera->setTorch(true);
        // The exposure bias was 2 a moment ago. Switching sides puts it back to 0 even though
        // there is no second camera.
        camera->toggleCameraPosition();
        QCOMPARE(camera->cameraPosition(), CameraService::CameraPosition::front);
        QCOMPARE(camera->exposureBias(), 0.0f);
        settle(*camera);
        const FakeCameraDevice::Record record = device->record();
        QCOMPARE(record.deviceChanges, 0);
        QCOMPARE(record.discoveries, 1); // only the failed configuration looked
    }

    // After a switch the published side and the camera in use can differ. The rows list the input
    // that should really be running and whether its frames are mirrored.
    void cameraSwitch_data()
    {
        QTest::addColumn<QList<Camera>>("cameras");
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("to the front, mirrored") << QList<Camera>{phoneBack(), phoneFront()} << true
                                                << QStringLiteral("front") << true;
        // The switch shows the other side even when it could not happen.
        QTest::newRow("no front camera: the back one keeps running") << QList<Camera>{phoneBack()} << true
                                                                     << QStringLiteral("back-triple") << false;
        // The switch fails halfway, when the new input is refused. The session must get its old
        // input back and lose the mirroring meant for the front.
        QTest::newRow("front cannot be added: the back one returns") << QList<Camera>{phoneBack(), phoneFront()}
                                                                     << false << QStringLiteral("back-triple") << false;
    }
    void cameraSwitch()
    {
        QFETCH(QList<Camera>, cameras);
        QFETCH(bool, canAdd);
        device->setCameras(cameras);
        auto camera = started();
        // Set to something other than 0 first, so that the check after the switch shows a real
        // reset.
        camera->setExposureBias(1);
        camera->setZoom(2);
        settle(*camera);
        if (!canAdd)
            device->setRefusedInputs({QStringLiteral("front")});
        camera->toggleCameraPosition();
        // Position and bias are read before settle(): they change at once, while the session
        // follows on its own queue.
        QCOMPARE(camera->cameraPosition(), CameraService::CameraPosition::front);
        QCOMPARE(camera->exposureBias(), 0.0f);
        settle(*camera);
        const FakeCameraDevice::Record record = device->record();
        QTEST(record.inputID, "input");
        QTEST(record.mirrored, "mirrored");
        QVERIFY(!camera->isMacroActive());
        QVERIFY(record.running);
    }

    // A switch during a recording is refused as a whole. Position and bias stay as they were, and
    // no second input is added.
    void noSwitchWhileRecording()
    {
        device->setCameras({phoneBack(), phoneFront()});
        auto camera = started();
        camera->setExposureBias(1);
        settle(*camera);
        // Set only after the start, so the camera is configured normally and just the switch meets
        // the recording state.
        CameraServiceProbe::setRecording(*camera, true);
        camera->toggleCameraPosition();
        settle(*camera);
        QCOMPARE(camera->cameraPosition(), CameraService::CameraPosition::back);
        QCOMPARE(camera->exposureBias(), 1.0f);
        QCOMPARE(device->record().inputsAdded, QList<QString>{QStringLiteral("back-triple")});
    }

    // ---- sample photo and the camera-less desktop ---------------------------------------------

    void samplePhotoFallsBackInOrder()
    {
        // Without an argument the built-in loader is used, and the first sample must come from the
        // application's resources.
        const QImage handbag = CameraService::loadSimulatorSamplePhoto();
        QVERIFY(!handbag.isNull());
        QCOMPARE(handbag, QImage(QStringLiteral(":/assets/samples/SampleHandbag.jpg")));

        const QImage serum(QSize(4, 4), QImage::Format_RGB32);
        QStringList asked;
        // Stands in for the loader and notes each name. A null image means "not found" and makes
        // the service try the next sample.
        const QImage second = CameraService::loadSimulatorSamplePhoto([&](const QString &name) {
            asked.append(name);
            return name == QLatin1String("SampleSerum") ? serum : QImage();
        });
        QCOMPARE(second, serum);
        // Two names and no more: the search stops at the first image it gets.
        QCOMPARE(asked, (QStringList{QStringLiteral("SampleHandbag"), QStringLiteral("SampleSerum")}));
    }

    // With no sample found the service draws its own picture. Single pixels are compared, inside
    // and outside the product shape, to pin down its edges.
    void placeholderIsDrawnWithoutAssets()
    {
        const QImage image = CameraService::loadSimulatorSamplePhoto([](const QString &) { return QImage(); });
        QCOMPARE(image.size(), QSize(900, 900));
        // A ratio of 1 keeps size() equal to real pixels, whatever the screen of the machine
        // running this.
        QCOMPARE(image.devicePixelRatio(), 1.0);
        QVERIFY(!image.hasAlphaChannel());
        const QRgb paper = qRgb(0xF4, 0xF1, 0xEC);
        const QRgb product = qRgb(0xD7, 0x91, 0x6C);
        QCOMPARE(image.pixel(0, 0), paper);
        QCOMPARE(image.pixel(899, 899), paper);
        QCOMPARE(image.pixel(450, 450), product);
        QCOMPARE(image.pixel(271, 450), product); // left edge, beside the corners
        QCOMPARE(image.pixel(450, 201), product); // top edge
        // Lies 48 pixels above the lower end, so that it tests the right edge without falling into
        // the rounded corner.
        QCOMPARE(image.pixel(628, 698 - 48), product);
        // Together with the product pixel at 271 this puts the left edge between 268 and 271; the
        // next two lines bound the right and lower edges likewise.
        QCOMPARE(image.pixel(268, 450), paper);
        QCOMPARE(image.pixel(632, 450), paper);
        QCOMPARE(image.pixel(450, 702), paper);
        QCOMPARE(image.pixel(272, 202), paper); // the rounded corner is cut
    }

    // The machine this runs on has no camera: the real backend ends in the fallback, quietly.
    void realBackendWithoutCameraFallsBack()
    {
        // Takes the fake out, so the service below talks to the Qt backend. The next init() makes
        // a new fake for the tests that follow.
        CameraDevice::setCurrent(nullptr);
        // The expectation holds only on a machine without a camera, so an attached one skips the
        // test and does not fail it.
        if (!QtCameraDevice().discoverDevices(CameraFacing::Back, {CameraLensType::WideAngleCamera}).isEmpty())
            QSKIP("a camera is attached here");
        CameraService camera;
        camera.configureAndStart(false);
        // The real backend answers in its own time. This macro keeps the event loop running and
        // repeats the check until it holds or times out.
        QTRY_VERIFY(camera.isSimulatorFallback());
        QVERIFY(!camera.permissionDenied());
        camera.setPreviewSuspended(true);
        camera.focusAndExpose(QPointF(0.4, 0.4));
        camera.setZoom(3);
        camera.toggleCameraPosition();
        settle(camera);
        // A zoom of 3 is above the fallback's threshold of 1.9, and the later change of side does
        // not clear the macro state there.
        QVERIFY(camera.isMacroActive());
        QVERIFY(camera.previewSuspended());
    }

    // ---- the fake's own frames and stills -----------------------------------------------------

    void sceneFramesMove()
    {
        // Checks the fake itself: the other tests depend on its frames having a plausible format,
        // moving time and a changing picture.
        const QVideoFrame first = FakeCameraDevice::sceneFrame(0);
        const QVideoFrame later = FakeCameraDevice::sceneFrame(30);
        QCOMPARE(first.size(), QSize(1280, 720));
        QCOMPARE(first.pixelFormat(), QVideoFrameFormat::Format_NV12);
        QCOMPARE(first.surfaceFormat().colorRange(), QVideoFrameFormat::ColorRange_Full);
        // Start times are in microseconds, so 30 frames span 1,000,000, or one second: the scene
        // runs at 30 frames a second.
        QCOMPARE(later.startTime() - first.startTime(), qint64(1000000));
        const QImage a = first.toImage();
        const QImage b = later.toImage();
        // The picture has to differ and not just the time stamp, or nobody could tell a frozen
        // preview from a live one.
        QVERIFY(a != b);
        QCOMPARE(FakeCameraDevice::sceneFrame(0, CameraPixelFormat::BGRA32).pixelFormat(),
                 QVideoFrameFormat::Format_BGRA8888);
    }

    void stillsCarryTheirOrientation()
    {
        // Keeps the finished photo back until it is asked for, which lets the test see the state
        // in between, with no result yet.
        device->setHoldPhotos(true);
        // In the EXIF standard 6 means that the stored picture must be turned by 90 degrees to
        // stand upright.
        device->setPhotoOrientation(6);
        auto session = device->createSession();
        std::optional<QByteArray> photo;
        session->capturePhoto(false, [&](std::optional<QByteArray> jpeg) { photo = std::move(jpeg); });
        QVERIFY(!photo);
        device->deliverPendingPhotos();
        QVERIFY(photo && !photo->isEmpty());
        // The buffer reads straight from the photo's bytes without copying them, so the photo has
        // to stay alive and unchanged while the reader is in use.
        QBuffer buffer(&*photo);
        QImageReader reader(&buffer, "jpeg");
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationRotate90);
        // The reader reports the size as stored, before any turning. A portrait size here would
        // mean that the pixels had been rotated as well as tagged.
        QCOMPARE(reader.size(), QSize(640, 360));
    }
};

// Supplies main() with an application object, which the event loop used by QTRY_VERIFY and by
// queued calls depends on.
QTEST_MAIN(CameraServiceTest)
#include "tst_camera_service.moc"
