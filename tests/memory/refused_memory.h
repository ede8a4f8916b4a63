#pragma once
// Heaps that cannot serve a request: the address space provider refuses new
// address space, and StringHeap can be drained of every block it could serve
// without new space.

#include "framework/memory/address_space.h"
#include "framework/memory/heap.h"

#include <cstdint>

// While alive, the platform refuses the heaps new address space: every time,
// or only the first time after RefuseOnce.
class RefusedAddressSpace {
public:
    RefusedAddressSpace();
    ~RefusedAddressSpace();
    RefusedAddressSpace(const RefusedAddressSpace&) = delete;
    RefusedAddressSpace& operator=(const RefusedAddressSpace&) = delete;

    void RefuseAlways();
    void RefuseOnce();
    uint32_t Refused() const;

private:
    const AddressSpaceProvider* previous_;
};

// While alive, `heap` holds no free block: all it could serve without new
// address space is allocated here (with address space refused and no new
// handler) and given back at the end.
class DrainedHeap {
public:
    explicit DrainedHeap(NH_Heap& heap);
    ~DrainedHeap();
    DrainedHeap(const DrainedHeap&) = delete;
    DrainedHeap& operator=(const DrainedHeap&) = delete;

private:
    void Keep(void* block);

    void* kept_ = nullptr; // each kept block holds the address of the one before
};

// Blocks of the heap in use: slots and large blocks.
uint32_t LiveBlocks(const NH_Heap& heap);
