/*
 * Builds the slot sizes and the map from byte count to class. The map is derived from the sizes,
 * so they are filled first, and the flag that lets later callers skip the lock is set last.
 */
#include "framework/memory/size_class.h"

#include "framework/memory/heap_lock.h"

uint32_t SizeClassTable[kSizeClassCount];
uint8_t SizeClassMap[kLargestSlot + 1];

namespace {

uint32_t TablesBuilt;

// Each size grows by a twentieth of itself, in steps of 8 bytes, at least 8.
uint32_t NextSlotSize(uint32_t size) {
    // For 200, 200 / 20 + 7 is 17, rounded down to 16, giving 216; for 16 the step comes to 0, so
    // the minimum of 8 applies.
    const uint32_t step = (size / 20 + 7) & ~7u;
    return size + (step > 8 ? step : 8);
}

void FillTable() {
    for (uint32_t& size : SizeClassTable)
        size = 0;
    uint32_t size = kSmallestSlot;
    for (uint32_t c = 0; c < kSizeClassCount && size <= kLargestSlot; ++c) {
        SizeClassTable[c] = size;
        size = NextSlotSize(size);
    }
}

void FillMap() {
    uint32_t c = 0;
    for (uint32_t t = 0; t <= kLargestSlot; ++t) {
        // The class only moves forward as t grows: 16 stays in class 0 and 17 moves to class 1, of
        // 24 bytes. The last class is exactly 1024, which stops the search inside the table.
        while (SizeClassTable[c] < t)
            ++c;
        SizeClassMap[t] = static_cast<uint8_t>(c);
    }
}

} // namespace

void BuildSizeClasses() {
    if (platform::AtomicLoad(&TablesBuilt))
        return;
    NH_LockGuard guard(GlobalHeapLock);
    if (TablesBuilt)
        return;
    FillTable();
    FillMap();
    platform::AtomicStore(&TablesBuilt, 1);
}
