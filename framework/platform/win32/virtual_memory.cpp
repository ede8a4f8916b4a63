/*
 * Manages address space with VirtualAlloc in two steps: a range is reserved first, then parts of
 * it are committed as needed, and the whole is released at once. The same `uncached` choice should
 * go to both steps, as each sets its own protection.
 */
#include "framework/platform/virtual_memory.h"

#include <windows.h>

namespace platform {
namespace {

DWORD Protection(bool uncached) {
    return uncached ? PAGE_READWRITE | PAGE_NOCACHE : PAGE_READWRITE;
}

} // namespace

MemoryGeometry QueryMemoryGeometry() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return {info.dwPageSize, info.dwAllocationGranularity};
}

void* ReserveAddressSpace(uint32_t size, bool uncached) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE, Protection(uncached));
}

bool CommitAddressSpace(void* address, uint32_t size, bool uncached) {
    // Committing pages that are already committed succeeds and keeps their contents.
    return VirtualAlloc(address, size, MEM_COMMIT, Protection(uncached)) != nullptr;
}

void ReleaseAddressSpace(void* base, uint32_t committed, uint32_t) {
    if (committed != 0)
        VirtualFree(base, committed, MEM_DECOMMIT);
    // Release takes the base of the reservation and a size of 0.
    VirtualFree(base, 0, MEM_RELEASE);
}

bool QueryAddressRegion(const void* address, AddressRegion* region) {
    MEMORY_BASIC_INFORMATION info;
    // Reserved pages count as mapped even when uncommitted; only free address space gives false.
    if (VirtualQuery(address, &info, sizeof info) != sizeof info || info.State == MEM_FREE)
        return false;
    region->allocationBase = reinterpret_cast<uintptr_t>(info.AllocationBase);
    region->base = reinterpret_cast<uintptr_t>(info.BaseAddress);
    region->size = static_cast<uint32_t>(info.RegionSize);
    return true;
}

} // namespace platform
