#include "platform/MicrophoneSource.h"

#include "platform/Clock.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
std::atomic<MicrophoneSource *> g_current{nullptr};
}

MicrophoneSource &MicrophoneSource::current()
{
    if (MicrophoneSource *installed = g_current.load())
        return *installed;
    static QtMicrophoneSource qt;
    return qt;
}

void MicrophoneSource::setCurrent(MicrophoneSource *source)
{
    g_current.store(source);
}

// ---- Qt ---------------------------------------------------------------------------------------

struct QtMicrophoneSource::Worker
{
    QThread thread;
    QObject *context = nullptr; // lives on the thread
    // Thread only.
    std::unique_ptr<QAudioSource> source;
    QIODevice *input = nullptr;
    SampleHandler handler;
    QAudioFormat format;
    std::vector<float> samples;

    void read()
    {
        const QByteArray bytes = input->readAll();
        const int bytesPerSample = format.bytesPerSample();
        if (bytesPerSample <= 0 || bytes.isEmpty() || !handler)
            return;
        const int count = int(bytes.size() / bytesPerSample);
        samples.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            samples[size_t(i)] = format.normalizedSampleValue(bytes.constData() + i * bytesPerSample);
        // The batch ends now; the device's own buffering is not known here.
        const qint64 heardAt = Clock::current().monotonicMicroseconds() - qint64(count) * 1'000'000 / kSampleRate;
        handler(samples.data(), count, heardAt);
    }
};

QtMicrophoneSource::QtMicrophoneSource() : m_worker(std::make_unique<Worker>())
{
    m_worker->thread.setObjectName(QStringLiteral("rudiru.microphone"));
    m_worker->context = new QObject;
    m_worker->context->moveToThread(&m_worker->thread);
}

QtMicrophoneSource::~QtMicrophoneSource()
{
    stop();
    if (m_worker->thread.isRunning()) {
        m_worker->thread.quit();
        m_worker->thread.wait();
    }
    delete m_worker->context;
}

bool QtMicrophoneSource::start(SampleHandler handler)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    if (!m_worker->thread.isRunning())
        m_worker->thread.start(QThread::TimeCriticalPriority);
    bool started = false;
    Worker *w = m_worker.get();
    QMetaObject::invokeMethod(w->context, [w, device, &started, handler = std::move(handler)]() mutable {
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return;
        w->format = format;
        w->source = std::make_unique<QAudioSource>(device, format);
        w->input = w->source->start();
        if (!w->input) {
            w->source.reset();
            return;
        }
        w->handler = std::move(handler);
        QObject::connect(w->input, &QIODevice::readyRead, w->context, [w] { w->read(); });
        started = true;
    }, Qt::BlockingQueuedConnection);
    return started;
}

void QtMicrophoneSource::stop()
{
    if (!m_worker->thread.isRunning())
        return;
    Worker *w = m_worker.get();
    QMetaObject::invokeMethod(w->context, [w] {
        if (w->source)
            w->source->stop();
        w->source.reset();
        w->input = nullptr;
        w->handler = nullptr;
    }, Qt::BlockingQueuedConnection);
}

// ---- fake -------------------------------------------------------------------------------------

CameraAuthorization FakeMicrophoneSource::authorizationStatus() const
{
    QMutexLocker lock(&m_mutex);
    return m_status;
}

void FakeMicrophoneSource::requestAccess(std::function<void(bool granted)> answer)
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_accessRequests;
        if (m_hold) {
            m_pending = std::move(answer);
            return;
        }
        m_status = CameraAuthorization::Authorized;
    }
    answer(true);
}

void FakeMicrophoneSource::answerPendingRequest(bool granted)
{
    std::function<void(bool)> answer;
    {
        QMutexLocker lock(&m_mutex);
        answer = std::exchange(m_pending, {});
        m_status = granted ? CameraAuthorization::Authorized : CameraAuthorization::Denied;
    }
    if (answer)
        answer(granted);
}

bool FakeMicrophoneSource::start(SampleHandler handler)
{
    QMutexLocker lock(&m_mutex);
    if (!m_hasMicrophone)
        return false;
    m_handler = std::move(handler);
    return true;
}

void FakeMicrophoneSource::stop()
{
    QMutexLocker lock(&m_mutex);
    m_handler = nullptr;
}

void FakeMicrophoneSource::setAuthorization(CameraAuthorization status)
{
    QMutexLocker lock(&m_mutex);
    m_status = status;
}

void FakeMicrophoneSource::setHoldRequests(bool hold)
{
    QMutexLocker lock(&m_mutex);
    m_hold = hold;
}

void FakeMicrophoneSource::setHasMicrophone(bool has)
{
    QMutexLocker lock(&m_mutex);
    m_hasMicrophone = has;
}

bool FakeMicrophoneSource::isRunning() const
{
    QMutexLocker lock(&m_mutex);
    return bool(m_handler);
}

int FakeMicrophoneSource::accessRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_accessRequests;
}

void FakeMicrophoneSource::deliver(int ms)
{
    // Held through the call, so stop() cannot return while a batch is being handed over.
    QMutexLocker lock(&m_mutex);
    if (!m_handler || ms <= 0)
        return;
    const int count = ms * kSampleRate / 1000;
    std::vector<float> tone(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        tone[size_t(i)] = float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(m_samplesDelivered + i) / kSampleRate));
    m_samplesDelivered += count;
    m_handler(tone.data(), count, Clock::current().monotonicMicroseconds() - qint64(ms) * 1000);
}
