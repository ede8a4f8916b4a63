/*
 * Checks how a heap serves small blocks: the choice of size class, carving from 64 KiB chunks,
 * free lists, and what happens to full and emptied chunks. A request first looks for a free slot
 * of its class, then carves from the current chunk, and a new chunk follows when that is full.
 * Many expected values are exact offsets, so they depend on a 32-byte chunk header and an 8-byte
 * slot header. Resizing, zero fill, never-free heaps, repeated frees and ReleaseAll are tried as
 * well, partly with large blocks.
 */
#include "heap_census.h"
#include "heap_test_support.h"

#include "framework/memory/ownership_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The bytes left for slots: 65536 - 32 = 65504, which is 63 slots of 1024 bytes and 992 over.
constexpr uint32_t kChunkRoom = 64 * 1024 - sizeof(ChunkHeader);

struct ClassCase {
    uint32_t request;
    uint32_t sizeClass;
};

TEST(HeapSmallBlocks, RequestsChooseTheSmallestClassThatHolds) {
    // The 8-byte header counts towards the slot. 20 + 8 = 28 goes into the 32-byte class 2; 1008 +
    // 8 = 1016 is too much for the 976 bytes of class 50 and so takes class 51.
    const ClassCase cases[] = {{0, 0}, {1, 0}, {8, 0}, {9, 1}, {20, 2}, {1008, 51}, {1016, 51}};
    NH_Heap heap;
    for (const ClassCase& c : cases) {
        void* block = heap.Allocate(c.request);
        ASSERT_NE(block, nullptr) << c.request;
        EXPECT_EQ(Address(block) % 8, 0u);
        EXPECT_FALSE(IsLarge(block));
        EXPECT_EQ(SlotHeaderOf(block)->header.sizeClass, c.sizeClass) << c.request;
        EXPECT_EQ(SlotHeaderOf(block)->header.flags, 0);
        EXPECT_EQ(BlockSize(block), c.request);
        FreeBlock(block);
    }
    // 1017 + 8 = 1025 is one byte more than the largest slot, so the block becomes a large one.
    void* large = heap.Allocate(1017);
    EXPECT_TRUE(IsLarge(large));
    EXPECT_EQ(BlockSize(large), 1017u);
    FreeBlock(large);
}

TEST(HeapSmallBlocks, SlotsAreCarvedUpwardFromTheFirstByteAfterTheChunkHeader) {
    NH_Heap heap;
    EXPECT_EQ(heap.CurrentChunk(), nullptr);
    void* first = heap.Allocate(10);
    const ChunkHeader* chunk = heap.CurrentChunk();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(Address(chunk) % (64 * 1024), 0u);
    EXPECT_EQ(Address(first), Address(chunk) + 32 + 8);
    void* second = heap.Allocate(40); // class 4, 48 bytes
    // 10 + 8 = 18 bytes take a 24-byte slot, so the next block starts 24 bytes further on.
    EXPECT_EQ(Address(second), Address(first) + 24);
    EXPECT_EQ(chunk->liveCount, 2u);
    EXPECT_EQ(chunk->Cursor(), Address(second) - 8 + 48);
    EXPECT_EQ(chunk->commitEnd, Address(chunk) + PageSize());
    EXPECT_EQ(chunk->heap, &heap);
}

TEST(HeapSmallBlocks, PagesAreCommittedOneAtATimeAsCarvingReachesThem) {
    NH_Heap heap;
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.push_back(heap.Allocate(1016));
    const ChunkHeader* chunk = heap.CurrentChunk();
    EXPECT_EQ(chunk->commitEnd, Address(chunk) + PageSize());
    // With 4096-byte pages, 4096 - 32 - 3072 = 992 bytes remain, too few for a fourth slot of
    // 1024. That slot runs from offset 3104 to 4128, across the page boundary, so a second page
    // has to be committed first.
    EXPECT_EQ(chunk->remaining, PageSize() - 32 - 3 * 1024);
    blocks.push_back(heap.Allocate(1016));
    EXPECT_EQ(chunk->commitEnd, Address(chunk) + 2 * PageSize());
    EXPECT_EQ(Address(blocks[3]), Address(chunk) + 32 + 3 * 1024 + 8);
}

TEST(HeapSmallBlocks, TheLastFreedSlotIsReusedFirst) {
    NH_Heap heap;
    void* a = heap.Allocate(40);
    void* b = heap.Allocate(40);
    FreeBlock(a);
    FreeBlock(b);
    EXPECT_EQ(SlotHeaderOf(b)->header.flags, kFreeSlotFlag);
    EXPECT_EQ(heap.FreeSlots(4), SlotHeaderOf(b));
    EXPECT_EQ(heap.Allocate(40), b);
    // 33 + 8 = 41 bytes need a 48-byte slot, the same class 4 as 40 bytes, so the slot freed first
    // comes back now.
    EXPECT_EQ(heap.Allocate(33), a);
    EXPECT_EQ(BlockSize(a), 33u);
}

TEST(HeapSmallBlocks, AFullChunksTailBecomesFreeSlotsAndANewChunkIsCurrent) {
    NH_Heap heap;
    std::vector<void*> blocks;
    // 63 slots, after which the chunk has too little room for another of this size.
    for (uint32_t i = 0; i < kChunkRoom / 1024; ++i)
        blocks.push_back(heap.Allocate(1016));
    const ChunkHeader* full = heap.CurrentChunk();
    EXPECT_EQ(full->remaining, kChunkRoom % 1024); // 992 bytes left
    void* next = heap.Allocate(1016);
    EXPECT_NE(heap.CurrentChunk(), full);
    EXPECT_EQ(ChunkOf(next), heap.CurrentChunk());
    EXPECT_EQ(heap.CurrentChunk()->next, full);
    // 992 bytes: a 976-byte slot of class 50, then a 16-byte one of class 0.
    const uintptr_t tail = Address(full) + 32 + (kChunkRoom / 1024) * 1024;
    ASSERT_NE(heap.FreeSlots(50), nullptr);
    EXPECT_EQ(Address(heap.FreeSlots(50)), tail);
    EXPECT_EQ(heap.FreeSlots(50)->header.size, 976);
    EXPECT_EQ(Address(heap.FreeSlots(0)), tail + 976);
    EXPECT_EQ(full->remaining, 0u);
    // Cutting the tail into free slots must not count them as live, or the chunk could never be
    // seen as empty.
    EXPECT_EQ(full->liveCount, kChunkRoom / 1024);
    // 968 + 8 = 976 fits class 50 exactly. The free slot in the older chunk is used before the
    // current chunk is carved further.
    EXPECT_EQ(heap.Allocate(968), reinterpret_cast<uint8_t*>(tail) + 8);
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
}

TEST(HeapSmallBlocks, AnEmptiedChunkIsReleasedUnlessItIsCurrent) {
    NH_Heap heap;
    std::vector<void*> older;
    for (uint32_t i = 0; i < kChunkRoom / 1024; ++i)
        older.push_back(heap.Allocate(1016));
    // This block does not fit the first chunk and so makes a second one current; only then can the
    // first be released when it empties.
    void* inCurrent = heap.Allocate(1016);
    const ChunkHeader* oldChunk = ChunkOf(older[0]);
    const ChunkHeader* current = heap.CurrentChunk();
    ASSERT_NE(oldChunk, current);

    for (void* block : older)
        FreeBlock(block);
    EXPECT_FALSE(IsHeapAddress(oldChunk));
    EXPECT_EQ(heap.FreeSlots(50), nullptr); // the cut tail left with its chunk
    EXPECT_EQ(heap.FreeSlots(0), nullptr);
    EXPECT_EQ(current->next, nullptr);

    // The current chunk stays although it is now empty, and its slot waits on the list of class
    // 51.
    FreeBlock(inCurrent);
    EXPECT_TRUE(IsHeapAddress(current));
    EXPECT_EQ(heap.CurrentChunk(), current);
    EXPECT_EQ(heap.FreeSlots(51), SlotHeaderOf(inCurrent));
    const HeapCensus census = TakeCensus(heap);
    EXPECT_TRUE(census.faults.empty());
    EXPECT_EQ(census.chunks, 1u);
    EXPECT_EQ(census.liveSlots, 0u);
}

TEST(HeapSmallBlocks, AFullEmptyCurrentChunkIsScrubbedAndCarvedAgain) {
    NH_Heap heap;
    std::vector<void*> blocks;
    // 8 + 8 = 16 bytes a slot, and 65504 / 16 = 4094 slots leave no tail.
    for (uint32_t i = 0; i < kChunkRoom / 16; ++i) // exactly fills the chunk
        blocks.push_back(heap.Allocate(8));
    const ChunkHeader* chunk = heap.CurrentChunk();
    EXPECT_EQ(chunk->remaining, 0u);
    for (void* block : blocks)
        FreeBlock(block);

    // The chunk is full but has no live slot, and the free 16-byte slots cannot hold 9 + 8 = 17
    // bytes. The heap starts carving the same chunk from its beginning instead of taking a new
    // one.
    void* again = heap.Allocate(9); // class 1 has no free slot
    EXPECT_EQ(heap.CurrentChunk(), chunk);
    EXPECT_EQ(chunk->next, nullptr);
    EXPECT_EQ(Address(again), Address(chunk) + 32 + 8);
    // The old slots must leave the list, because the new carving runs over their bytes.
    EXPECT_EQ(heap.FreeSlots(0), nullptr);
    EXPECT_EQ(chunk->remaining, kChunkRoom - 24);
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
}

TEST(HeapSmallBlocks, ResizeStaysInItsClassAndMovesBeyondIt) {
    NH_Heap heap;
    auto* block = static_cast<uint8_t*>(heap.Allocate(20));
    Fill(block, 20, 7);
    // The 32-byte slot holds up to 24 bytes behind its header, so 24, 3 and 20 stay in place and
    // 25 has to move to class 3.
    EXPECT_EQ(heap.Reallocate(block, 24), block);
    EXPECT_EQ(BlockSize(block), 24u);
    EXPECT_EQ(heap.Reallocate(block, 3), block);
    EXPECT_EQ(BlockSize(block), 3u);
    // Shrinking to 3 left the bytes beyond untouched, so without zero fill the whole pattern of 20
    // is back and can be checked after the move.
    EXPECT_EQ(heap.Reallocate(block, 20), block);

    void* moved = heap.Reallocate(block, 25);
    EXPECT_NE(moved, block);
    EXPECT_EQ(SlotHeaderOf(moved)->header.sizeClass, 3);
    EXPECT_EQ(BlockSize(moved), 25u);
    EXPECT_TRUE(HoldsFill(moved, 20, 7));
    EXPECT_EQ(SlotHeaderOf(block)->header.flags, kFreeSlotFlag);

    void* large = heap.Reallocate(moved, 5000);
    EXPECT_TRUE(IsLarge(large));
    EXPECT_TRUE(HoldsFill(large, 20, 7));
    FreeBlock(large);
}

TEST(HeapSmallBlocks, GrowByAddsToTheRequestedSize) {
    NH_Heap heap;
    void* block = heap.Allocate(20);
    EXPECT_EQ(heap.GrowBy(block, 0), block);
    EXPECT_EQ(heap.GrowBy(block, 4), block);
    EXPECT_EQ(BlockSize(block), 24u);
    // The growth is added to the requested 24 bytes, not to the slot's size: 24 + 100 = 124.
    void* grown = heap.GrowBy(block, 100);
    EXPECT_EQ(BlockSize(grown), 124u);
    // A null block makes GrowBy and Reallocate act as a plain allocation.
    void* fresh = heap.GrowBy(nullptr, 12);
    EXPECT_EQ(BlockSize(fresh), 12u);
    EXPECT_EQ(BlockSize(heap.Reallocate(nullptr, 30)), 30u);
}

struct ZeroFillCase {
    uint32_t size;
    uint32_t grown; // beyond the block's room
};

TEST(HeapZeroFill, BlocksReadAsZerosAndSoDoesTheirGrowth) {
    const ZeroFillCase cases[] = {{40, 200}, {5000, 300000}};
    for (const ZeroFillCase& c : cases) {
        SCOPED_TRACE(c.size);
        NH_Heap heap(HeapLocked | HeapZeroFill);
        auto* block = static_cast<uint8_t*>(heap.Allocate(c.size));
        EXPECT_TRUE(AllZero(block, c.size));
        Fill(block, c.size, 1);
        FreeBlock(block);
        auto* again = static_cast<uint8_t*>(heap.Allocate(c.size));
        // The check for zeros below means something only if the same block, still marked by the
        // fill, comes back.
        ASSERT_EQ(again, block);
        EXPECT_TRUE(AllZero(again, c.size));
        Fill(again, c.size, 1);
        auto* grown = static_cast<uint8_t*>(heap.Reallocate(again, c.grown));
        EXPECT_TRUE(HoldsFill(grown, c.size, 1));
        EXPECT_TRUE(AllZero(grown + c.size, c.grown - c.size));
    }
}

TEST(HeapZeroFill, GrowthInsideASlotReadsAsZeros) {
    NH_Heap heap(HeapLocked | HeapZeroFill);
    auto* block = static_cast<uint8_t*>(heap.Allocate(40));
    Fill(block, 40, 1);
    // Bytes 30 to 39 keep the old fill after the shrink. Growing back inside the slot must clear
    // exactly these ten and leave the first 30 alone.
    heap.Reallocate(block, 30);
    EXPECT_EQ(heap.Reallocate(block, 40), block);
    EXPECT_TRUE(HoldsFill(block, 30, 1));
    EXPECT_TRUE(AllZero(block + 30, 10));
}

TEST(HeapSmallBlocks, ANeverFreeHeapIgnoresFrees) {
    InspectableHeap heap(HeapLocked | HeapNeverFree);
    EXPECT_NE(heap.NeverFreeWord(), 0u);
    void* block = heap.Allocate(40);
    FreeBlock(block);
    // The free is ignored altogether: the slot is not marked and still counts as live, so the next
    // request gets another one.
    EXPECT_EQ(SlotHeaderOf(block)->header.flags, 0);
    EXPECT_EQ(ChunkOf(block)->liveCount, 1u);
    EXPECT_NE(heap.Allocate(40), block);
}

TEST(HeapSmallBlocks, AnUncachedHeapServesLikeAnyOther) {
    NH_Heap heap(HeapLocked | HeapUncached);
    auto* small = static_cast<uint8_t*>(heap.Allocate(100));
    auto* large = static_cast<uint8_t*>(heap.Allocate(100000));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    Fill(small, 100, 1);
    Fill(large, 100000, 2);
    EXPECT_TRUE(HoldsFill(small, 100, 1));
    EXPECT_TRUE(HoldsFill(large, 100000, 2));
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
}

TEST(HeapSmallBlocks, ASecondFreeOfTheSameSlotChangesNothing) {
    NH_Heap heap;
    void* block = heap.Allocate(40);
    heap.Allocate(40);
    FreeBlock(block);
    // If the slot were linked a second time, both of the next two requests would receive it. The
    // count of live slots must not drop twice either.
    FreeBlock(block);
    EXPECT_EQ(heap.Allocate(40), block);
    EXPECT_NE(heap.Allocate(40), block);
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
    FreeBlock(nullptr);
}

TEST(HeapSmallBlocks, ReleaseAllGivesEverythingBackAndTheHeapServesOn) {
    NH_Heap heap;
    std::vector<void*> blocks;
    // 1000 + 8 bytes take a 1024-byte slot, and a chunk holds 63, so the 100 blocks fill one chunk
    // and begin a second. blocks[0] lies in the older chunk and `chunk` is the current one, so
    // both are checked.
    for (uint32_t i = 0; i < 100; ++i)
        blocks.push_back(heap.Allocate(1000));
    void* large = heap.Allocate(200000);
    const ChunkHeader* chunk = heap.CurrentChunk();
    const RegionHeader* region = heap.NewestRegion();
    heap.ReleaseAll();
    EXPECT_EQ(heap.CurrentChunk(), nullptr);
    EXPECT_EQ(heap.NewestRegion(), nullptr);
    EXPECT_EQ(heap.FreeLargeBlocks(), nullptr);
    EXPECT_EQ(heap.AllocatedLargeBlocks(), nullptr);
    EXPECT_FALSE(IsHeapAddress(chunk));
    EXPECT_FALSE(IsHeapAddress(region));
    EXPECT_FALSE(IsHeapAddress(blocks[0]));
    EXPECT_FALSE(IsHeapAddress(large));
    // The lists held the tail cut from the first chunk; a slot left on them would point into
    // released memory.
    for (uint32_t c = 0; c < kSizeClassCount; ++c)
        EXPECT_EQ(heap.FreeSlots(c), nullptr);

    void* fresh = heap.Allocate(1000);
    EXPECT_TRUE(IsHeapAddress(fresh));
    EXPECT_TRUE(IsHeapAddress(heap.Allocate(200000)));
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
}

} // namespace
