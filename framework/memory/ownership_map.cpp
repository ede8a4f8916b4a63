/*
 * Records which address units the heaps own, changing bits under the global lock while readers
 * load them without it.
 */
#include "framework/memory/ownership_map.h"

#include "framework/memory/address_space.h"
#include "framework/memory/heap_lock.h"

uint8_t OwnershipMap[8192];

void MarkOwnership(const void* base, uint32_t size, bool owned) {
    ReadHeapGeometry();
    NH_LockGuard guard(GlobalHeapLock);
    const uint32_t step = Granularity();
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    for (uintptr_t offset = 0; offset < size; offset += step) {
        const uintptr_t unit = (start + offset) >> kOwnershipUnitShift;
        // Eight units share a byte: address 0x130000 is unit 19, so byte 2, bit 3.
        uint8_t* byte = &OwnershipMap[unit >> 3];
        const uint8_t bit = static_cast<uint8_t>(1u << (unit & 7));
        platform::AtomicStore(byte, static_cast<uint8_t>(owned ? *byte | bit : *byte & ~bit));
    }
}
