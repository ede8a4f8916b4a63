/*
 * Takes the lock by atomic exchange, yielding between failed tries.
 */
#include "framework/patterns/yielding_lock.h"

#include "framework/platform/thread_id.h"

void YieldingLock::Enter() {
    while (held_.exchange(true, std::memory_order_acquire))
        platform::YieldThread();
}
