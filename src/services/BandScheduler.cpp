#include "services/BandScheduler.h"

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// Shared between the caller and the helper tasks; helpers that start after the
// last band was claimed only touch this, never the caller's work function.
struct BandJob {
    const std::function<void(int)> *work = nullptr;
    int bandCount = 0;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
    std::exception_ptr error;

    void drain()
    {
        for (;;) {
            const int band = next.fetch_add(1);
            if (band >= bandCount)
                return;
            std::exception_ptr failure;
            try {
                (*work)(band);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (failure && !error)
                error = failure;
            if (++finished == bandCount)
                done.notify_all();
        }
    }
};

} // namespace

BandScheduler::BandScheduler(int maxWorkers)
    : m_pool(std::make_unique<QThreadPool>())
    , m_threads(std::max(1, maxWorkers))
{
    m_pool->setMaxThreadCount(std::max(1, maxWorkers - 1));
    m_pool->setExpiryTimeout(30000);
}

BandScheduler::~BandScheduler()
{
    m_pool->waitForDone();
}

int BandScheduler::threadCount() const { return m_threads.load(); }

void BandScheduler::setThreadCount(int threads)
{
    threads = std::max(1, threads);
    m_threads.store(threads);
    m_pool->setMaxThreadCount(std::max(m_pool->maxThreadCount(), threads - 1));
}

void BandScheduler::run(int bandCount, const std::function<void(int band)> &work)
{
    if (bandCount <= 0)
        return;
    auto job = std::make_shared<BandJob>();
    job->work = &work;
    job->bandCount = bandCount;
    const int helpers = std::min(threadCount(), bandCount) - 1;
    for (int i = 0; i < helpers; ++i)
        m_pool->start([job] { job->drain(); });
    job->drain();
    std::unique_lock lock(job->mutex);
    job->done.wait(lock, [&] { return job->finished == job->bandCount; });
    if (job->error)
        std::rethrow_exception(job->error);
}
