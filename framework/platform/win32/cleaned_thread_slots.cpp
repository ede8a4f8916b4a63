#include "framework/platform/thread_local.h"

#include <windows.h>

namespace platform {

namespace {

struct CleanedSlot {
    uint32_t index;
    ThreadEndHook atThreadEnd;
};

CleanedSlot CleanedSlots[kCleanedThreadSlots];
// Slots made so far; each is filled in before the count takes it in.
uint32_t CleanedSlotCount;
uint32_t CleanedSlotsClaimed;

// Run by the system loader on every thread that ends, through the
// executable's TLS directory, while the thread block still holds the slots;
// sorted before the fast slot's callback, so that what the hooks free still
// goes to the thread's heap caches.
void NTAPI AtCleanedThreadDetach(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_DETACH)
        return;
    const uint32_t count = AtomicLoad(&CleanedSlotCount);
    for (uint32_t i = 0; i < count; ++i) {
        void* value = CleanedThreadValue(CleanedSlots[i].index);
        if (value)
            CleanedSlots[i].atThreadEnd(value);
    }
}

} // namespace

extern "C" __attribute__((section(".CRT$XLE"), used))
const PIMAGE_TLS_CALLBACK KvCleanedThreadDetachCallback = AtCleanedThreadDetach;

// Only the first 64 slots lie in the thread block itself; a later one would
// take a second load, through the expansion slots.
uint32_t AllocateCleanedThreadSlot(ThreadEndHook atThreadEnd) {
    const uint32_t position = AtomicAdd(&CleanedSlotsClaimed, 1u) - 1;
    if (position >= kCleanedThreadSlots)
        return kNoThreadSlot;
    DWORD index = TlsAlloc();
    if (index != TLS_OUT_OF_INDEXES && index >= 64)
        TlsFree(index);
    if (index >= 64)
        index = 64; // never read: the callback finds null in it
    CleanedSlots[position] = {index, atThreadEnd};
    // Positions claimed at once are taken in one after the other, in order.
    while (AtomicCompareExchange(&CleanedSlotCount, position, position + 1) != position)
        SpinPause();
    return index < 64 ? index : kNoThreadSlot;
}

void SetCleanedThreadValue(uint32_t slot, void* value) {
    TlsSetValue(slot, value);
}

} // namespace platform
