/*
 * Reads the monotonic clock in milliseconds and sleeps through nanosleep.
 */
#include "framework/platform/clock.h"

#include <errno.h>
#include <time.h>

namespace platform {

uint32_t TickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void SleepMilliseconds(uint32_t milliseconds) {
    timespec pause{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in `pause`, so the next call sleeps only the
    // remainder.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

} // namespace platform
