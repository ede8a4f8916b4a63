#pragma once
// OwnershipMap: one bit per 64 KiB of the 4 GiB address space, set while the
// unit belongs to a reservation of the heaps (a chunk or a region). It tells
// the heaps' blocks from all other memory in constant time; it does not say
// which heap.

#include "framework/platform/atomic.h"

#include <cstdint>

constexpr uint32_t kOwnershipUnitShift = 16;
extern uint8_t OwnershipMap[8192];

// Nonzero when `address` lies in address space reserved by the heaps. Reads
// without a lock: a bit changes only while its reservation is made or
// released.
inline uint32_t IsHeapAddress(const void* address) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    return platform::AtomicLoad(&OwnershipMap[a >> (kOwnershipUnitShift + 3)]) &
           (1u << ((a >> kOwnershipUnitShift) & 7));
}

// Sets or clears the bits of the reservation [base, base + size), one
// granularity step at a time, under GlobalHeapLock.
void MarkOwnership(const void* base, uint32_t size, bool owned);
