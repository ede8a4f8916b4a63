#include "framework/platform/thread_local.h"

#include <windows.h>

namespace platform {

uint32_t AllocateThreadSlot() {
    DWORD slot = TlsAlloc();
    return slot == TLS_OUT_OF_INDEXES ? kNoThreadSlot : slot;
}

void FreeThreadSlot(uint32_t slot) {
    TlsFree(slot);
}

void* GetThreadSlot(uint32_t slot) {
    return TlsGetValue(slot);
}

bool SetThreadSlot(uint32_t slot, void* value) {
    return TlsSetValue(slot, value) != 0;
}

uint32_t FastThreadSlotIndex = 64;

namespace {

ThreadEndHook FastThreadEndHook;

// Run by the system loader on every thread that ends, through the
// executable's TLS directory, while the thread block still holds the slots.
void NTAPI AtThreadDetach(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_DETACH)
        return;
    void* value = FastThreadValue();
    if (value && FastThreadEndHook)
        FastThreadEndHook(value);
}

} // namespace

// The callback's entry in the executable's TLS callback table, which the run
// time's TLS directory spans (.CRT$XLA to .CRT$XLZ).
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK KvThreadDetachCallback = AtThreadDetach;

// Only the first 64 slots lie in the thread block itself; a later one would
// take a second load, through the expansion slots.
bool ClaimFastThreadSlot(ThreadEndHook atThreadEnd) {
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES)
        return false;
    if (slot >= 64) {
        TlsFree(slot);
        return false;
    }
    FastThreadEndHook = atThreadEnd;
    AtomicStore(&FastThreadSlotIndex, slot);
    return true;
}

void SetFastThreadValue(void* value) {
    TlsSetValue(FastThreadSlotIndex, value);
}

} // namespace platform
