#pragma once

#include "platform/CameraDevice.h"

#include <QMutex>

#include <functional>
#include <memory>

// The microphone for recordings: its permission and its sound, as mono 48 kHz samples in -1...1.
//
// Threads: the permission calls and start/stop come from any one thread at a time; samples are
// handed over on a thread of the source's own, each batch stamped on `Clock::monotonicMicroseconds`
// with the time its first sample was heard. After stop() returns no batch is delivered any more.
class MicrophoneSource
{
public:
    static constexpr int kSampleRate = 48'000;
    using SampleHandler = std::function<void(const float *samples, int count, qint64 heardAtUs)>;

    virtual ~MicrophoneSource() = default;

    virtual CameraAuthorization authorizationStatus() const = 0;
    // Asks the user; `answer` may run later, on any thread.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
    // Starts hearing; false when there is no microphone or it cannot be opened.
    virtual bool start(SampleHandler handler) = 0;
    virtual void stop() = 0;

    static MicrophoneSource &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(MicrophoneSource *source);
};

// Qt Multimedia's QAudioSource on the default input, on a thread of its own. A desktop asks no
// permission. With no input device start() fails and recordings are silent.
class QtMicrophoneSource final : public MicrophoneSource
{
public:
    QtMicrophoneSource();
    ~QtMicrophoneSource() override;

    CameraAuthorization authorizationStatus() const override { return CameraAuthorization::Authorized; }
    void requestAccess(std::function<void(bool granted)> answer) override { answer(true); }
    bool start(SampleHandler handler) override;
    void stop() override;

    struct Worker;

private:
    std::unique_ptr<Worker> m_worker;
};

// A sine tone the test hands over batch by batch, stamped with the current clock.
class FakeMicrophoneSource final : public MicrophoneSource
{
public:
    CameraAuthorization authorizationStatus() const override;
    void requestAccess(std::function<void(bool granted)> answer) override;
    bool start(SampleHandler handler) override;
    void stop() override;

    void setAuthorization(CameraAuthorization status);
    // When set, requestAccess keeps the answer until answerPendingRequest(); else it grants.
    void setHoldRequests(bool hold);
    void answerPendingRequest(bool granted);
    void setHasMicrophone(bool has);
    bool isRunning() const;
    int accessRequests() const;
    // Hands `ms` of a 440 Hz tone (amplitude 0.5) to the handler, on the calling thread, as heard
    // over the `ms` ending now. Nothing when not started.
    void deliver(int ms);

private:
    mutable QMutex m_mutex;
    CameraAuthorization m_status = CameraAuthorization::Authorized;
    bool m_hold = false;
    bool m_hasMicrophone = true;
    std::function<void(bool)> m_pending;
    SampleHandler m_handler;
    qint64 m_samplesDelivered = 0;
    int m_accessRequests = 0;
};
