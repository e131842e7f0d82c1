#pragma once

#include <QMutex>

#include <functional>

class QThreadPool;

// The device's attitude, in radians.
struct MotionAttitude
{
    double pitch = 0;
    double roll = 0;
};

// The motion sensors. Updates run on the queue the caller hands over.
class DeviceMotion
{
public:
    virtual ~DeviceMotion() = default;

    virtual bool isAvailable() const = 0;
    // Delivers the attitude every `intervalSeconds` on `queue` until stopUpdates().
    virtual void startUpdates(double intervalSeconds, QThreadPool *queue,
                              std::function<void(MotionAttitude)> handler) = 0;
    virtual void stopUpdates() = 0;

    static DeviceMotion &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(DeviceMotion *motion);
};

// Desktops have no motion sensors.
class NoDeviceMotion final : public DeviceMotion
{
public:
    bool isAvailable() const override { return false; }
    void startUpdates(double, QThreadPool *, std::function<void(MotionAttitude)>) override {}
    void stopUpdates() override {}
};

// Available or not as the test says; deliver() runs the handler on the queue it was given.
class FakeDeviceMotion final : public DeviceMotion
{
public:
    bool isAvailable() const override;
    void startUpdates(double intervalSeconds, QThreadPool *queue,
                      std::function<void(MotionAttitude)> handler) override;
    void stopUpdates() override;

    void setAvailable(bool available);
    void deliver(MotionAttitude attitude);
    double requestedIntervalSeconds() const;
    bool updating() const;

private:
    mutable QMutex m_mutex;
    bool m_available = true;
    double m_intervalSeconds = 0;
    QThreadPool *m_queue = nullptr;
    std::function<void(MotionAttitude)> m_handler;
};
