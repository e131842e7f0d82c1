#pragma once

#include <QObject>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

class DeviceMotion;
struct MotionAttitude;

// The level service: the device's pitch and roll for the level indicator and the flat top view.
// Made once by the application; its members change on the main thread only. Sensor updates run on
// its own one-at-a-time queue and hop to the main thread.
class MotionLevelService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one level service")
    Q_PROPERTY(double pitch READ pitch NOTIFY levelChanged)
    Q_PROPERTY(double roll READ roll NOTIFY levelChanged)
    Q_PROPERTY(bool isFlatTopView READ isFlatTopView NOTIFY levelChanged)
    Q_PROPERTY(bool isLevelAligned READ isLevelAligned NOTIFY levelChanged)
    Q_PROPERTY(Qt::ScreenOrientation orientation READ orientation NOTIFY levelChanged)

public:
    static constexpr double kUpdateIntervalSeconds = 1.0 / 30.0;

    explicit MotionLevelService(QObject *parent = nullptr);
    ~MotionLevelService() override;

    double pitch() const { return m_pitch; } // degrees
    double roll() const { return m_roll; }   // degrees
    bool isFlatTopView() const { return m_isFlatTopView; }
    bool isLevelAligned() const { return m_isLevelAligned; }
    // The locked interface orientation; portrait is upright.
    Qt::ScreenOrientation orientation() const { return m_orientation; }

    Q_INVOKABLE void start();

    // Blocks until every update delivered so far has been handled off the main thread.
    void waitForQueue() { m_queue.waitForDone(); }

signals:
    void levelChanged();

private:
    void publishResting();
    void publishAttitude(double pitchDegrees, double rollDegrees);

    DeviceMotion &m_motion;
    QThreadPool m_queue;
    double m_pitch = 0;
    double m_roll = 0;
    bool m_isFlatTopView = false;
    bool m_isLevelAligned = true;
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
};
