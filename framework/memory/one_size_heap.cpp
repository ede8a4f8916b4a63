/*
 * Constructs the one-size heap, setting its block size and empty free list only once Initialise
 * succeeds.
 */
#include "framework/memory/one_size_heap.h"

namespace {

constexpr uint32_t kOneSizeBlock = 64;

} // namespace

NH_HeapOneSize::NH_HeapOneSize() {
    KeepHeapStorage(this);
    if (Initialise(HeapLocked, false)) {
        blockSize_ = kOneSizeBlock;
        freeList_ = nullptr;
    }
}
