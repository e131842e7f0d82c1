#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A pending single-shot callback. Cancelling is idempotent; a cancelled or fired task never runs
// (again). Copies share the same task.
class ScheduledTask
{
public:
    ScheduledTask() = default;
    void cancel();
    bool isPending() const;

private:
    friend class Clock;
    struct State
    {
        bool cancelled = false;
        bool fired = false;
    };
    std::shared_ptr<State> m_state;
};

// Wall clock and main-thread single-shot timers. The store's debounce, toast and prompt delays go
// through here so tests can move time by hand instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Microseconds on a steady clock that never jumps; every media timestamp is read from it, so
    // sound and pictures share one time line.
    virtual qint64 monotonicMicroseconds() const = 0;
    // Runs `fn` on the thread of `context` after `delayMs`, unless the task is cancelled or the
    // context is destroyed first.
    virtual ScheduledTask schedule(int delayMs, QObject *context, std::function<void()> fn) = 0;

    static Clock &current();
    // Installs an instance (not owned); nullptr restores the system one.
    static void setCurrent(Clock *clock);

protected:
    static ScheduledTask makeTask();
    // Wraps `fn` so it runs once, and only while the task is live and the context exists.
    static std::function<void()> guarded(const ScheduledTask &task, QObject *context,
                                         std::function<void()> fn);
};

// QDateTime::currentDateTimeUtc and QTimer::singleShot.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 monotonicMicroseconds() const override;
    ScheduledTask schedule(int delayMs, QObject *context, std::function<void()> fn) override;
};

// Time stands still until advance() moves it; due callbacks then run in time order, and callbacks
// they schedule run too when they fall inside the advanced span.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));

    QDateTime now() const override;
    // The advanced time; readable from any thread.
    qint64 monotonicMicroseconds() const override;
    ScheduledTask schedule(int delayMs, QObject *context, std::function<void()> fn) override;

    void advance(int ms);
    int pendingCount() const;

private:
    struct Entry
    {
        qint64 dueMs;
        quint64 order;
        ScheduledTask task;
        std::function<void()> fn;
    };
    QDateTime m_start;
    std::atomic<qint64> m_elapsedMs{0};
    quint64 m_nextOrder = 0;
    std::vector<Entry> m_entries;
};
