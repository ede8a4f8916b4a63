#include "heap_test_support.h"

#include "framework/memory/aligned_block.h"
#include "framework/memory/ownership_map.h"
#include "framework/memory/routing.h"

#include <gtest/gtest.h>

namespace {

struct AlignedCase {
    size_t alignment;
    size_t offset;
    size_t size;
};

// Small and large blocks, alignments below and beyond the heaps' own, and
// offsets that put the block itself at any byte.
const AlignedCase kCases[] = {
    {8, 0, 10},     {16, 0, 0},       {16, 0, 1},     {32, 0, 1000}, {64, 0, 1000}, {64, 0, 5000},
    {4096, 0, 100}, {4096, 0, 70000}, {65536, 0, 16}, {16, 4, 40},   {64, 7, 3000}, {8, 3, 20},
};

TEST(RoutedAlignedAllocation, BlocksAreAlignedOwnedAndOfTheSizeAskedFor) {
    for (const AlignedCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.alignment << " + " << c.offset << ", " << c.size);
        void* block = RoutedAlignedMalloc(c.alignment, c.size, c.offset);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ((Address(block) + c.offset) % c.alignment, 0u);
        EXPECT_TRUE(IsHeapAddress(block));
        EXPECT_EQ(RoutedSize(block), c.size);
        Fill(block, static_cast<uint32_t>(c.size), 7);
        RoutedFree(block);
    }
}

TEST(RoutedAlignedAllocation, AnAlignmentThatIsNotAPowerOfTwoIsRefused) {
    EXPECT_EQ(RoutedAlignedMalloc(0, 10), nullptr);
    EXPECT_EQ(RoutedAlignedMalloc(48, 10), nullptr);
    EXPECT_EQ(RoutedAlignedMalloc(kLargestAlignment * 2, 10), nullptr);
    EXPECT_THROW(RoutedAlignedNew(10, kLargestAlignment * 2), std::bad_alloc);
}

TEST(RoutedAlignedAllocation, FreeGivesTheHoldingBlockBackToItsHeap) {
    void* block = RoutedAlignedMalloc(64, 100);
    ASSERT_TRUE(IsAlignedBlock(block));
    void* base = AlignedBlockBase(block);
    const uint32_t baseSize = BlockSize(base);
    RoutedFree(block);
    void* again = RoutedMalloc(baseSize); // the last slot freed of its class
    EXPECT_EQ(again, base);
    RoutedFree(again);
}

TEST(RoutedAlignedAllocation, ReallocKeepsTheBlockWhileItFitsAndMovesItsBytesOtherwise) {
    void* block = RoutedAlignedMalloc(256, 100);
    ASSERT_NE(block, nullptr);
    Fill(block, 100, 9);
    const uint32_t room = AlignedBlockRoom(block); // the padding behind it
    ASSERT_GE(room, 100u);
    EXPECT_EQ(RoutedRealloc(block, room), block);
    EXPECT_EQ(RoutedSize(block), room);
    EXPECT_EQ(RoutedRealloc(block, 50), block);
    EXPECT_EQ(RoutedSize(block), 50u);
    void* moved = RoutedRealloc(block, 4000);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(IsAlignedBlock(moved));
    EXPECT_EQ(RoutedSize(moved), 4000u);
    EXPECT_TRUE(HoldsFill(moved, 50, 9));
    EXPECT_EQ(RoutedRealloc(moved, 0), nullptr);
    EXPECT_EQ(RoutedRealloc(RoutedAlignedMalloc(64, 10), 0), nullptr);
}

TEST(RoutedAlignedAllocation, AlignedReallocKeepsTheAlignmentWhenTheBlockMoves) {
    EXPECT_EQ(RoutedAlignedRealloc(nullptr, 10, 48), nullptr);
    void* block = RoutedAlignedRealloc(nullptr, 100, 128, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((Address(block) + 4) % 128, 0u);
    Fill(block, 100, 5);
    EXPECT_EQ(RoutedAlignedRealloc(block, AlignedBlockRoom(block), 128, 4), block);
    void* moved = RoutedAlignedRealloc(block, 3000, 128, 4);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ((Address(moved) + 4) % 128, 0u);
    EXPECT_EQ(RoutedSize(moved), 3000u);
    EXPECT_TRUE(HoldsFill(moved, 100, 5));
    EXPECT_EQ(RoutedAlignedRealloc(moved, 0, 128, 4), nullptr);
}

TEST(RoutedExpand, ResizesOnlyWhereTheBlockStands) {
    static uint8_t foreign[64];
    EXPECT_EQ(RoutedExpand(foreign + 8, 4), nullptr);
    void* slot = RoutedMalloc(20); // class 2: room for 24 bytes
    EXPECT_EQ(RoutedExpand(slot, 24), slot);
    EXPECT_EQ(RoutedSize(slot), 24u);
    EXPECT_EQ(RoutedExpand(slot, 25), nullptr);
    EXPECT_EQ(RoutedSize(slot), 24u);
    EXPECT_EQ(RoutedExpand(slot, 3), slot);
    EXPECT_EQ(RoutedSize(slot), 3u);
    RoutedFree(slot);
    void* large = RoutedMalloc(5000);
    EXPECT_EQ(RoutedExpand(large, 2000), large);
    EXPECT_EQ(RoutedSize(large), 2000u);
    EXPECT_EQ(RoutedExpand(large, 500000), nullptr);
    RoutedFree(large);
    void* aligned = RoutedAlignedMalloc(64, 40);
    EXPECT_EQ(RoutedExpand(aligned, 20), aligned);
    EXPECT_EQ(RoutedSize(aligned), 20u);
    EXPECT_EQ(RoutedExpand(aligned, 40), aligned);
    EXPECT_EQ(RoutedSize(aligned), 40u);
    EXPECT_EQ(RoutedExpand(aligned, AlignedBlockRoom(aligned) + 1), nullptr);
    RoutedFree(aligned);
}

TEST(AlignedBlocks, FreeBlockBlockSizeAndReallocateOfANamedHeapTakeThem) {
    NH_Heap heap; // released with all it holds at the end
    void* block = AllocateAligned(heap, 100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Address(block) % 64, 0u);
    EXPECT_EQ(ChunkOf(AlignedBlockBase(block))->heap, &heap);
    EXPECT_EQ(BlockSize(block), 100u);
    Fill(block, 100, 6);
    void* moved = heap.GrowBy(block, 2900);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(BlockSize(moved), 3000u);
    EXPECT_TRUE(HoldsFill(moved, 100, 6));
    FreeBlock(moved);
    block = AllocateAligned(heap, 40, 32);
    void* base = AlignedBlockBase(block);
    const uint32_t baseSize = BlockSize(base);
    FreeBlock(block);
    EXPECT_EQ(heap.Allocate(baseSize), base);
    FreeBlock(base);
}

TEST(AlignedBlocks, ALargeBlockKeepsNoSlackBehindTheAlignedBlock) {
    NH_Heap heap;
    void* block = AllocateAligned(heap, 5000, 4096);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Address(block) % 4096, 0u);
    const uintptr_t base = Address(AlignedBlockBase(block));
    EXPECT_EQ(BlockSize(AlignedBlockBase(block)), Address(block) - base + 5000);
    EXPECT_EQ(AlignedBlockRoom(block), 5000u);
    FreeBlock(block);
}

} // namespace
