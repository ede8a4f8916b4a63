/*
 * Checks how an NH_Heap begins and ends in each kind of place: on the stack, inside a block of
 * another heap, from `new`, and in static storage. Two small and large blocks stand for what a
 * heap holds, and their chunk and region addresses are looked up again after the destructor. A
 * heap outside static storage gives its memory back there, while one inside keeps it until
 * ReleaseAll. The tests that build in StaticStorage share that one buffer, so each releases its
 * heap's memory and then zeroes the bytes. The last tests check the flags and places of the
 * program's global heaps.
 */
#include "heap_census.h"
#include "heap_test_support.h"

#include "framework/memory/one_size_heap.h"
#include "framework/memory/ownership_map.h"
#include "framework/objects/slot_sequence.h"
#include "framework/strings/tstring.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// Static storage for heaps that the tests build, start and destroy
// themselves; zero until a test uses it.
alignas(NH_Heap) uint8_t StaticStorage[sizeof(NH_Heap)];

// A heap before its constructor or after its destructor.
KV_HEAP_ANY_LIFETIME void* AllocateOutsideLifetime(NH_Heap* heap, uint32_t size) {
    return heap->Allocate(size);
}

KV_HEAP_ANY_LIFETIME uint32_t FlagsOutsideLifetime(const NH_Heap* heap) {
    return heap->Flags();
}

KV_HEAP_ANY_LIFETIME void ReleaseAllOutsideLifetime(NH_Heap* heap) {
    // The qualified name calls NH_Heap's own function directly, with no virtual lookup through an
    // object that is not within its lifetime.
    heap->NH_Heap::ReleaseAll();
}

struct Reservations {
    const void* chunk;
    const void* region;
};

// 100 bytes fit a slot in a chunk, while 5000 are beyond the small limit of 1016 and need a
// region. The two blocks stay allocated, so memory that disappears later was given back by the
// heap as a whole and not by single frees.
Reservations UseSmallAndLarge(NH_Heap& heap) {
    heap.Allocate(100);
    heap.Allocate(5000);
    return {heap.CurrentChunk(), heap.NewestRegion()};
}

TEST(HeapLifecycle, AHeapOnTheStackReleasesItsMemoryWhenDestroyed) {
    // Declared outside the inner block so that the addresses can still be looked up once the heap
    // is gone.
    Reservations used;
    {
        NH_Heap heap;
        EXPECT_EQ(heap.Flags(), HeapLocked | HeapGeneralMark);
        used = UseSmallAndLarge(heap);
        EXPECT_TRUE(IsHeapAddress(used.chunk));
        EXPECT_TRUE(IsHeapAddress(used.region));
    }
    EXPECT_FALSE(IsHeapAddress(used.chunk));
    EXPECT_FALSE(IsHeapAddress(used.region));
}

TEST(HeapLifecycle, AHeapInsideABlockOfAnotherHeapReleasesItsMemory) {
    void* storage = StringHeap.Allocate(sizeof(NH_Heap));
    auto* heap = new (storage) NH_Heap;
    // The same default constructor sets HeapStatic in StaticStorage but not here: the flag follows
    // from where the object lies.
    EXPECT_FALSE(heap->Flags() & HeapStatic);
    const Reservations used = UseSmallAndLarge(*heap);
    // The destructor must run before FreeBlock: it ends only the inner heap, and the storage is
    // still a live block of StringHeap until the last line returns it.
    heap->~NH_Heap();
    EXPECT_FALSE(IsHeapAddress(used.chunk));
    EXPECT_FALSE(IsHeapAddress(used.region));
    FreeBlock(storage);
}

TEST(HeapLifecycle, ANewHeapLivesInStringHeapAndDeleteFreesIt) {
    NH_Heap* heap = new NH_Heap;
    EXPECT_EQ(ChunkOf(heap)->heap, &StringHeap);
    EXPECT_FALSE(heap->Flags() & HeapStatic);
    const Reservations used = UseSmallAndLarge(*heap);
    const FreeSlot* slot = SlotHeaderOf(heap);
    delete heap;
    EXPECT_FALSE(IsHeapAddress(used.chunk));
    EXPECT_TRUE(slot->header.flags & kFreeSlotFlag);
}

TEST(HeapLifecycle, AHeapInStaticStorageKeepsItsMemoryAndStaysUsable) {
    auto* heap = new (StaticStorage) NH_Heap;
    EXPECT_EQ(heap->Flags(), HeapLocked | HeapGeneralMark | HeapStatic);
    // Allocated before the destructor runs and freed after it, to try a late free.
    void* kept = heap->Allocate(100);
    const Reservations used = UseSmallAndLarge(*heap);
    heap->~NH_Heap();
    EXPECT_TRUE(IsHeapAddress(used.chunk));
    EXPECT_TRUE(IsHeapAddress(used.region));
    // Late frees and allocations still work, without the lock.
    FreeBlock(kept);
    EXPECT_TRUE(SlotHeaderOf(kept)->header.flags & kFreeSlotFlag);
    // The late free put this slot at the head of its class list, and a request of the same size
    // takes the head.
    EXPECT_EQ(AllocateOutsideLifetime(heap, 100), kept);
    // The destructor left the memory reserved, so the test has to return it before it wipes the
    // heap's own record of it.
    ReleaseAllOutsideLifetime(heap);
    EXPECT_FALSE(IsHeapAddress(used.chunk));
    std::memset(StaticStorage, 0, sizeof StaticStorage);
}

TEST(HeapLifecycle, AHeapStartedBeforeItsConstructorKeepsWhatItServed) {
    // No constructor has run: the zero bytes are the whole heap, and the first Allocate has to
    // start it. A heap started this way also has zero fill.
    auto* early = reinterpret_cast<NH_Heap*>(StaticStorage);
    auto* small = static_cast<uint8_t*>(AllocateOutsideLifetime(early, 40));
    auto* large = static_cast<uint8_t*>(AllocateOutsideLifetime(early, 3000));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(FlagsOutsideLifetime(early),
              HeapLocked | HeapZeroFill | HeapGeneralMark | HeapStatic);
    EXPECT_TRUE(AllZero(small, 40));
    EXPECT_TRUE(AllZero(large, 3000));
    Fill(small, 40, 5);
    Fill(large, 3000, 6);

    // The constructor meets a heap that is already serving. It must keep the chunk, the large
    // block and their contents, and change only the flags.
    auto* heap = new (StaticStorage) NH_Heap;
    EXPECT_EQ(heap->Flags(), HeapLocked | HeapGeneralMark | HeapStatic);
    EXPECT_TRUE(HoldsFill(small, 40, 5));
    EXPECT_TRUE(HoldsFill(large, 3000, 6));
    EXPECT_EQ(ChunkOf(small), heap->CurrentChunk());
    EXPECT_EQ(LargeHeaderOf(large)->heap, heap);
    FreeBlock(small);
    EXPECT_EQ(heap->Allocate(40), small);
    // Zero fill ended with the constructor: past the free-list links the old
    // bytes are still there.
    EXPECT_TRUE(HoldsFill(small + 8, 32, 5 + 8));
    EXPECT_TRUE(TakeCensus(*heap).faults.empty());

    // Needed before the destructor, which in static storage would leave the chunk and the region
    // reserved.
    heap->ReleaseAll();
    heap->~NH_Heap();
    std::memset(StaticStorage, 0, sizeof StaticStorage);
}

// A second initialisation can take away the lock or zero fill and can add never-free, but it
// cannot add zero fill. Locked with zero fill, then locked alone, ends as locked alone.
struct AdjustCase {
    const char* name;
    uint32_t built;  // constructor flags
    uint32_t again;  // flags of the second initialisation
    uint32_t result; // flags afterwards (HeapGeneralMark and HeapStatic aside)
};

TEST(HeapLifecycle, InitialisingAStartedStaticHeapAgainOnlyAdjustsIt) {
    const AdjustCase cases[] = {
        {"dropping the lock", HeapLocked, 0, 0},
        {"keeping the lock", HeapLocked, HeapLocked, HeapLocked},
        {"dropping zero fill", HeapLocked | HeapZeroFill, HeapLocked, HeapLocked},
        {"zero fill is never added", HeapLocked, HeapLocked | HeapZeroFill, HeapLocked},
        {"adding never-free", HeapLocked, HeapLocked | HeapNeverFree, HeapLocked | HeapNeverFree},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* heap = new (StaticStorage) InspectableHeap(c.built);
        void* block = heap->Allocate(10);
        // False means that the running heap was adjusted; a heap set up afresh returns true.
        EXPECT_FALSE(heap->InitialiseAgain(c.again));
        EXPECT_EQ(heap->Flags(), c.result | HeapGeneralMark | HeapStatic);
        EXPECT_EQ(heap->NeverFreeWord() != 0, (c.result & HeapNeverFree) != 0);
        // The chunk that served the block is still current, so the second call did not reset the
        // heap.
        EXPECT_EQ(ChunkOf(block), heap->CurrentChunk());
        heap->ReleaseAll();
        heap->~InspectableHeap();
        std::memset(StaticStorage, 0, sizeof StaticStorage);
    }
}

TEST(HeapLifecycle, AHeapOutsideStaticStorageIsInitialisedFreshAgain) {
    InspectableHeap heap(HeapLocked | HeapZeroFill);
    // On the stack nothing carries over: the flags afterwards are exactly those passed, without
    // the lock, zero fill or HeapGeneralMark.
    EXPECT_TRUE(heap.InitialiseAgain(HeapNeverFree));
    EXPECT_EQ(heap.Flags(), HeapNeverFree);
}

TEST(HeapInstances, TheGeneralHeapsLiveInStaticStorageAndLock) {
    const NH_Heap* heaps[] = {&UnusedGeneralHeap, &DefaultHeap, &StringHeap, &SpareGeneralHeap,
                              &SecondSpareGeneralHeap};
    for (const NH_Heap* heap : heaps)
        EXPECT_EQ(heap->Flags(), HeapLocked | HeapGeneralMark | HeapStatic);
}

TEST(HeapInstances, TheOneSizeHeapHasItsBlockSizeAndNoBlocks) {
    EXPECT_EQ(OneSizeHeap.Flags(), HeapLocked | HeapStatic);
    EXPECT_EQ(OneSizeHeap.FixedBlockSize(), 64u);
    // Holds only as long as nothing in the test program has allocated from OneSizeHeap before.
    EXPECT_EQ(OneSizeHeap.FreeList(), nullptr);
    EXPECT_EQ(OneSizeHeap.CurrentChunk(), nullptr);
    NH_HeapOneSize local;
    EXPECT_EQ(local.Flags(), HeapLocked);
    EXPECT_EQ(local.FixedBlockSize(), 64u);
}

TEST(HeapInstances, StringsLiveInStringHeapAndSequencesInTheCurrentHeap) {
    TString<char> text("a text that needs a buffer of its own");
    EXPECT_EQ(ChunkOf(text.Text())->heap, &StringHeap);
    TSlotSequence sequence(4, 4);
    sequence.Append(1);
    EXPECT_EQ(ChunkOf(sequence.Items())->heap, &DefaultHeap);
}

} // namespace
