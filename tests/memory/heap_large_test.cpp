/*
 * Tests how a heap serves, merges, splits, grows and releases blocks too big for a slot. Each test
 * builds its own NH_Heap, so addresses and sizes follow from its few requests alone and can be
 * checked to the byte. Most of the arithmetic rests on a 32-byte region header, 96 bytes of
 * overhead per block and memory committed in steps of 4096 bytes. Many tests end with TakeCensus,
 * which confirms that lists, tags and counts still agree after the operation.
 */
#include "heap_census.h"
#include "heap_test_support.h"

#include "framework/memory/ownership_map.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kMiB = 1024 * 1024;

// The request whose block needs exactly `need` bytes (need - 64 - 32 data).
constexpr uint32_t RequestFor(uint32_t need) {
    // Exact only when need is a multiple of 32, as block sizes are; below 96 the unsigned
    // subtraction would wrap.
    return need - 96;
}

// The whole block with its overhead, unlike BlockSize, which gives the bytes requested.
uint32_t SizeOfBlock(const void* block) {
    return BlockBytes(LargeBlockFor(block));
}

// Leaves the heap's region with a free block of 15200 bytes after a first
// block of 1152 that keeps the region alive.
void PrepareWideFreeBlock(NH_Heap& heap) {
    heap.Allocate(1017);
    FreeBlock(heap.Allocate(RequestFor(12288)));
    // The region header, the first block and this one fill four pages: 32 + 1152 + 15200 = 16384.
    // The freed block has merged with the free space behind it.
    ASSERT_EQ(heap.FreeLargeBlocks()->sizeWord, 15200u | kFreeBlockBit);
}

TEST(HeapLargeBlocks, TheFirstLargeRequestMakesARegionOfOneMiB) {
    NH_Heap heap;
    void* block = heap.Allocate(1017);
    const RegionHeader* region = heap.NewestRegion();
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->Start() % (64 * 1024), 0u);
    // 32 bytes of region header, then 64 bytes of the block before its data.
    EXPECT_EQ(Address(block), region->Start() + 96);
    EXPECT_EQ(region->commitEnd, region->Start() + 4096);
    EXPECT_EQ(region->reservationEnd, region->Start() + kMiB);
    EXPECT_EQ(region->allocatedCount, 1u);
    EXPECT_EQ(SizeOfBlock(block), 1152u);
    EXPECT_EQ(BlockFlags(block), kLargeBlockFlag);
    EXPECT_EQ(LargeHeaderOf(block)->heap, &heap);
    EXPECT_EQ(heap.AllocatedLargeBlocks(), LargeHeaderOf(block));

    const LargeBlock* rest = heap.FreeLargeBlocks();
    ASSERT_NE(rest, nullptr);
    // The rest starts at offset 1184 and has 2912 bytes, so it ends at 4096, right at the commit
    // end, where its closing tag is read below.
    EXPECT_EQ(Address(rest), region->Start() + 32 + 1152);
    EXPECT_EQ(rest->sizeWord, (4064u - 1152u) | kFreeBlockBit);
    EXPECT_EQ(*TagBefore(region->commitEnd), rest->sizeWord);
    EXPECT_EQ(rest->links.next, nullptr);
}

TEST(HeapLargeBlocks, ARequestBeyondOneMiBMakesALargerRegion) {
    NH_Heap heap;
    void* block = heap.Allocate(RequestFor(kMiB));
    const RegionHeader* region = heap.NewestRegion();
    EXPECT_EQ(SizeOfBlock(block), kMiB);
    // With the 32-byte region header, a block of 1 MiB no longer fits a reservation of 1 MiB, and
    // it spills 32 bytes into one more page.
    EXPECT_EQ(region->reservationEnd - region->Start(), 2 * kMiB);
    EXPECT_EQ(region->commitEnd - region->Start(), kMiB + 4096);
}

// Three neighbours a, b, c in one region; c keeps the region alive.
struct Neighbours {
    explicit Neighbours(NH_Heap& heap)
        : a(heap.Allocate(2000)), b(heap.Allocate(2000)), c(heap.Allocate(2000)) {}
    // Members are initialised in the order they are declared, so this order makes a the first
    // block and c the last.
    void* a;
    void* b;
    void* c;
};

TEST(HeapLargeBlocks, FreedNeighboursMergeInEitherOrder) {
    // Freeing a first makes b merge with the free block before it; freeing b first makes a merge
    // with the one after it. Both must leave one block that starts at a.
    for (bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "a then b" : "b then a");
        NH_Heap heap;
        Neighbours blocks(heap);
        const LargeBlock* start = LargeBlockFor(blocks.a);
        const uint32_t total = SizeOfBlock(blocks.a) + SizeOfBlock(blocks.b);
        ASSERT_EQ(LargeBlockFor(blocks.b), BlockAt(Address(start) + SizeOfBlock(blocks.a)));
        FreeBlock(aFirst ? blocks.a : blocks.b);
        FreeBlock(aFirst ? blocks.b : blocks.a);
        EXPECT_EQ(start->sizeWord, total | kFreeBlockBit);
        EXPECT_EQ(*TagBefore(Address(start) + total), total | kFreeBlockBit);
        const HeapCensus census = TakeCensus(heap);
        EXPECT_TRUE(census.faults.empty());
        EXPECT_EQ(census.allocatedLarge, 1u);
        EXPECT_EQ(census.freeLarge, 2u); // the merged pair and the rest after c
    }
}

TEST(HeapLargeBlocks, TheNewestSmallRegionStaysWhenEmpty) {
    NH_Heap heap;
    void* block = heap.Allocate(1017);
    const RegionHeader* region = heap.NewestRegion();
    FreeBlock(block);
    EXPECT_EQ(heap.NewestRegion(), region);
    EXPECT_TRUE(IsHeapAddress(region));
    ASSERT_NE(heap.FreeLargeBlocks(), nullptr);
    // One free block covers the whole page but for the region header: 4096 - 32 = 4064.
    EXPECT_EQ(heap.FreeLargeBlocks()->sizeWord, 4064u | kFreeBlockBit);
    EXPECT_EQ(heap.FreeLargeBlocks()->links.next, nullptr);
    EXPECT_EQ(heap.Allocate(1017), block);
}

TEST(HeapLargeBlocks, AnEmptyRegionWithMoreCommittedIsReleased) {
    NH_Heap heap;
    // The block and the 32-byte region header commit exactly 68 KiB, one page more than the 64 KiB
    // an empty newest region may keep.
    void* block = heap.Allocate(RequestFor(68 * 1024 - 32));
    const RegionHeader* region = heap.NewestRegion();
    EXPECT_EQ(region->commitEnd - region->Start(), 68u * 1024);
    FreeBlock(block);
    EXPECT_EQ(heap.NewestRegion(), nullptr);
    EXPECT_EQ(heap.FreeLargeBlocks(), nullptr);
    // The region is gone by now, so its pointer serves only as an address and must not be
    // dereferenced.
    EXPECT_FALSE(IsHeapAddress(region));
}

TEST(HeapLargeBlocks, AnOlderEmptyRegionIsReleasedHoweverSmall) {
    NH_Heap heap;
    void* small = heap.Allocate(1017);
    const RegionHeader* older = heap.NewestRegion();
    // Two MiB can't fit the first region's reservation of 1 MiB, so a second region becomes the
    // newest and the small one the older.
    void* huge = heap.Allocate(2 * kMiB);
    ASSERT_NE(heap.NewestRegion(), older);
    FreeBlock(small);
    EXPECT_FALSE(IsHeapAddress(older));
    EXPECT_EQ(heap.NewestRegion()->next, nullptr);
    FreeBlock(huge);
    EXPECT_EQ(heap.NewestRegion(), nullptr);
}

TEST(HeapLargeBlocks, ARegionGrowsByCommitmentWhenNothingFits) {
    NH_Heap heap;
    void* a = heap.Allocate(3000);
    const RegionHeader* region = heap.NewestRegion();
    void* b = heap.Allocate(3000);
    EXPECT_EQ(heap.NewestRegion(), region);
    // Two blocks of at least 3104 bytes and the header need 6240 bytes: more than one page, less
    // than two.
    EXPECT_EQ(region->commitEnd - region->Start(), 8192u);
    EXPECT_EQ(Address(b), Address(a) + SizeOfBlock(a));
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
}

struct GrowthCase {
    const char* name;
    uint32_t first; // request of the block to grow
};

TEST(HeapLargeBlocks, TheLastBlockOfARegionGrowsInPlace) {
    // A 4064-byte block and the header fill the first page exactly, leaving nothing behind the
    // block; the request of 2000 leaves a free rest there. Growth has to extend the commitment in
    // both cases.
    const GrowthCase cases[] = {
        {"followed by the commit end", RequestFor(4064)},
        {"followed by a free block", 2000},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        NH_Heap heap;
        void* block = heap.Allocate(c.first);
        Fill(block, c.first, 3);
        void* grown = heap.Reallocate(block, 100000);
        EXPECT_EQ(grown, block);
        EXPECT_EQ(BlockSize(grown), 100000u);
        EXPECT_GE(SizeOfBlock(grown), 100000u + 64);
        EXPECT_TRUE(HoldsFill(grown, c.first, 3));
        EXPECT_TRUE(TakeCensus(heap).faults.empty());
    }
}

TEST(HeapLargeBlocks, ABlockWithAnAllocatedNeighbourMovesWithItsData) {
    NH_Heap heap;
    Neighbours blocks(heap);
    Fill(blocks.a, 2000, 9);
    void* moved = heap.Reallocate(blocks.a, 9000);
    EXPECT_NE(moved, blocks.a);
    EXPECT_EQ(BlockSize(moved), 9000u);
    EXPECT_TRUE(HoldsFill(moved, 2000, 9));
    EXPECT_TRUE(IsFreeBlock(LargeBlockFor(blocks.a)));
    // The moved block's header must stand right after b's, linked both ways; putting it at the
    // front of the list would fail here.
    EXPECT_EQ(LargeHeaderOf(blocks.b)->next, LargeHeaderOf(moved));
    EXPECT_EQ(LargeHeaderOf(moved)->previous, LargeHeaderOf(blocks.b));
    const HeapCensus census = TakeCensus(heap);
    EXPECT_TRUE(census.faults.empty());
    EXPECT_EQ(census.allocatedLarge, 3u);
}

// A block that leaves its region to grow gets a region with room beyond it:
// doubling twice more keeps it where it is.
TEST(HeapLargeBlocks, ABlockThatMovedToGrowDoublesInPlaceAfterwards) {
    NH_Heap heap;
    Neighbours blocks(heap);
    // Block b stands right behind a, so a can't grow where it is.
    void* moved = heap.Reallocate(blocks.a, 2 * kMiB);
    ASSERT_NE(moved, blocks.a);
    Fill(moved, 2 * kMiB, 5);
    for (uint32_t size : {4 * kMiB, 8 * kMiB}) {
        void* grown = heap.Reallocate(moved, size);
        EXPECT_EQ(grown, moved) << size;
        EXPECT_EQ(BlockSize(grown), size);
    }
    // Only the first 2 MiB were filled; what growth added has no defined content to check.
    EXPECT_TRUE(HoldsFill(moved, 2 * kMiB, 5));
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
}

TEST(HeapLargeBlocks, ShrinkingSplitsOffOnlyRestsOfTheSmallestBlock) {
    NH_Heap heap;
    // Blocks cut from a wide free block leave a rest big enough to split off, so they get exactly
    // the size they need.
    PrepareWideFreeBlock(heap);
    void* block = heap.Allocate(3000); // 3104-byte block
    heap.Allocate(2000);               // an allocated neighbour
    ASSERT_EQ(SizeOfBlock(block), 3104u);
    // A rest of 480 bytes is too small to be a block, so it stays inside and only the recorded
    // request size changes.
    EXPECT_EQ(heap.Reallocate(block, 2500), block); // would need 2624: rest 480
    EXPECT_EQ(SizeOfBlock(block), 3104u);
    EXPECT_EQ(BlockSize(block), 2500u);

    EXPECT_EQ(heap.Reallocate(block, 1017), block); // needs 1152: rest 1952
    EXPECT_EQ(SizeOfBlock(block), 1152u);
    const LargeBlock* rest = BlockAt(Address(LargeBlockFor(block)) + 1152);
    // 3104 - 1152 = 1952. The allocated neighbour keeps this rest from merging with the free space
    // further on.
    EXPECT_EQ(rest->sizeWord, 1952u | kFreeBlockBit);

    EXPECT_EQ(heap.Reallocate(block, 10), block); // a large block stays large
    EXPECT_TRUE(IsLarge(block));
    EXPECT_EQ(BlockSize(block), 10u);
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
}

TEST(HeapLargeBlocks, ARestSplitOffMergesWithAFreeBlockAfterIt) {
    NH_Heap heap;
    PrepareWideFreeBlock(heap);
    void* block = heap.Allocate(6000); // 6112 bytes
    void* next = heap.Allocate(3000);
    heap.Allocate(3000);
    // Read before the free, while the block still has its own size.
    const uint32_t nextSize = SizeOfBlock(next);
    FreeBlock(next);
    heap.Reallocate(block, 1017);
    const LargeBlock* rest = BlockAt(Address(LargeBlockFor(block)) + 1152);
    // 4960 bytes split off plus the freed neighbour's. The third block stays allocated and keeps
    // the sum from taking in the space behind it.
    EXPECT_EQ(BlockBytes(rest), 6112u - 1152u + nextSize);
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
}

TEST(HeapLargeBlocks, FreesOnANeverFreeHeapChangeNothing) {
    NH_Heap heap(HeapLocked | HeapNeverFree);
    void* block = heap.Allocate(5000);
    FreeBlock(block);
    EXPECT_FALSE(IsFreeBlock(LargeBlockFor(block)));
    EXPECT_EQ(heap.AllocatedLargeBlocks(), LargeHeaderOf(block));
}

TEST(HeapLargeBlocks, ASecondFreeOfTheSameBlockChangesNothing) {
    NH_Heap heap;
    Neighbours blocks(heap);
    FreeBlock(blocks.b);
    // With a and c allocated, b merged with nothing after the first free, so the second one meets
    // b's own block already marked free.
    FreeBlock(blocks.b);
    const HeapCensus census = TakeCensus(heap);
    EXPECT_TRUE(census.faults.empty());
    EXPECT_EQ(census.allocatedLarge, 2u);
}

// A request takes the free block that fits it best, not the last one freed:
// the large one stays whole for a large request.
TEST(HeapLargeBlocks, ARequestTakesTheFreeBlockThatFitsBest) {
    NH_Heap heap;
    void* small = heap.Allocate(RequestFor(2048));
    void* keepApart = heap.Allocate(1017);
    void* large = heap.Allocate(RequestFor(32768));
    void* keepLast = heap.Allocate(1017);
    FreeBlock(small);
    FreeBlock(large);
    // The large block was freed last, so a heap that reused the latest free block would cut it up
    // here and fail the next request for all of its 32768 bytes.
    EXPECT_EQ(heap.Allocate(RequestFor(1920)), small);
    EXPECT_EQ(heap.Allocate(RequestFor(32768)), large);
    EXPECT_TRUE(TakeCensus(heap).faults.empty());
    FreeBlock(keepApart);
    FreeBlock(keepLast);
}

} // namespace
