#pragma once

#include "platform/imagekit/Orientation.h"

#include <QObject>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

class DeviceMotion;
struct MotionGravity;

// The level service: whether the device is held level and whether it lies flat over the subject
// (the top view of flat-lay shots). Made once by the application and started once; its members
// change on the main thread only, once per sensor sample (every member is assigned each time).
//
// Threads:
// 1. Sensor updates arrive on the service's one-at-a-time queue, which turns gravity into pitch
//    and roll.
// 2. Each sample hops to the main thread, where the smoothing state and the members live.
class MotionLevelService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one level service")
    Q_PROPERTY(double rollDegrees READ rollDegrees NOTIFY levelChanged)
    Q_PROPERTY(bool isFlatTopView90 READ isFlatTopView90 NOTIFY levelChanged)
    Q_PROPERTY(bool isLevelAligned READ isLevelAligned NOTIFY levelChanged)

public:
    static constexpr double kUpdateIntervalSeconds = 1.0 / 30.0;
    static constexpr double kSmoothing = 0.22;
    static constexpr double kFlatFromDegrees = 75;
    static constexpr double kUprightLevelDegrees = 2.8;
    static constexpr double kFlatLevelGravity = 0.06;

    // Pitch is 0 upright and 90 flat (screen up or down); roll is 0 when the upright device is level.
    struct Angles
    {
        double pitchDegrees = 0;
        double rollDegrees = 0;
    };

    explicit MotionLevelService(QObject *parent = nullptr);
    ~MotionLevelService() override;

    // The level indicator's tilt: the smoothed roll upright, the gravity x component times 90 flat.
    double rollDegrees() const { return m_rollDegrees; }
    bool isFlatTopView90() const { return m_isFlatTopView90; }
    bool isLevelAligned() const { return m_isLevelAligned; }
    // Handed to still requests; always up.
    imagekit::Orientation lockedOrientation() const { return m_lockedOrientation; }

    Q_INVOKABLE void start();

    static Angles anglesFromGravity(const MotionGravity &gravity);
    // The main-thread half of one sample.
    void applySample(Angles angles, double gravityX, double gravityY);

    // Blocks until every update delivered so far has been handled off the main thread.
    void waitForQueue() { m_queue.waitForDone(); }

signals:
    void levelChanged();

private:
    friend struct MotionLevelServiceProbe;

    DeviceMotion &m_motion;
    QThreadPool m_queue;
    double m_smoothedPitch = 0;
    double m_smoothedRoll = 0;
    double m_rollDegrees = 0;
    bool m_isFlatTopView90 = false;
    bool m_isLevelAligned = true;
    imagekit::Orientation m_lockedOrientation = imagekit::Orientation::Up;
};
