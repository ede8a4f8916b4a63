#include "framework/platform/thread_local.h"

#include <windows.h>

namespace platform {

uint32_t FastThreadSlotIndex = 64;

namespace {

ThreadEndHook FastThreadEndHook;

struct CleanedSlot {
    uint32_t index;
    ThreadEndHook atThreadEnd;
};

CleanedSlot CleanedSlots[kCleanedThreadSlots];
// Slots made so far; each is filled in before the count takes it in.
uint32_t CleanedSlotCount;
uint32_t CleanedSlotsClaimed;

// Run by the system loader on every thread that ends, through the
// executable's TLS directory, while the thread block still holds the slots.
// The cleaned slots' hooks run first, so that what they free still goes to
// the thread's heap caches, which the fast slot's hook then gives back.
void NTAPI AtThreadDetach(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_DETACH)
        return;
    const uint32_t count = AtomicLoad(&CleanedSlotCount);
    for (uint32_t i = 0; i < count; ++i) {
        void* value = CleanedThreadValue(CleanedSlots[i].index);
        if (value)
            CleanedSlots[i].atThreadEnd(value);
    }
    void* value = FastThreadValue();
    if (value && FastThreadEndHook)
        FastThreadEndHook(value);
}

// Only the first 64 slots lie in the thread block itself; a later one would
// take a second load, through the expansion slots. kNoThreadSlot otherwise.
uint32_t AllocateThreadBlockSlot() {
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES)
        return kNoThreadSlot;
    if (slot >= 64) {
        TlsFree(slot);
        return kNoThreadSlot;
    }
    return slot;
}

} // namespace

// The callback's entry in the executable's TLS callback table, which the run
// time's TLS directory spans (.CRT$XLA to .CRT$XLZ).
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK KvThreadDetachCallback = AtThreadDetach;

bool ClaimFastThreadSlot(ThreadEndHook atThreadEnd) {
    const uint32_t slot = AllocateThreadBlockSlot();
    if (slot == kNoThreadSlot)
        return false;
    FastThreadEndHook = atThreadEnd;
    AtomicStore(&FastThreadSlotIndex, slot);
    return true;
}

void SetFastThreadValue(void* value) {
    TlsSetValue(FastThreadSlotIndex, value);
}

uint32_t AllocateCleanedThreadSlot(ThreadEndHook atThreadEnd) {
    const uint32_t position = AtomicAdd(&CleanedSlotsClaimed, 1u) - 1;
    if (position >= kCleanedThreadSlots)
        return kNoThreadSlot;
    const uint32_t slot = AllocateThreadBlockSlot();
    // A slot the thread block cannot hold is 64: never read, the callback
    // finds null in it.
    CleanedSlots[position] = {slot == kNoThreadSlot ? 64 : slot, atThreadEnd};
    // Positions claimed at once are taken in one after the other, in order.
    while (AtomicCompareExchange(&CleanedSlotCount, position, position + 1) != position)
        SpinPause();
    return slot;
}

void SetCleanedThreadValue(uint32_t slot, void* value) {
    TlsSetValue(slot, value);
}

} // namespace platform
