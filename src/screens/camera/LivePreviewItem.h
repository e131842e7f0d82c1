#pragma once

#include "services/CameraService.h"
#include "services/LiveRenderSnapshot.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQuickItem>
#include <QUuid>
#include <QVideoFrame>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>


// The live camera feed, graded with the look the viewfinder last pushed, aspect-filled into the
// item. It is the capture service's one frame consumer while it has a camera.
//
// Threads: the camera's video thread only stores the newest frame and schedules one draw on the
// main thread; however fast frames come, at most one draw waits, and it takes the newest frame.
// A draw hands the frame to a worker that fits and grades it; at most two frames are on workers,
// and a draw that finds both busy drops its frame instead of waiting. A finished picture hops back
// to the main thread and is shown on the next scene-graph sync. Nothing waits on the main thread.
class LivePreviewItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY cameraChanged)

public:
    static constexpr int kMaxFramesInFlight = 2;
    static constexpr double kLiveP95Luminance = 0.72;

    // The work of one frame, run on a worker: the frame fitted by aspect fill to `size` and graded
    // with the snapshot at preview quality. The engine's by default.
    using FrameGrader = std::function<QImage(const QVideoFrame &frame, QSize size, const LiveRenderSnapshot &look,
                                             float frameSeed)>;

    // What the item has done since it was made.
    struct Stats
    {
        int draws = 0;          // frames handed to a worker
        int busyDrops = 0;      // draws skipped because two frames were still being graded
        int shown = 0;          // graded pictures that reached the screen
        qint64 lastDrawnFrameTime = -1; // start time of the newest frame handed to a worker
        qint64 lastShownLatencyUs = 0;  // frame arrival to picture ready on the main thread
    };

    explicit LivePreviewItem(QQuickItem *parent = nullptr);
    ~LivePreviewItem() override;

    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);

    // Draws the stored frame again, for a look that changed while no new frame came; the camera's
    // look changes call it.
    Q_INVOKABLE void requestRedrawIfNeeded();

    Stats stats() const { return m_stats; }
    // The graded picture on screen (null before the first).
    const QImage &shownImage() const { return m_shownImage; }
    int framesInFlight() const { return m_inFlight; }
    void setFrameGrader(FrameGrader grader);

    // The engine's grading of one frame; any thread but the UI one.
    static QImage gradeFrame(const QVideoFrame &frame, QSize size, const LiveRenderSnapshot &look, float frameSeed);
    // The part of the frame that aspect fill keeps for `size`, as an RGBA picture at that size.
    static QImage aspectFilledImage(const QVideoFrame &frame, QSize size);

signals:
    void cameraChanged();
    // A graded picture was handed to the scene graph.
    void frameShown();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Shared with the frame handler and the workers, which may outlive the item.
    struct FrameBox
    {
        QMutex lock;
        QVideoFrame latest;         // guarded by lock
        qint64 latestArrivalUs = 0; // guarded by lock
        bool drawScheduled = false; // guarded by lock
        QElapsedTimer clock;        // started once, read anywhere
        LivePreviewItem *item = nullptr; // main thread only; cleared when the item goes
    };

    void attach();
    void detach();
    void draw();
    void frameGraded(QImage image, qint64 arrivalUs);
    bool cameraSuspended() const;
    QSize pixelSize() const;

    QPointer<CameraService> m_camera;
    QMetaObject::Connection m_lookLink;
    const QUuid m_handlerID = QUuid::createUuid();
    std::shared_ptr<FrameBox> m_box;
    FrameGrader m_grader;
    int m_inFlight = 0;
    float m_frameCounter = 0;
    QImage m_shownImage;
    bool m_imageChanged = false;
    Stats m_stats;
};
