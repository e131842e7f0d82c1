#include "platform/imagekit/RowBands.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <atomic>

namespace imagekit {

namespace {
std::atomic<int> g_threads{0};
}

void forEachRowBand(int rows, const std::function<void(int begin, int end)>& body, int minRowsPerBand)
{
    if (rows <= 0)
        return;
    const int threads = threadCount();
    const int bands = std::clamp(rows / std::max(minRowsPerBand, 1), 1, threads * 4);
    if (bands == 1 || threads <= 1) {
        body(0, rows);
        return;
    }
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            const int begin = int(static_cast<long long>(rows) * band / bands);
            const int end = int(static_cast<long long>(rows) * (band + 1) / bands);
            if (begin < end)
                body(begin, end);
        }
    });
}

void setThreadCount(int threads)
{
    g_threads = std::max(threads, 0);
    cv::setNumThreads(threads > 0 ? threads : -1);
}

int threadCount()
{
    const int set = g_threads.load();
    return set > 0 ? set : std::max(cv::getNumThreads(), 1);
}

} // namespace imagekit
