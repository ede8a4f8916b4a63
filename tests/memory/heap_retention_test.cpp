// A heap that threads share keeps a bounded number of emptied chunks and
// regions for its next swing of allocations, and releases the rest.

#include "heap_test_support.h"

#include "framework/memory/ownership_map.h"
#include "framework/memory/thread_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kSlotRequest = 1016;       // one slot of the largest class
constexpr uint32_t kRegionRequest = 3u << 19; // 1.5 MiB: a region of its own

template <typename T> bool Contains(const std::vector<T>& items, T item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Blocks taken until the heap has no emptied chunk or region left over
// from earlier tests, given back at the end.
class NothingKept {
public:
    explicit NothingKept(NH_Heap& heap) {
        while (heap.SpareChunks() > 0)
            held_.push_back(heap.Allocate(kSlotRequest));
        for (uint32_t i = 0; heap.EmptyRegions() > 0 && i < 100000; ++i)
            held_.push_back(heap.Allocate(2000));
    }
    ~NothingKept() {
        for (void* block : held_)
            FreeBlock(block);
    }
    NothingKept(const NothingKept&) = delete;
    NothingKept& operator=(const NothingKept&) = delete;

private:
    std::vector<void*> held_;
};

std::vector<const void*> Reserved(const std::vector<const void*>& places) {
    std::vector<const void*> reserved;
    for (const void* place : places) {
        if (IsHeapAddress(place))
            reserved.push_back(place);
    }
    return reserved;
}

// The chunks the blocks were carved from, in order, but the first and the
// last, which other blocks may share.
std::vector<const void*> OwnChunks(const std::vector<void*>& blocks) {
    std::vector<const void*> chunks;
    for (void* block : blocks) {
        if (!Contains(chunks, static_cast<const void*>(ChunkOf(block))))
            chunks.push_back(ChunkOf(block));
    }
    chunks.erase(chunks.begin());
    chunks.pop_back();
    return chunks;
}

TEST(HeapRetention, EmptiedChunksAreKeptUpToTheBoundAndCarvedAgain) {
    NothingKept nothingKept(StringHeap);
    const uint32_t perChunk = Granularity() / 1024;
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < (NH_Heap::kSpareChunks + 4) * perChunk; ++i)
        blocks.push_back(StringHeap.Allocate(kSlotRequest));
    const std::vector<const void*> chunks = OwnChunks(blocks);
    ASSERT_GE(chunks.size(), NH_Heap::kSpareChunks + 2);
    for (void* block : blocks)
        FreeBlock(block);
    ReturnThreadCache();
    EXPECT_EQ(StringHeap.SpareChunks(), NH_Heap::kSpareChunks);
    // The first chunk may have emptied, and been kept, before them.
    const std::vector<const void*> kept = Reserved(chunks);
    EXPECT_GE(kept.size(), NH_Heap::kSpareChunks - 1);
    EXPECT_LE(kept.size(), NH_Heap::kSpareChunks);

    std::vector<void*> again;
    for (uint32_t i = 0; i < 2 * perChunk; ++i)
        again.push_back(StringHeap.Allocate(kSlotRequest));
    EXPECT_TRUE(Contains(kept, static_cast<const void*>(ChunkOf(again.back()))));
    EXPECT_LT(StringHeap.SpareChunks(), NH_Heap::kSpareChunks);
    for (void* block : again)
        FreeBlock(block);
}

TEST(HeapRetention, EmptiedRegionsAreKeptUpToTheBoundAndServeAgain) {
    NothingKept nothingKept(StringHeap);
    ASSERT_EQ(StringHeap.EmptyRegions(), 0u);
    std::vector<void*> blocks;
    std::vector<const void*> regions;
    for (uint32_t i = 0; i < NH_Heap::kKeptEmptyRegions + 2; ++i) {
        blocks.push_back(StringHeap.Allocate(kRegionRequest));
        regions.push_back(LargeBlockFor(blocks.back())->region);
    }
    for (void* block : blocks)
        FreeBlock(block);
    EXPECT_EQ(StringHeap.EmptyRegions(), NH_Heap::kKeptEmptyRegions);
    const std::vector<const void*> kept = Reserved(regions);
    EXPECT_EQ(kept.size(), NH_Heap::kKeptEmptyRegions);

    void* again = StringHeap.Allocate(kRegionRequest);
    EXPECT_TRUE(Contains(kept, static_cast<const void*>(LargeBlockFor(again)->region)));
    EXPECT_EQ(StringHeap.EmptyRegions(), NH_Heap::kKeptEmptyRegions - 1);
    FreeBlock(again);
}

} // namespace
