#include "services/MotionLevelService.h"

#include "platform/DeviceMotion.h"

#include <cmath>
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
        // Without sensors the resting values hold for good.
        m_rollDegrees = 0;
        m_isFlatTopView90 = false;
        m_isLevelAligned = true;
        m_lockedOrientation = imagekit::Orientation::Up;
        emit levelChanged();
        return;
    }
    // The destructor stops the updates and drains the queue, so the handler never outlives the
    // service; a sample still on its way to the main thread is dropped with it.
    m_motion.startUpdates(kUpdateIntervalSeconds, &m_queue, [this](const std::optional<MotionGravity> &gravity) {
        if (!gravity)
            return;
        const Angles angles = anglesFromGravity(*gravity);
        const double gx = gravity->x;
        const double gy = gravity->y;
        QMetaObject::invokeMethod(this, [this, angles, gx, gy] { applySample(angles, gx, gy); },
                                  Qt::QueuedConnection);
    });
}

MotionLevelService::Angles MotionLevelService::anglesFromGravity(const MotionGravity &g)
{
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    return {std::atan2(std::abs(g.z), std::sqrt(g.x * g.x + g.y * g.y)) * kDegrees,
            std::atan2(g.x, -g.y) * kDegrees};
}

void MotionLevelService::applySample(Angles angles, double gravityX, double gravityY)
{
    m_smoothedPitch += (angles.pitchDegrees - m_smoothedPitch) * kSmoothing;
    m_smoothedRoll += (angles.rollDegrees - m_smoothedRoll) * kSmoothing;
    const bool flat = m_smoothedPitch >= kFlatFromDegrees && m_smoothedPitch <= 90;
    m_rollDegrees = flat ? gravityX * 90 : m_smoothedRoll;
    m_isFlatTopView90 = flat;
    m_isLevelAligned = flat ? std::abs(gravityX) < kFlatLevelGravity && std::abs(gravityY) < kFlatLevelGravity
                            : std::abs(m_smoothedRoll) < kUprightLevelDegrees;
    m_lockedOrientation = imagekit::Orientation::Up;
    emit levelChanged();
}
