#include "platform/Clock.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {
std::atomic<Clock *> g_current{nullptr};
}

void ScheduledTask::cancel()
{
    if (m_state)
        m_state->cancelled = true;
}

bool ScheduledTask::isPending() const
{
    return m_state && !m_state->cancelled && !m_state->fired;
}

Clock &Clock::current()
{
    static SystemClock systemClock;
    Clock *installed = g_current.load();
    return installed ? *installed : systemClock;
}

void Clock::setCurrent(Clock *clock)
{
    g_current.store(clock);
}

ScheduledTask Clock::makeTask()
{
    ScheduledTask task;
    task.m_state = std::make_shared<ScheduledTask::State>();
    return task;
}

std::function<void()> Clock::guarded(const ScheduledTask &task, QObject *context,
                                     std::function<void()> fn)
{
    return [state = task.m_state, guard = QPointer<QObject>(context), fn = std::move(fn)] {
        if (state->cancelled || state->fired || !guard)
            return;
        state->fired = true;
        fn();
    };
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::monotonicMicroseconds() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ScheduledTask SystemClock::schedule(int delayMs, QObject *context, std::function<void()> fn)
{
    ScheduledTask task = makeTask();
    QTimer::singleShot(std::max(0, delayMs), context, guarded(task, context, std::move(fn)));
    return task;
}

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

QDateTime FakeClock::now() const
{
    return m_start.addMSecs(m_elapsedMs);
}

qint64 FakeClock::monotonicMicroseconds() const
{
    return m_elapsedMs * 1000;
}

ScheduledTask FakeClock::schedule(int delayMs, QObject *context, std::function<void()> fn)
{
    ScheduledTask task = makeTask();
    m_entries.push_back({m_elapsedMs + std::max(0, delayMs), m_nextOrder++, task,
                         guarded(task, context, std::move(fn))});
    return task;
}

void FakeClock::advance(int ms)
{
    const qint64 target = m_elapsedMs + std::max(0, ms);
    for (;;) {
        auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                     [](const Entry &a, const Entry &b) {
                                         return a.dueMs != b.dueMs ? a.dueMs < b.dueMs
                                                                   : a.order < b.order;
                                     });
        if (next == m_entries.end() || next->dueMs > target)
            break;
        Entry entry = std::move(*next);
        m_entries.erase(next);
        m_elapsedMs = entry.dueMs;
        entry.fn();
    }
    m_elapsedMs = target;
}

int FakeClock::pendingCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const Entry &e) { return e.task.isPending(); }));
}
