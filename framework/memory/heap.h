#pragma once
// The framework heaps as their users see them: a heap named by the caller
// serves Allocate, Reallocate and GrowBy; FreeBlock and BlockSize work from a
// block alone.
//
// Interim form: until the size-class and region heaps are in place, every
// heap instance forwards to the C run time, keeping the requested size in an
// 8-byte header in front of the block so that BlockSize answers. Exhaustion
// is reported as std::bad_alloc; the heaps' own exhaustion procedure replaces
// that.

#include <cstdint>

class NH_Heap {
public:
    void* Allocate(uint32_t size);
    void* Reallocate(void* block, uint32_t size);
    void* GrowBy(void* block, uint32_t delta);
};

extern NH_Heap DefaultHeap;
extern NH_Heap StringHeap;

// The calling thread's current heap.
NH_Heap* CurrentHeap();

// Returns a block to the heap that carved it; null is ignored.
void FreeBlock(void* block);

// The size requested for the block.
uint32_t BlockSize(const void* block);
