#pragma once
// NH_HeapOneSize: the heap for blocks of one fixed size, on the shared heap
// base. The process builds one instance at start-up; nothing allocates from
// it yet.

#include "framework/memory/heap_base.h"

#include <cstdint>

class NH_HeapOneSize : public NH_AHeap {
public:
    NH_HeapOneSize();

    uint32_t FixedBlockSize() const { return blockSize_; }
    const void* FreeList() const { return freeList_; }

private:
    uint32_t blockSize_;
    void* freeList_;
};

extern NH_HeapOneSize OneSizeHeap;
