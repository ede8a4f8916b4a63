/*
 * Calls the Routed* functions directly and then, where AllocationRoutingInstalled() is true,
 * checks that malloc, realloc, calloc, operator new and the standard containers reach the same
 * heaps. Results are judged by address, recorded size and fill patterns. Large blocks are also
 * looked up in the allocated lists of DefaultHeap and its arenas, once the calling thread's cache
 * has been handed back. Foreign memory is a static array, a page committed by the test, or a
 * ForeignBlock.
 */
#include "heap_test_support.h"

#include "framework/memory/ownership_map.h"
#include "framework/memory/routing.h"
#include "framework/memory/thread_cache.h"
#include "framework/platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Compares addresses and never reads through block, so it can be asked about a block that has
// already been freed.
bool OnAllocatedList(const NH_Heap& heap, const void* block) {
    for (const LargeBlockHeader* header = heap.AllocatedLargeBlocks(); header;
         header = header->next) {
        // A large block starts right behind its header, so header + 1 is the address its caller
        // holds.
        if (header + 1 == block)
            return true;
    }
    return false;
}

// A block in the calling thread's cache is freed: the cache goes back first.
// The calling thread's cache may hand out a large block that one of
// DefaultHeap's arenas carved.
bool AllocatedInDefaultHeap(const void* block) {
    ReturnThreadCache();
    if (OnAllocatedList(DefaultHeap, block))
        return true;
    for (const NH_Heap& arena : DefaultHeapArenas) {
        if (OnAllocatedList(arena, block))
            return true;
    }
    return false;
}

// A block that the heaps did not hand out: one of the run time's own heap.
class ForeignBlock {
public:
    explicit ForeignBlock(size_t size) {
#ifdef _WIN32
        // Going to the run time's heap by its handle avoids malloc, which may be routed.
        block_ = HeapAlloc(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, size);
#else
        // With routing installed malloc would return a block of the heaps, so there is no foreign
        // one to give: Get() is null and the test has to skip.
        block_ = AllocationRoutingInstalled() ? nullptr : std::malloc(size);
#endif
    }
    ~ForeignBlock() {
#ifdef _WIN32
        HeapFree(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, block_);
#else
        std::free(block_);
#endif
    }
    void* Get() const {
        return block_;
    }

private:
    void* block_;
};

TEST(RoutedEntryPoints, MallocOfZeroIsNullAndOtherSizesComeFromTheCurrentHeap) {
    EXPECT_EQ(RoutedMalloc(0), nullptr);
    void* block = RoutedMalloc(10);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsHeapAddress(block));
    EXPECT_EQ(ChunkOf(block)->heap, &DefaultHeap);
    EXPECT_EQ(RoutedSize(block), 10u);
    RoutedFree(block);
}

TEST(RoutedEntryPoints, NewOfZeroAndCallocOfZeroGiveDistinctBlocks) {
    void* fromNew = RoutedNew(0);
    void* fromCalloc = RoutedCalloc(0, 1);
    ASSERT_NE(fromNew, nullptr);
    ASSERT_NE(fromCalloc, nullptr);
    EXPECT_NE(fromNew, fromCalloc);
    EXPECT_TRUE(IsHeapAddress(fromNew));
    EXPECT_EQ(RoutedSize(fromCalloc), 0u);
    RoutedFree(fromNew);
    RoutedFree(fromCalloc);
}

TEST(RoutedEntryPoints, CallocZeroesAndRefusesAnOverflowingProduct) {
    void* dirty = RoutedMalloc(100);
    Fill(dirty, 100, 1);
    RoutedFree(dirty);
    // 25 * 4 asks for the same 100 bytes again. Getting the dirty block back proves that the zeros
    // were written by this call and were not just fresh memory.
    void* zeroed = RoutedCalloc(25, 4);
    EXPECT_EQ(zeroed, dirty);
    EXPECT_TRUE(AllZero(zeroed, 100));
    RoutedFree(zeroed);
    // The product is 0x100010000, which cut to 32 bits would be a plausible 0x10000. Null is
    // expected even where size_t could hold the full value.
    EXPECT_EQ(RoutedCalloc(0x10000, 0x10001), nullptr);
    EXPECT_EQ(RoutedCalloc(SIZE_MAX, 2), nullptr);
}

TEST(RoutedEntryPoints, FreeIgnoresNullAndForeignBlocks) {
    RoutedFree(nullptr);
    static uint8_t foreign[64] = {1, 2, 3};
    foreign[63] = 0x01; // a flag byte that would mean "large"
    RoutedFree(foreign + 8);
    EXPECT_EQ(foreign[0], 1);
    EXPECT_EQ(foreign[63], 0x01);
}

TEST(RoutedEntryPoints, ReallocOfOwnedAndNullBlocks) {
    EXPECT_EQ(RoutedRealloc(nullptr, 0), nullptr);
    void* block = RoutedRealloc(nullptr, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(RoutedSize(block), 10u);
    Fill(block, 10, 2);
    // Growing from 10 to 2000 bytes moves from a small block to a large one, which the allocated
    // lists can show; only the first 10 bytes have defined contents.
    void* grown = RoutedRealloc(block, 2000);
    EXPECT_TRUE(HoldsFill(grown, 10, 2));
    EXPECT_EQ(RoutedSize(grown), 2000u);
    EXPECT_TRUE(AllocatedInDefaultHeap(grown));
    EXPECT_EQ(RoutedRealloc(grown, 0), nullptr);
    EXPECT_FALSE(AllocatedInDefaultHeap(grown));
}

TEST(RoutedEntryPoints, ReallocOfAForeignBlockCopiesItAndLeavesIt) {
    ForeignBlock foreign(200);
    if (!foreign.Get())
        GTEST_SKIP() << "every C library block is the heaps' here";
    Fill(foreign.Get(), 200, 3);
    // Unlike for an owned block, size 0 must not free this one: it is read again below.
    EXPECT_EQ(RoutedRealloc(foreign.Get(), 0), nullptr);
    void* copy = RoutedRealloc(foreign.Get(), 100);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(IsHeapAddress(copy));
    EXPECT_EQ(RoutedSize(copy), 100u);
    EXPECT_TRUE(HoldsFill(copy, 100, 3));
    EXPECT_TRUE(HoldsFill(foreign.Get(), 200, 3));
    RoutedFree(foreign.Get()); // stays allocated in the run time
    EXPECT_TRUE(HoldsFill(foreign.Get(), 200, 3));
    // The run time may round the size up; up to 16 bytes beyond the 200 asked for are accepted.
    EXPECT_GE(RoutedSize(foreign.Get()), 200u);
    EXPECT_LE(RoutedSize(foreign.Get()), 216u);
    RoutedFree(copy);
}

TEST(RoutedEntryPoints, AForeignCopyStopsAtTheEndOfItsMemory) {
    const platform::MemoryGeometry geometry = platform::QueryMemoryGeometry();
    auto* area = static_cast<uint8_t*>(platform::ReserveAddressSpace(geometry.granularity, false));
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(platform::CommitAddressSpace(area, geometry.pageSize, false));
    // Only the first page is committed and these are its last 10 bytes, so 90 of the 100 bytes
    // asked for below would lie beyond it.
    uint8_t* nearEnd = area + geometry.pageSize - 10;
    Fill(nearEnd, 10, 4);
    void* copy = RoutedRealloc(nearEnd, 100); // the next page is not readable
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(HoldsFill(copy, 10, 4));
    RoutedFree(copy);
    platform::ReleaseAddressSpace(area, geometry.pageSize, geometry.granularity);
}

TEST(RoutedEntryPoints, SizeOfNullIsMinusOne) {
    EXPECT_EQ(RoutedSize(nullptr), static_cast<size_t>(-1));
}

// Values the compiler cannot see through, so that it keeps every call and
// leaves the heap's header in front of a block to the heap.
volatile size_t Zero = 0;
volatile size_t Ten = 10;

void* Opaque(void* block) {
    // The empty assembly names block as read and written, so the compiler must forget that the
    // pointer came from an allocation call and what it knew of its size.
    asm volatile("" : "+r"(block));
    return block;
}

size_t RunTimeSize(void* block) {
#ifdef _WIN32
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

TEST(AllocationRouting, TheRunTimesEntryPointsReachTheHeaps) {
    if (!AllocationRoutingInstalled())
        GTEST_SKIP() << "this build leaves the allocator to the sanitizer";
    EXPECT_EQ(std::malloc(Zero), nullptr);
    void* block = Opaque(std::malloc(Ten));
    EXPECT_TRUE(IsHeapAddress(block));
    EXPECT_EQ(ChunkOf(block)->heap, &DefaultHeap);
    EXPECT_EQ(RunTimeSize(block), 10u);
    block = Opaque(std::realloc(block, 3000));
    EXPECT_TRUE(IsLarge(block));
    EXPECT_EQ(RunTimeSize(block), 3000u);
    EXPECT_TRUE(AllocatedInDefaultHeap(block));
    std::free(block);
    EXPECT_FALSE(AllocatedInDefaultHeap(block));
    void* zeroed = Opaque(std::calloc(Zero, 1));
    EXPECT_TRUE(IsHeapAddress(zeroed));
    std::free(zeroed);
}

TEST(AllocationRouting, OperatorNewAndTheStandardContainersReachTheHeaps) {
    if (!AllocationRoutingInstalled())
        GTEST_SKIP() << "this build leaves the allocator to the sanitizer";
    auto number = std::make_unique<int>(5);
    EXPECT_TRUE(IsHeapAddress(number.get()));
    std::vector<double> values(1000);
    EXPECT_TRUE(IsHeapAddress(values.data()));
    EXPECT_EQ(BlockSize(values.data()), 8000u);
    // 100 characters are too many for a string's inline storage, so the text needs an allocation.
    std::string text(100, 'x');
    EXPECT_TRUE(IsHeapAddress(text.data()));
}

} // namespace
