/*
 * Turns a null from a heap into std::bad_alloc, so callers get a block or an exception, and
 * computes request sizes that saturate at UINT32_MAX instead of wrapping.
 */
#include "framework/memory/heap_memory.h"

void* AllocateMemory(NH_Heap& heap, uint32_t size) {
    void* block = heap.Allocate(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* ReallocateMemory(NH_Heap& heap, void* block, uint32_t size) {
    void* resized = heap.Reallocate(block, size);
    if (!resized)
        throw std::bad_alloc();
    return resized;
}

uint32_t CheckedSize(uint64_t count, uint32_t itemBytes, uint32_t extraBytes) {
    // With count below 2^32 the sum cannot overflow 64 bits: its maximum is (2^32 - 1) * 2^32.
    if (count > UINT32_MAX)
        return UINT32_MAX;
    const uint64_t total = count * itemBytes + extraBytes;
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

void* TStringHeapObject::operator new(std::size_t size) {
    return AllocateMemory(StringHeap, static_cast<uint32_t>(size));
}

void TStringHeapObject::operator delete(void* block) noexcept {
    FreeBlock(block);
}
