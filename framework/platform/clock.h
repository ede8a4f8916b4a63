#pragma once
// The millisecond tick count and pauses of the calling thread.

#include <cstdint>

namespace platform {

// Milliseconds since the system started, wrapping at 2^32.
uint32_t TickCount();

void SleepMilliseconds(uint32_t milliseconds);

} // namespace platform
