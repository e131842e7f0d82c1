#pragma once

#include <QMutex>

#include <functional>
#include <optional>

class QThreadPool;

// Where gravity pulls, in units of g along the device's axes (x to the right, y up the screen,
// z out of the screen).
struct MotionGravity
{
    double x = 0;
    double y = 0;
    double z = 0;
};

// Called once per update; an update without motion data brings nothing.
using MotionHandler = std::function<void(const std::optional<MotionGravity> &gravity)>;

// The motion sensors. Updates run on the queue the caller hands over.
class DeviceMotion
{
public:
    virtual ~DeviceMotion() = default;

    virtual bool isAvailable() const = 0;
    // Delivers an update every `intervalSeconds` on `queue` until stopUpdates().
    virtual void startUpdates(double intervalSeconds, QThreadPool *queue, MotionHandler handler) = 0;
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
    void startUpdates(double, QThreadPool *, MotionHandler) override {}
    void stopUpdates() override {}
};

// A scripted sensor: available or not as the test says; deliver() runs the handler on the queue
// it was given, in call order.
class FakeDeviceMotion final : public DeviceMotion
{
public:
    bool isAvailable() const override;
    void startUpdates(double intervalSeconds, QThreadPool *queue, MotionHandler handler) override;
    void stopUpdates() override;

    void setAvailable(bool available);
    void deliver(std::optional<MotionGravity> gravity);
    double requestedIntervalSeconds() const;
    bool updating() const;

private:
    mutable QMutex m_mutex;
    bool m_available = true;
    double m_intervalSeconds = 0;
    QThreadPool *m_queue = nullptr;
    MotionHandler m_handler;
};
