// DefaultHeap and its arenas keep a bounded number of emptied chunks and
// regions for the next swing of allocations, and release the rest.

#include "heap_test_support.h"

#include "framework/memory/ownership_map.h"
#include "framework/memory/thread_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kSlotRequest = 1016; // one slot of the largest class
// A region of its own, committed to the end of its reservation.
constexpr uint32_t kRegionRequest = (1u << 20) - 256;

template <typename T> bool Contains(const std::vector<T>& items, T item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Blocks taken from `heap` until `kept` (the heap or the arena it carves
// in) has no emptied chunk or region left over from earlier tests, given
// back at the end.
class NothingKept {
public:
    NothingKept(NH_Heap& heap, const NH_Heap& kept) {
        while (kept.SpareChunks() > 0)
            held_.push_back(heap.Allocate(kSlotRequest));
        for (uint32_t i = 0; kept.EmptyRegions() > 0 && i < 100000; ++i)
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

// Runs `body` on a new thread, whose cache is bound to one of DefaultHeap's
// further arenas, which no other test looks into: what it leaves kept there
// stays out of the way of tests that count DefaultHeap's blocks.
void OnArenaThread(const std::function<void(NH_Heap& arena)>& body) {
    std::thread([&] {
        // A new large block comes from the bound arena; a small one may be a
        // slot the thread's start freed into its cache.
        void* probe = DefaultHeap.Allocate(5000);
        NH_Heap* arena = ArenaOfLarge(LargeHeaderOf(probe));
        FreeBlock(probe);
        ASSERT_NE(arena, &DefaultHeap);
        body(*arena);
    }).join();
}

TEST(HeapRetention, EmptiedRegionsAreKeptUpToTheBoundAndServeAgain) {
    OnArenaThread([](NH_Heap& arena) {
        NothingKept nothingKept(DefaultHeap, arena);
        ASSERT_EQ(arena.EmptyRegions(), 0u);
        std::vector<void*> blocks;
        std::vector<const void*> regions;
        for (uint32_t i = 0; i < NH_Heap::kKeptEmptyRegions + 2; ++i) {
            blocks.push_back(DefaultHeap.Allocate(kRegionRequest));
            regions.push_back(LargeBlockFor(blocks.back())->region);
        }
        for (void* block : blocks)
            FreeBlock(block);
        EXPECT_EQ(arena.EmptyRegions(), NH_Heap::kKeptEmptyRegions);
        const std::vector<const void*> kept = Reserved(regions);
        EXPECT_EQ(kept.size(), NH_Heap::kKeptEmptyRegions);

        void* again = DefaultHeap.Allocate(kRegionRequest);
        EXPECT_TRUE(Contains(kept, static_cast<const void*>(LargeBlockFor(again)->region)));
        EXPECT_EQ(arena.EmptyRegions(), NH_Heap::kKeptEmptyRegions - 1);
        FreeBlock(again);
    });
}

TEST(HeapRetention, EmptiedChunksAreKeptUpToTheBoundAndCarvedAgain) {
    OnArenaThread([](NH_Heap& arena) {
        NothingKept nothingKept(DefaultHeap, arena);
        const uint32_t perChunk = Granularity() / 1024;
        std::vector<void*> blocks;
        for (uint32_t i = 0; i < (NH_Heap::kSpareChunks + 4) * perChunk; ++i)
            blocks.push_back(DefaultHeap.Allocate(kSlotRequest));
        const std::vector<const void*> chunks = OwnChunks(blocks);
        ASSERT_GE(chunks.size(), NH_Heap::kSpareChunks + 2);
        for (void* block : blocks)
            FreeBlock(block);
        ReturnThreadCache();
        EXPECT_EQ(arena.SpareChunks(), NH_Heap::kSpareChunks);
        // The first chunk may have emptied, and been kept, before them.
        const std::vector<const void*> kept = Reserved(chunks);
        EXPECT_GE(kept.size(), NH_Heap::kSpareChunks - 1);
        EXPECT_LE(kept.size(), NH_Heap::kSpareChunks);

        std::vector<void*> again;
        for (uint32_t i = 0; i < 2 * perChunk; ++i)
            again.push_back(DefaultHeap.Allocate(kSlotRequest));
        EXPECT_TRUE(Contains(kept, static_cast<const void*>(ChunkOf(again.back()))));
        EXPECT_LT(arena.SpareChunks(), NH_Heap::kSpareChunks);
        for (void* block : again)
            FreeBlock(block);
    });
}

} // namespace
