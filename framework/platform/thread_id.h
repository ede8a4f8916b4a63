#pragma once
// Identity and scheduling of the calling thread.

#include <cstdint>

namespace platform {

// The system's identifier of the calling thread; never 0.
uint32_t CurrentThreadId();

// Gives the rest of the time slice to another ready thread.
void YieldThread();

} // namespace platform
