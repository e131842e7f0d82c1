#pragma once

#include "models/DloRecipe.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>
#include <QVideoFrame>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CameraService;

// Watches the capture service's live frames for a recipe QR code and reports the first recipe
// found, once, on the main thread. It opens no camera of its own: it borrows the service's one
// frame handler while it runs (a webcam may be opened only once). The handler only keeps the
// newest frame; one worker turns it into a small grey copy and reads it, at most ten times a
// second on the platform clock, and hands a picture of it to whoever shows the camera.
class LiveQRCameraScanner : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMinDecodeIntervalMs = 100;
    // Longer side of the grey copy that is read; 720p frames are read at this size.
    static constexpr int kDecodeMaxSide = 960;
    static constexpr int kPreviewMaxSide = 640;

    explicit LiveQRCameraScanner(std::function<void(const DloRecipe &)> onRecipeScanned,
                                 QObject *parent = nullptr);
    ~LiveQRCameraScanner() override;

    // Takes the service's frames (waking a suspended preview) until stop() or the first report.
    void start(CameraService *camera);
    // Gives the frames back and restores the preview's suspension as it was found.
    void stop();
    bool didEmit() const { return m_didEmit.load(); }

    // What the frame handler does with each frame: keeps it and wakes the worker. Any thread.
    void offerFrame(const QVideoFrame &frame);
    void offerImage(const QImage &image);
    // Returns once the worker has read what was offered and what it found has been handed over
    // (main thread; tests).
    void waitForReads();

    // The texts of the QR codes in a picture, in the reader's order.
    static QStringList readCodes(const QImage &picture);
    // The grey copy the worker reads: longer side at most kDecodeMaxSide.
    static QImage greyCopy(const QImage &picture);
    // The recipe of the first text that is a recipe link.
    static std::optional<DloRecipe> firstRecipe(const QStringList &texts);

signals:
    // A new camera picture for the view (main thread).
    void previewFrame(const QImage &picture);

private:
    void schedule();
    void work();
    void release();

    std::function<void(const DloRecipe &)> m_onRecipeScanned;
    // What the installed handler calls through; cleared before the scanner goes, so a frame
    // already on its way finds nobody.
    struct Sink
    {
        QMutex lock;
        LiveQRCameraScanner *scanner = nullptr;
    };
    std::shared_ptr<Sink> m_sink = std::make_shared<Sink>();
    QPointer<CameraService> m_camera;
    QUuid m_handlerId = QUuid::createUuid();
    bool m_restoreSuspended = false;
    bool m_running = false;

    QMutex m_lock;                // guards the two members below
    std::optional<QVideoFrame> m_frame;
    QImage m_image;
    bool m_working = false;       // guarded by m_lock
    qint64 m_lastDecodeUs = -1;   // worker only; on Clock::monotonicMicroseconds
    std::atomic<bool> m_didEmit{false};
    std::atomic<bool> m_stopped{false};
    QThreadPool m_pool;
};
