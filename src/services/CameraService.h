#pragma once

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>

class CameraDevice;
class CaptureSession;

// The one capture service, made by the application and handed to the screens. Its published
// members change on the main thread only.
//
// Threads:
// 1. The main thread calls every public member and receives every published change.
// 2. The session thread owns the capture session: it is created, configured, started and stopped
//    there, in the order the requests were posted.
// 3. Outcomes found on the session thread (no usable camera) hop back to the main thread.
class CameraService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one capture service")
    Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY permissionDeniedChanged)
    Q_PROPERTY(bool isSimulatorFallback READ isSimulatorFallback NOTIFY isSimulatorFallbackChanged)

public:
    explicit CameraService(QObject *parent = nullptr);
    ~CameraService() override;

    bool permissionDenied() const { return m_permissionDenied; }
    // True while the service works from a sample photo instead of a camera.
    bool isSimulatorFallback() const { return m_isSimulatorFallback; }

    // Sets up the audio session (mixing with other sound when `keepMusicPlaying`), settles the
    // camera permission and starts the capture session. May be called again at any time.
    Q_INVOKABLE void configureAndStart(bool keepMusicPlaying);
    // Stops the live session while a full-screen cover hides it, and starts it again after.
    // Returns at once; a repeated request for the state in force does nothing.
    Q_INVOKABLE void setPreviewSuspended(bool suspended);
    bool previewSuspended() const;

    // Blocks until everything posted to the session thread so far has run.
    void waitForSessionQueue();

signals:
    void permissionDeniedChanged();
    void isSimulatorFallbackChanged();

private:
    void setPermissionDenied(bool denied);
    void setIsSimulatorFallback(bool fallback);
    void startSession();
    void postToSession(std::function<void()> task);

    CameraDevice &m_device;
    bool m_permissionDenied = false;
    bool m_isSimulatorFallback = false;

    QThread m_sessionThread;
    QObject *m_sessionContext = nullptr; // lives on the session thread
    std::unique_ptr<CaptureSession> m_session; // session thread only
    std::atomic_bool m_sessionConfigured{false};

    mutable QMutex m_renderLock;
    bool m_previewSuspended = false; // guarded by m_renderLock
    // Kept by the recording and still-capture paths: the session must not stop under them.
    std::atomic_bool m_isWritingVideo{false};
    std::atomic_int m_pendingStillCaptures{0};
};
