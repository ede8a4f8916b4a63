#pragma once
// Helpers shared by the heap tests.

#include "framework/memory/heap.h"

#include <cstdint>
#include <cstring>

// For test code that uses a heap before its constructor or after its
// destructor, when its vptr tells nothing: the sanitizer's check of the vptr
// does not apply there (nor in the heaps themselves).
#define KV_HEAP_ANY_LIFETIME __attribute__((no_sanitize("vptr")))

// A heap whose protected state the tests look at.
class InspectableHeap : public NH_Heap {
public:
    using NH_Heap::NH_Heap;

    bool InitialiseAgain(uint32_t flags) { return Initialise(flags, false); }
    const NH_Lock& OwnLock() const { return lock_; }
    uint32_t NeverFreeWord() const { return neverFree_; }
};

inline uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

inline const FreeSlot* SlotHeaderOf(const void* block) {
    return SlotOf(block);
}

inline bool IsLarge(const void* block) {
    return (BlockFlags(block) & kLargeBlockFlag) != 0;
}

inline const LargeBlock* LargeBlockFor(const void* block) {
    return LargeBlockOf(LargeHeaderOf(block));
}

// Bytes i of a filled block are (seed + i) mod 256.
inline void Fill(void* block, uint32_t size, uint8_t seed) {
    auto* bytes = static_cast<uint8_t*>(block);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
}

inline bool HoldsFill(const void* block, uint32_t size, uint8_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (uint32_t i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<uint8_t>(seed + i))
            return false;
    }
    return true;
}

inline bool AllZero(const void* block, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (uint32_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}
