/*
 * Hands out zero-filled read-write pages, reserved and committed in one VirtualAlloc call.
 */
#include "framework/platform/committed_pages.h"

#include <windows.h>

namespace platform {

void* AllocateCommittedPages(uint32_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReleaseCommittedPages(void* pages, uint32_t) {
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(pages, 0, MEM_RELEASE);
}

} // namespace platform
