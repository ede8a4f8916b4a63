#include "framework/platform/thread_id.h"

#include <windows.h>

namespace platform {

uint32_t CurrentThreadId() {
    return GetCurrentThreadId();
}

// Sleep(0) would only let threads of the caller's priority or above run;
// SwitchToThread runs any ready thread of this processor.
void YieldThread() {
    SwitchToThread();
}

} // namespace platform
