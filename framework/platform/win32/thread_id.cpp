#include "framework/platform/thread_id.h"

#include <windows.h>

namespace platform {

uint32_t CurrentThreadId() {
    return GetCurrentThreadId();
}

void YieldThread() {
    Sleep(0);
}

} // namespace platform
