#include "platform/imagekit/SimdSupport.h"

#include <atomic>

namespace imagekit {

namespace {

std::atomic<bool> g_narrow{false};

bool detectAvx2()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool detectFma()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

} // namespace

bool SimdSupport::avx2()
{
    static const bool supported = detectAvx2();
    return supported && !g_narrow.load(std::memory_order_relaxed);
}

bool SimdSupport::fma()
{
    static const bool supported = detectFma();
    return supported && !g_narrow.load(std::memory_order_relaxed);
}

void SimdSupport::setNarrowForTesting(bool narrow)
{
    g_narrow.store(narrow);
}

} // namespace imagekit
