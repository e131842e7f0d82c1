#include "ui/ModalHandOver.h"

#include "state/AppStateStore.h"

namespace ModalHandOver {

ScheduledTask handOver(AppStateStore &store, const DloActiveSheet &next)
{
    store.setActiveSheet(std::nullopt);
    AppStateStore *target = &store;
    return Clock::current().schedule(kDelayMs, target, [target, next] { target->setActiveSheet(next); });
}

} // namespace ModalHandOver
