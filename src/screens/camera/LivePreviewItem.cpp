/*
 * Turns the camera's video frames into graded pictures in the Qt Quick scene. A frame goes into
 * the shared box on the video thread, draw() passes it with the current look to a worker,
 * frameGraded() takes the result back on the main thread, and updatePaintNode() uploads it as a
 * texture. The box is the only state those threads share, and callbacks reach it through weak
 * pointers, so a late one finds no item and does nothing. A camera must be detached before another
 * is attached.
 */
#include "screens/camera/LivePreviewItem.h"

#include "platform/VideoFrameScaler.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/CameraService.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// Its own two workers, so live frames never queue behind a still being processed.
QThreadPool &livePool()
{
    // Never deleted, so no pool destructor runs at program exit to wait for a frame still being
    // graded.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(LivePreviewItem::kMaxFramesInFlight);
        p->setObjectName(QStringLiteral("LivePreview"));
        return p;
    }();
    return *pool;
}

const QColor kClearColor = QColor::fromRgbF(0.063f, 0.071f, 0.082f, 1.0f);

} // namespace

LivePreviewItem::LivePreviewItem(QQuickItem *parent)
    : QQuickItem(parent), m_box(std::make_shared<FrameBox>()), m_grader(&LivePreviewItem::gradeFrame)
{
    setFlag(ItemHasContents, true);
    // The clock has to run before any handler is attached, because the video thread stamps
    // arrivals with it.
    m_box->clock.start();
    m_box->item = this;
}

LivePreviewItem::~LivePreviewItem()
{
    // Detaching first stops new frames; clearing the item pointer then turns callbacks already
    // queued on the main thread into no-ops.
    detach();
    m_box->item = nullptr;
}

void LivePreviewItem::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    // Must run while m_camera is still the old camera, since it unregisters the handler there and
    // drops that camera's stored frame.
    detach();
    m_camera = camera;
    attach();
    emit cameraChanged();
}

void LivePreviewItem::setFrameGrader(FrameGrader grader)
{
    // An empty function selects the engine's grading, so a worker always has something callable.
    m_grader = grader ? std::move(grader) : FrameGrader(&LivePreviewItem::gradeFrame);
}

void LivePreviewItem::attach()
{
    if (!m_camera)
        return;
    // A new look while no frame comes (a slow or stalled webcam) redraws the stored one.
    m_lookLink = connect(m_camera, &CameraService::liveRenderStateChanged, this,
                         &LivePreviewItem::requestRedrawIfNeeded);
    std::weak_ptr<FrameBox> weakBox = m_box;
    QPointer<CameraService> camera = m_camera;
    // Video thread: keep the newest frame, and queue one draw unless one is already waiting.
    m_camera->setLivePreviewFrameHandler(m_handlerID, [weakBox, camera](const QVideoFrame &frame) {
        const std::shared_ptr<FrameBox> box = weakBox.lock();
        if (!box)
            return;
        // The camera is the caller here, so it is alive.
        if (camera && camera->previewSuspended()) {
            QMutexLocker lock(&box->lock);
            // Dropping the frame while suspended keeps a later look change from redrawing a
            // picture taken before the suspension.
            box->latest = {};
            box->drawScheduled = false;
            return;
        }
        {
            QMutexLocker lock(&box->lock);
            box->latest = frame;
            box->latestArrivalUs = box->clock.nsecsElapsed() / 1000;
            // The flag was already true when a draw is waiting; that draw will read the frame just
            // stored, so nothing more is queued.
            if (std::exchange(box->drawScheduled, true))
                return;
        }
        // Posted to the application object, not the item, so the video thread never touches the
        // item's pointer.
        QMetaObject::invokeMethod(qApp, [weakBox] {
            const std::shared_ptr<FrameBox> box = weakBox.lock();
            if (!box)
                return;
            {
                QMutexLocker lock(&box->lock);
                // Cleared before drawing, so a frame that arrives during draw() can queue its own.
                box->drawScheduled = false;
            }
            if (box->item && !box->item->cameraSuspended() && box->item->window())
                box->item->draw();
        }, Qt::QueuedConnection);
    });
}

void LivePreviewItem::detach()
{
    disconnect(m_lookLink);
    if (m_camera)
        m_camera->setLivePreviewFrameHandler(m_handlerID, nullptr);
    QMutexLocker lock(&m_box->lock);
    m_box->latest = {};
    m_box->drawScheduled = false;
}

bool LivePreviewItem::cameraSuspended() const
{
    return m_camera && m_camera->previewSuspended();
}

QSize LivePreviewItem::pixelSize() const
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Device pixels, rounded down: an item 333 wide at a ratio of 1.25 gives 416.
    return QSize(int(width() * dpr), int(height() * dpr));
}

void LivePreviewItem::requestRedrawIfNeeded()
{
    if (cameraSuspended() || !window())
        return;
    {
        QMutexLocker lock(&m_box->lock);
        if (!m_box->latest.isValid())
            return;
    }
    draw();
}

void LivePreviewItem::draw()
{
    if (cameraSuspended() || !window())
        return;
    if (m_inFlight >= kMaxFramesInFlight) {
        ++m_stats.busyDrops;
        return;
    }
    QVideoFrame frame;
    qint64 arrivalUs = 0;
    {
        // The frame stays stored, so a later redraw can show it with a new look.
        QMutexLocker lock(&m_box->lock);
        frame = m_box->latest;
        arrivalUs = m_box->latestArrivalUs;
    }
    if (!frame.isValid())
        return;
    const QSize size = pixelSize();
    // An item not laid out yet has no useful size to grade for.
    if (size.width() <= 1 || size.height() <= 1)
        return;
    const LiveRenderSnapshot look = m_camera ? m_camera->liveRenderSnapshot() : LiveRenderSnapshot{};
    // The seed runs through whole numbers and wraps, 998, 999, 0, 1, so it stays small enough for
    // a float to hold exactly.
    m_frameCounter = std::fmod(m_frameCounter + 1.0f, 1000.0f);
    const float seed = m_frameCounter;
    ++m_inFlight;
    ++m_stats.draws;
    m_stats.lastDrawnFrameTime = frame.startTime();

    std::weak_ptr<FrameBox> weakBox = m_box;
    // Everything is captured by value: a grader or look changed meanwhile affects only later
    // draws.
    livePool().start([weakBox, grader = m_grader, frame, size, look, seed, arrivalUs] {
        QImage image = grader(frame, size, look, seed);
        QMetaObject::invokeMethod(qApp, [weakBox, image = std::move(image), arrivalUs]() mutable {
            if (const std::shared_ptr<FrameBox> box = weakBox.lock(); box && box->item)
                box->item->frameGraded(std::move(image), arrivalUs);
        }, Qt::QueuedConnection);
    });
}

void LivePreviewItem::frameGraded(QImage image, qint64 arrivalUs)
{
    // Counted down before the null check, so a failed grading also frees its slot; the previous
    // picture then stays up.
    --m_inFlight;
    if (image.isNull())
        return;
    m_shownImage = std::move(image);
    m_imageChanged = true;
    ++m_stats.shown;
    // Both times come from the box's clock in microseconds: arrival at 5000 and ready at 38000
    // gives 33000.
    m_stats.lastShownLatencyUs = m_box->clock.nsecsElapsed() / 1000 - arrivalUs;
    update();
    emit frameShown();
}

QImage LivePreviewItem::aspectFilledImage(const QVideoFrame &frame, QSize size)
{
    // One scaler per grading thread: it keeps its converter between frames.
    thread_local VideoFrameScaler scaler;
    return scaler.aspectFill(frame, size).bitmap();
}

QImage LivePreviewItem::gradeFrame(const QVideoFrame &frame, QSize size, const LiveRenderSnapshot &look,
                                   float frameSeed)
{
    const QImage fitted = aspectFilledImage(frame, size);
    if (fitted.isNull())
        return {};
    return AutoCrispGradingEngine::shared()
        .gradeImage(imagekit::Image(fitted), look.recipe, DloRenderQuality::preview, {}, look.splitBeforeAfterRatio,
                    frameSeed, kLiveP95Luminance)
        .bitmap();
}

void LivePreviewItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Entering a window: show the stored frame at once.
    if (change == ItemSceneChange && value.window)
        QMetaObject::invokeMethod(this, &LivePreviewItem::requestRedrawIfNeeded, Qt::QueuedConnection);
    QQuickItem::itemChange(change, value);
}

// Runs on the render thread with the threaded render loop, while the main thread is blocked for
// the sync, so the picture and its flag are read without a lock.
QSGNode *LivePreviewItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (m_shownImage.isNull()) {
        auto *rect = dynamic_cast<QSGRectangleNode *>(oldNode);
        if (!rect) {
            // The old node may be null or of the other kind; deleting null is harmless.
            delete oldNode;
            rect = window()->createRectangleNode();
            rect->setColor(kClearColor);
        }
        rect->setRect(boundingRect());
        return rect;
    }
    auto *node = dynamic_cast<QSGImageNode *>(oldNode);
    if (!node) {
        delete oldNode;
        node = window()->createImageNode();
        // The node frees its texture when a new one is set or the node is destroyed, so uploads
        // don't pile up.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture, so the upload below must happen even if this picture was
        // uploaded before.
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        node->setTexture(window()->createTextureFromImage(m_shownImage));
        m_imageChanged = false;
    }
    node->setRect(boundingRect());
    return node;
}
