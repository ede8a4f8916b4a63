#pragma once
// Walks every list and every block of a heap, checks that they agree with one
// another, and counts what it found.

#include "framework/memory/heap.h"

#include <cstdint>
#include <string>
#include <vector>

struct HeapCensus {
    uint32_t chunks = 0;
    uint32_t liveSlots = 0;
    uint32_t freeSlots = 0;
    uint32_t regions = 0;
    uint32_t allocatedLarge = 0;
    uint32_t freeLarge = 0;
    uint32_t regionCommitted = 0; // bytes of all regions
    std::vector<std::string> faults;
};

// The heap must not be in use on another thread meanwhile, and no other
// thread's cache may hold its slots. The calling thread's cache is given
// back first.
HeapCensus TakeCensus(const NH_Heap& heap);

// Checks the census of a heap whose blocks were all freed: what stays is the
// current chunk, and regions that emptied while they were the newest and
// small. Also reports the census's faults.
void ExpectOnlyKeptSpace(const NH_Heap& heap, const HeapCensus& census);
