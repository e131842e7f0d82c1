#pragma once

#include "models/DloEnums.h"
#include "platform/Clock.h"

class AppStateStore;

// Moving the user from one modal to another: the current one is dismissed now and the next one is
// set 0.18 s later, once the first is on its way out. Cancel the returned task to call it off.
namespace ModalHandOver {

inline constexpr int kDelayMs = 180;

ScheduledTask handOver(AppStateStore &store, const DloActiveSheet &next);

} // namespace ModalHandOver
