#include "services/MotionLevelService.h"

#include "platform/DeviceMotion.h"

#include <numbers>

MotionLevelService::MotionLevelService(QObject *parent)
    : QObject(parent), m_motion(DeviceMotion::current())
{
    m_queue.setObjectName(QStringLiteral("com.zentrova.rudiru.motion.level"));
    m_queue.setMaxThreadCount(1);
    m_queue.setThreadPriority(QThread::HighestPriority);
}

MotionLevelService::~MotionLevelService()
{
    m_motion.stopUpdates();
    m_queue.waitForDone();
}

void MotionLevelService::start()
{
    if (!m_motion.isAvailable()) {
        publishResting();
        return;
    }
    m_motion.startUpdates(kUpdateIntervalSeconds, &m_queue, [this](MotionAttitude attitude) {
        constexpr double kDegrees = 180.0 / std::numbers::pi;
        const double pitch = attitude.pitch * kDegrees;
        const double roll = attitude.roll * kDegrees;
        QMetaObject::invokeMethod(this, [this, pitch, roll] { publishAttitude(pitch, roll); },
                                  Qt::QueuedConnection);
    });
}

void MotionLevelService::publishResting()
{
    m_pitch = 0;
    m_roll = 0;
    m_isFlatTopView = false;
    m_isLevelAligned = true;
    m_orientation = Qt::PortraitOrientation;
    emit levelChanged();
}

void MotionLevelService::publishAttitude(double pitchDegrees, double rollDegrees)
{
    m_pitch = pitchDegrees;
    m_roll = rollDegrees;
    emit levelChanged();
}
