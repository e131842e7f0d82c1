#include "platform/BackgroundTask.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
int g_pending = 0;

} // namespace

namespace BackgroundTask {

Pending::Pending()
{
    const std::lock_guard lock(g_mutex);
    ++g_pending;
}

Pending::~Pending()
{
    const std::lock_guard lock(g_mutex);
    --g_pending;
    g_changed.notify_all();
}

int pendingCount()
{
    const std::lock_guard lock(g_mutex);
    return g_pending;
}

void waitForIdle()
{
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::unique_lock lock(g_mutex);
        if (g_pending == 0)
            return;
        // Woken when a count ends; the bound covers events posted by work that ends later.
        g_changed.wait_for(lock, std::chrono::milliseconds(2));
    }
}

void start(QThreadPool *pool, std::function<void()> job)
{
    pool->start([job = std::move(job), pending = std::make_shared<Pending>()] { job(); });
}

void post(std::function<void()> done)
{
    // The application object lives on the UI thread; the event is dropped with it at quit.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), pending = std::make_shared<Pending>()] { done(); },
        Qt::QueuedConnection);
}

} // namespace BackgroundTask
