#pragma once

#include <QList>
#include <QMutex>

// Touch feedback. The desktop has no actuator, so the Linux implementation does nothing; the fake
// records what would have been felt.
enum class HapticFeedback {
    LightImpact,  // ordinary taps, closes, saves, countdown ticks
    MediumImpact, // heavier actions such as the shutter
    Success,      // a capture, edit or recipe applied or saved
    Selection,    // choices, toggles, tabs, snapping
};

class Haptics
{
public:
    virtual ~Haptics() = default;
    virtual void play(HapticFeedback feedback) = 0;

    static Haptics &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(Haptics *haptics);
};

class SilentHaptics final : public Haptics
{
public:
    void play(HapticFeedback) override {}
};

class FakeHaptics final : public Haptics
{
public:
    void play(HapticFeedback feedback) override
    {
        QMutexLocker lock(&m_mutex);
        m_played.append(feedback);
    }
    QList<HapticFeedback> played() const
    {
        QMutexLocker lock(&m_mutex);
        return m_played;
    }

private:
    mutable QMutex m_mutex;
    QList<HapticFeedback> m_played;
};
