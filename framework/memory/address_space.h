#pragma once
// The address space under all heaps: the platform's page size and allocation
// granularity, read once, and the three primitives reserve, commit and
// release. Reservations are marked in OwnershipMap.

#include <cstdint>

struct HeapGeometry {
    uint32_t pageSize;
    uint32_t granularity;
    uintptr_t chunkMask; // the negated granularity: rounds an address down to its chunk
};

// Zero until ReadHeapGeometry has run; every heap reads it before it makes
// its first block, so that code working from a block may use it directly.
extern HeapGeometry HeapPlatform;

void ReadHeapGeometry();

inline uint32_t PageSize() {
    return HeapPlatform.pageSize;
}

inline uint32_t Granularity() {
    return HeapPlatform.granularity;
}

// Rounds up to the next multiple of `unit`, a power of two.
inline uint32_t RoundUp(uint32_t size, uint32_t unit) {
    return (size + unit - 1) & ~(unit - 1);
}

// Base of a reservation of `size` bytes (a multiple of the granularity), or
// null. Uncached reservations and commitments are for heaps with HeapUncached.
void* ReserveSpace(uint32_t size, bool uncached);

bool CommitSpace(void* address, uint32_t size, bool uncached);

void ReleaseSpace(void* base, uint32_t committed, uint32_t reserved);

// Where ReserveSpace, CommitSpace and ReleaseSpace get address space from:
// the platform, unless replaced. Tests replace it to refuse address space and
// see the heaps run out of memory.
struct AddressSpaceProvider {
    void* (*reserve)(uint32_t size, bool uncached);
    bool (*commit)(void* address, uint32_t size, bool uncached);
    void (*release)(void* base, uint32_t committed, uint32_t reserved);
};

extern const AddressSpaceProvider PlatformAddressSpace;

// Installs `provider` for every heap and returns the one it replaces.
const AddressSpaceProvider* UseAddressSpaceProvider(const AddressSpaceProvider* provider);
