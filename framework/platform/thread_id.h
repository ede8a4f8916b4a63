#pragma once
// Identity and scheduling of the calling thread.

#include <cstdint>

namespace platform {

// The system's identifier of the calling thread; never 0.
uint32_t CurrentThreadId();

// A word that tells the calling thread from every other live thread; never
// 0. It is one load from the thread's own control block, which the system
// keeps in a segment register: on Windows the thread's identifier (the value
// of CurrentThreadId), on POSIX the control block's address. It is inline
// for the locks that read it on every acquisition, where even a call would
// cost more than the lock itself.
inline uint32_t CurrentThreadKey() {
    uint32_t key;
#if defined(_WIN32)
    asm("movl %%fs:0x24, %0" : "=r"(key));
#else
    asm("movl %%gs:0, %0" : "=r"(key));
#endif
    return key;
}

// Gives the rest of the time slice to another thread that is ready to run,
// also to one of lower priority (Windows: one on the same processor).
void YieldThread();

} // namespace platform
