#pragma once
// Address space: reserve, commit, release and query. Reservations start on a
// granularity boundary, so that the low bits of an address inside one tell
// nothing but the offset.

#include <cstdint>

namespace platform {

struct MemoryGeometry {
    uint32_t pageSize;
    uint32_t granularity; // size and alignment unit of a reservation
};

MemoryGeometry QueryMemoryGeometry();

// Reserves `size` bytes (a multiple of the granularity) aligned to the
// granularity, inaccessible until committed; null when refused.
void* ReserveAddressSpace(uint32_t size, bool uncached);

// Makes `size` bytes from `address` (page multiples inside one reservation)
// readable and writable.
bool CommitAddressSpace(void* address, uint32_t size, bool uncached);

// Gives back a whole reservation; `committed` bytes from its start were
// committed.
void ReleaseAddressSpace(void* base, uint32_t committed, uint32_t reserved);

struct AddressRegion {
    uintptr_t allocationBase; // start of the reservation or mapping that holds the address
    uintptr_t base;           // start of the run of like pages that holds it
    uint32_t size;            // bytes of that run
};

// Describes the memory around `address`; false when nothing is mapped there.
bool QueryAddressRegion(const void* address, AddressRegion* region);

} // namespace platform
