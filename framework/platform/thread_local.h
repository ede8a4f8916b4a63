#pragma once
// Thread-local slots: one pointer-sized value per thread and slot.

#include "framework/platform/atomic.h"

#include <cstdint>

namespace platform {

constexpr uint32_t kNoThreadSlot = 0xFFFFFFFFu;

// A new slot whose value is null on every thread, or kNoThreadSlot.
uint32_t AllocateThreadSlot();
void FreeThreadSlot(uint32_t slot);
void* GetThreadSlot(uint32_t slot);
bool SetThreadSlot(uint32_t slot, void* value);

// The process-wide slot kept in `*slot` (kNoThreadSlot until then), made by
// the first caller of any thread; of two that make one at once, the first to
// store it wins. kNoThreadSlot when the platform has none to give.
inline uint32_t SharedThreadSlot(uint32_t* slot) {
    uint32_t present = AtomicLoad(slot);
    if (present != kNoThreadSlot)
        return present;
    const uint32_t made = AllocateThreadSlot();
    present = AtomicCompareExchange(slot, kNoThreadSlot, made);
    if (present == kNoThreadSlot)
        return made;
    FreeThreadSlot(made);
    return present;
}

// The fast slot: one process-wide slot whose value the calling thread reads
// with a single load from its own control block (the segment register's
// thread block), for the heaps' per-thread caches, and a hook the platform
// runs on a thread that ends while its value is not null. Until it is
// claimed, and where the platform has no such slot, every thread reads null.
using ThreadEndHook = void (*)(void* value);

// Claims the slot for the process, once; false when the platform refused
// it. `atThreadEnd` runs on the ending thread, at most once per thread; a
// value stored during or after it is not handed to it again.
bool ClaimFastThreadSlot(ThreadEndHook atThreadEnd);

void SetFastThreadValue(void* value);

#if defined(_WIN32)
// The index of the claimed slot among the thread block's 64 slots; 64 or more
// while there is none.
extern uint32_t FastThreadSlotIndex;

inline void* FastThreadValue() {
    const uint32_t index = FastThreadSlotIndex;
    if (index >= 64)
        return nullptr;
    void* value;
    asm("movl %%fs:0xE10(,%1,4), %0" : "=r"(value) : "r"(index));
    return value;
}
#else
// The executable's own thread-local word: one load through the thread
// pointer's segment.
extern __thread void* FastThreadWord __attribute__((tls_model("initial-exec")));

inline void* FastThreadValue() {
    return FastThreadWord;
}
#endif

// Cleaned slots: a few process-wide slots beside the fast slot, each with
// its own thread-end hook, whose value the calling thread reads with a
// single load. The platform runs a slot's hook on a thread that ends while
// the slot's value there is not null, at most once per thread and before the
// fast slot's hook (what a hook frees still reaches the thread's heap
// caches); a value stored during or after the hook is not handed to it
// again. Until a slot is allocated, and for
// kNoThreadSlot, every thread reads null.
constexpr uint32_t kCleanedThreadSlots = 4;

// A new cleaned slot, or kNoThreadSlot when all are taken or the platform
// refused one. Slots live until the process ends.
uint32_t AllocateCleanedThreadSlot(ThreadEndHook atThreadEnd);

void SetCleanedThreadValue(uint32_t slot, void* value);

#if defined(_WIN32)
// Cleaned slots are thread block slots below 64, read like the fast slot
// through the segment of the thread block; afresh at every call, since the
// thread's own stores to the slot go through a call the read cannot see.
inline void* CleanedThreadValue(uint32_t slot) {
    void* value = nullptr;
    if (slot < 64)
        asm volatile("movl %%fs:0xE10(,%1,4), %0" : "=r"(value) : "r"(slot));
    return value;
}
#else
// The executable's own thread-local words, one per cleaned slot.
extern __thread void* CleanedThreadWords[kCleanedThreadSlots]
    __attribute__((tls_model("initial-exec")));

inline void* CleanedThreadValue(uint32_t slot) {
    return slot < kCleanedThreadSlots ? CleanedThreadWords[slot] : nullptr;
}
#endif

} // namespace platform
