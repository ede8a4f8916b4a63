#include "framework/platform/thread_id.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// The kernel's thread id costs a system call; each thread asks once.
uint32_t CurrentThreadId() {
    static thread_local uint32_t cached = static_cast<uint32_t>(syscall(SYS_gettid));
    return cached;
}

void YieldThread() {
    sched_yield();
}

} // namespace platform
