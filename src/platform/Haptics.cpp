#include "platform/Haptics.h"

#include <atomic>

namespace {
std::atomic<Haptics *> g_current{nullptr};
}

Haptics &Haptics::current()
{
    static SilentHaptics silent;
    Haptics *installed = g_current.load();
    return installed ? *installed : silent;
}

void Haptics::setCurrent(Haptics *haptics)
{
    g_current.store(haptics);
}
