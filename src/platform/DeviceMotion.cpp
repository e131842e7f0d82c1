#include "platform/DeviceMotion.h"

#include <QThreadPool>

#include <atomic>

namespace {
std::atomic<DeviceMotion *> g_current{nullptr};
}

DeviceMotion &DeviceMotion::current()
{
    static NoDeviceMotion none;
    DeviceMotion *installed = g_current.load();
    return installed ? *installed : none;
}

void DeviceMotion::setCurrent(DeviceMotion *motion)
{
    g_current.store(motion);
}

bool FakeDeviceMotion::isAvailable() const
{
    QMutexLocker lock(&m_mutex);
    return m_available;
}

void FakeDeviceMotion::startUpdates(double intervalSeconds, QThreadPool *queue, MotionHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_intervalSeconds = intervalSeconds;
    m_queue = queue;
    m_handler = std::move(handler);
}

void FakeDeviceMotion::stopUpdates()
{
    QMutexLocker lock(&m_mutex);
    m_queue = nullptr;
    m_handler = {};
}

void FakeDeviceMotion::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
}

void FakeDeviceMotion::deliver(std::optional<MotionGravity> gravity)
{
    QMutexLocker lock(&m_mutex);
    if (!m_queue || !m_handler)
        return;
    m_queue->start([handler = m_handler, gravity] { handler(gravity); });
}

double FakeDeviceMotion::requestedIntervalSeconds() const
{
    QMutexLocker lock(&m_mutex);
    return m_intervalSeconds;
}

bool FakeDeviceMotion::updating() const
{
    QMutexLocker lock(&m_mutex);
    return bool(m_handler);
}
