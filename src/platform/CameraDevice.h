#pragma once

#include <QList>
#include <QMutex>

#include <functional>
#include <memory>

enum class CameraAuthorization {
    NotDetermined, // never asked
    Restricted,    // not the user's to grant
    Denied,        // the user said no
    Authorized,
};

// One capture session: camera input, outputs, running or not. Created, used and destroyed on the
// capture service's session thread only.
class CaptureSession
{
public:
    virtual ~CaptureSession() = default;
    virtual bool hasInputs() const = 0;
    // Adds the camera input and outputs; false when no camera can be used.
    virtual bool configure() = 0;
    virtual bool isRunning() const = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
};

// The camera hardware, its permission and the shared audio session, as the capture service sees
// them. The audio and permission calls come from the main thread.
class CameraDevice
{
public:
    virtual ~CameraDevice() = default;

    virtual CameraAuthorization authorizationStatus() const = 0;
    // Asks the user; `answer` may run later, on any thread.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
    // Play-and-record with the speaker as default route, mixing with other apps' sound when
    // asked, then activated. False when either step fails.
    virtual bool configureAudioSession(bool mixWithOthers) = 0;
    virtual std::unique_ptr<CaptureSession> createSession() = 0;

    static CameraDevice &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(CameraDevice *device);
};

// Qt Multimedia. A desktop asks no camera permission and has no shared audio session to set up;
// the session uses the default video input when there is one.
class QtCameraDevice final : public CameraDevice
{
public:
    CameraAuthorization authorizationStatus() const override { return CameraAuthorization::Authorized; }
    void requestAccess(std::function<void(bool granted)> answer) override { answer(true); }
    bool configureAudioSession(bool) override { return true; }
    std::unique_ptr<CaptureSession> createSession() override;
};

// The status, the user's answer and whether a camera exists are the test's to choose; every call
// is recorded. Thread-safe, since sessions run on the service's own thread.
class FakeCameraDevice final : public CameraDevice
{
public:
    struct Record
    {
        QList<bool> audioConfigurations; // mixWithOthers of every call
        int accessRequests = 0;
        int sessionsCreated = 0;
        int configures = 0;
        int starts = 0;
        int stops = 0;
        bool running = false;
    };

    CameraAuthorization authorizationStatus() const override;
    void requestAccess(std::function<void(bool granted)> answer) override;
    bool configureAudioSession(bool mixWithOthers) override;
    std::unique_ptr<CaptureSession> createSession() override;

    void setAuthorization(CameraAuthorization status);
    // When set, requestAccess keeps the answer until answerPendingRequest(); else it grants at once.
    void setHoldRequests(bool hold);
    void answerPendingRequest(bool granted);
    void setHasCamera(bool hasCamera);
    Record record() const;

private:
    friend class FakeCaptureSession;
    mutable QMutex m_mutex;
    CameraAuthorization m_status = CameraAuthorization::Authorized;
    bool m_holdRequests = false;
    bool m_hasCamera = true;
    std::function<void(bool)> m_pendingAnswer;
    Record m_record;
};
