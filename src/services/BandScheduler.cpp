#include "services/BandScheduler.h"

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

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

// Bands claimed one by one through flags: a worker starts on the next unclaimed band of the
// start order, and may claim the band after each one it finishes.
struct ChainJob {
    const std::function<void(int, const BandScheduler::TakeNext &)> *work = nullptr;
    int bandCount = 0;
    std::vector<int> order;
    std::unique_ptr<std::atomic<bool>[]> taken;
    std::atomic<int> cursor{0};
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
    std::exception_ptr error;

    bool claim(int band) { return !taken[band].load(std::memory_order_relaxed) && !taken[band].exchange(true); }

    void drain()
    {
        for (;;) {
            int first = -1;
            while (first < 0) {
                const int i = cursor.fetch_add(1);
                if (i >= bandCount)
                    return;
                if (claim(order[i]))
                    first = order[i];
            }
            int claimed = 1;
            const BandScheduler::TakeNext takeNext = [&](int band) {
                if (band + 1 >= bandCount || !claim(band + 1))
                    return false;
                ++claimed;
                return true;
            };
            std::exception_ptr failure;
            try {
                (*work)(first, takeNext);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            if (failure && !error)
                error = failure;
            finished += claimed;
            if (finished == bandCount)
                done.notify_all();
        }
    }
};

// Has `helpers` pool threads drain the job beside the caller, then waits for its last band and
// passes on the first failure.
template<typename Job>
void drainWithHelpers(QThreadPool &pool, const std::shared_ptr<Job> &job, int helpers)
{
    for (int i = 0; i < helpers; ++i)
        pool.start([job] { job->drain(); });
    job->drain();
    std::unique_lock lock(job->mutex);
    job->done.wait(lock, [&] { return job->finished == job->bandCount; });
    if (job->error)
        std::rethrow_exception(job->error);
}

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
    drainWithHelpers(*m_pool, job, std::min(threadCount(), bandCount) - 1);
}

void BandScheduler::runChained(int bandCount, const std::function<void(int first, const TakeNext &takeNext)> &work)
{
    if (bandCount <= 0)
        return;
    auto job = std::make_shared<ChainJob>();
    job->work = &work;
    job->bandCount = bandCount;
    job->taken = std::make_unique<std::atomic<bool>[]>(std::size_t(bandCount));
    for (int i = 0; i < bandCount; ++i)
        job->taken[i] = false;
    // Starts spread over the image: 0, s, 2s, ... then 1, 1 + s, ...
    const int threads = std::min(threadCount(), bandCount);
    const int stride = (bandCount + threads - 1) / threads;
    job->order.reserve(std::size_t(bandCount));
    for (int offset = 0; offset < stride; ++offset)
        for (int band = offset; band < bandCount; band += stride)
            job->order.push_back(band);
    drainWithHelpers(*m_pool, job, threads - 1);
}
