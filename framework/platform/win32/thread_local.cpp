/*
 * Maps thread-local slots onto the Windows TLS indexes.
 */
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
    // Null means an empty slot or a failed call; a successful call also resets the thread's last
    // error.
    return TlsGetValue(slot);
}

bool SetThreadSlot(uint32_t slot, void* value) {
    return TlsSetValue(slot, value) != 0;
}

} // namespace platform
