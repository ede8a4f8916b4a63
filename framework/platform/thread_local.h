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

} // namespace platform
