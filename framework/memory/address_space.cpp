/*
 * Reserves, commits and releases address space through an exchangeable provider and keeps the
 * ownership map in step with it. It also holds the page size and granularity that the heap reads
 * once.
 */
#include "framework/memory/address_space.h"

#include "framework/memory/heap_lock.h"
#include "framework/memory/ownership_map.h"
#include "framework/platform/virtual_memory.h"

HeapGeometry HeapPlatform;

const AddressSpaceProvider PlatformAddressSpace = {
    platform::ReserveAddressSpace,
    platform::CommitAddressSpace,
    platform::ReleaseAddressSpace,
};

namespace {

const AddressSpaceProvider* Provider = &PlatformAddressSpace;

const AddressSpaceProvider& CurrentProvider() {
    return *platform::AtomicLoad(&Provider);
}

} // namespace

// The first look avoids the lock once the values are there; the second, under the lock, catches a
// thread that filled them meanwhile.
void ReadHeapGeometry() {
    if (platform::AtomicLoad(&HeapPlatform.granularity) != 0)
        return;
    NH_LockGuard guard(GlobalHeapLock);
    if (HeapPlatform.granularity != 0)
        return;
    const platform::MemoryGeometry geometry = platform::QueryMemoryGeometry();
    HeapPlatform.pageSize = geometry.pageSize;
    // For a granularity of 0x10000 this clears the low 16 bits of an address. It needs a power of
    // two.
    HeapPlatform.chunkMask = ~static_cast<uintptr_t>(geometry.granularity - 1);
    // Stored last, because a nonzero granularity tells other threads that the fields above are
    // filled.
    platform::AtomicStore(&HeapPlatform.granularity, geometry.granularity);
}

void* ReserveSpace(uint32_t size, bool uncached) {
    void* base = CurrentProvider().reserve(size, uncached);
    if (base)
        MarkOwnership(base, size, true);
    return base;
}

bool CommitSpace(void* address, uint32_t size, bool uncached) {
    return CurrentProvider().commit(address, size, uncached);
}

// The marks go first: once the range is given back, another thread may
// reserve it again and mark it as its own.
void ReleaseSpace(void* base, uint32_t committed, uint32_t reserved) {
    MarkOwnership(base, reserved, false);
    CurrentProvider().release(base, committed, reserved);
}

// Returns the former provider so that the caller can put it back. A range is released through the
// provider current at that time, not the one that reserved it.
const AddressSpaceProvider* UseAddressSpaceProvider(const AddressSpaceProvider* provider) {
    return platform::AtomicExchange(&Provider, provider);
}
