// DefaultHeap's arenas: threads that run at once carve from different arenas,
// their blocks stay DefaultHeap's, and a block freed on another thread goes
// back to the arena that carved it.

#include "heap_test_support.h"

#include "framework/memory/ownership_map.h"
#include "framework/memory/thread_cache.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Carved {
    void* small;
    void* large;
    void* keeper; // a block of the small one's chunk, which keeps it from emptying
};

Carved CarveOnNewThread() {
    Carved carved{};
    std::thread([&] {
        carved.large = DefaultHeap.Allocate(5000);
        do {
            carved.small = DefaultHeap.Allocate(100);
            carved.keeper = DefaultHeap.Allocate(100);
        } while (ChunkOf(carved.small) != ChunkOf(carved.keeper));
    }).join();
    return carved;
}

bool OnFreeList(const NH_Heap& heap, const void* block) {
    const FreeSlot* slot = SlotHeaderOf(block);
    for (const FreeSlot* free = heap.FreeSlots(slot->header.sizeClass); free; free = free->next) {
        if (free == slot)
            return true;
    }
    return false;
}

TEST(HeapArenas, ThreadsCarveFromArenasOfTheirOwnForDefaultHeap) {
    void* mine = DefaultHeap.Allocate(100);
    const Carved first = CarveOnNewThread();
    const Carved second = CarveOnNewThread();
    for (const Carved& carved : {first, second}) {
        EXPECT_EQ(ChunkOf(carved.small)->heap, &DefaultHeap);
        EXPECT_EQ(LargeHeaderOf(carved.large)->heap, &DefaultHeap);
        EXPECT_EQ(ArenaOfLarge(LargeHeaderOf(carved.large)),
                  ArenaOfSlot(SlotHeaderOf(carved.small)));
        EXPECT_EQ(BlockSize(carved.small), 100u);
        EXPECT_EQ(BlockSize(carved.large), 5000u);
    }
    EXPECT_NE(ArenaOfSlot(SlotHeaderOf(first.small)), ArenaOfSlot(SlotHeaderOf(second.small)));
    EXPECT_NE(ArenaOfSlot(SlotHeaderOf(first.small)), ArenaOfSlot(SlotHeaderOf(mine)));
    for (const Carved& carved : {first, second}) {
        FreeBlock(carved.small);
        FreeBlock(carved.large);
        FreeBlock(carved.keeper);
    }
    FreeBlock(mine);
}

TEST(HeapArenas, ABlockFreedOnAnotherThreadGoesBackToItsArena) {
    const Carved carved = CarveOnNewThread();
    NH_Heap* arena = ArenaOfSlot(SlotHeaderOf(carved.small));
    ASSERT_NE(arena, &DefaultHeap);
    FreeBlock(carved.small);
    FreeBlock(carved.large);
    ReturnThreadCache();
    EXPECT_TRUE(OnFreeList(*arena, carved.small));
    EXPECT_FALSE(OnFreeList(DefaultHeap, carved.small));
    // Its region has emptied: kept as the arena's newest, or released.
    EXPECT_TRUE(!IsHeapAddress(LargeBlockFor(carved.large)) ||
                IsFreeBlock(LargeBlockFor(carved.large)));
    FreeBlock(carved.keeper);
}

} // namespace
