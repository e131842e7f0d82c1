// The cube stage's reference: one pass over the 12 MP benchmark frame in place (every byte read
// and written once) on the same threads, best of a number of passes.
//   imaging_memory_floor [threads] [passes]
#include "BenchImages.h"
#include "MemoryFloor.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int threads = argc > 1 ? std::max(1, atoi(argv[1])) : 8;
    const int passes = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    imagekit::setThreadCount(threads);
    imagekit::Image frame(benchFrame12MP().bitmap().copy());
    double best = 1e9;
    for (int i = 0; i < passes; ++i)
        best = std::min(best, memoryFloorPassMs(frame.view()));
    std::printf("floor_ms %.3f\n", best);
    return 0;
}
