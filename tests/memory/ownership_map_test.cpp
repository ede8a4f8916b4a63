/*
 * Checks which addresses the ownership map reports as heap memory. Chunk and region reservations
 * must be covered from start to end while held, and be forgotten on release.
 */
#include "heap_test_support.h"

#include "framework/memory/ownership_map.h"

#include <gtest/gtest.h>

namespace {

// Stands for static storage, next to the null pointer and a stack variable.
int StaticVariable;

// Probes every 64 KiB and then the last byte, since end itself lies outside the range.
void ExpectOwnedThroughout(uintptr_t start, uintptr_t end) {
    for (uintptr_t at = start; at < end; at += 64 * 1024)
        EXPECT_TRUE(IsHeapAddress(reinterpret_cast<void*>(at))) << std::hex << at;
    EXPECT_TRUE(IsHeapAddress(reinterpret_cast<void*>(end - 1)));
}

TEST(OwnershipMap, OtherMemoryIsNotTheHeaps) {
    int local = 0;
    EXPECT_FALSE(IsHeapAddress(nullptr));
    EXPECT_FALSE(IsHeapAddress(&StaticVariable));
    EXPECT_FALSE(IsHeapAddress(&local));
}

TEST(OwnershipMap, ChunksAndRegionsAreTheHeapsUntilReleased) {
    NH_Heap heap;
    void* small = heap.Allocate(10);
    void* large = heap.Allocate(3 * 1024 * 1024);
    const ChunkHeader* chunk = heap.CurrentChunk();
    const RegionHeader* region = heap.NewestRegion();
    ExpectOwnedThroughout(Address(chunk), chunk->reservationEnd);
    ExpectOwnedThroughout(region->Start(), region->reservationEnd);
    EXPECT_TRUE(IsHeapAddress(small));
    EXPECT_TRUE(IsHeapAddress(large));

    // The bounds are copied first, because the region's header must not be read after its release.
    const uintptr_t regionStart = region->Start();
    const uintptr_t regionEnd = region->reservationEnd;
    FreeBlock(large);
    for (uintptr_t at = regionStart; at < regionEnd; at += 64 * 1024)
        EXPECT_FALSE(IsHeapAddress(reinterpret_cast<void*>(at)));
    // Freeing the large block already gave up its region, while the small block's chunk stays
    // owned until this call.
    heap.ReleaseAll();
    EXPECT_FALSE(IsHeapAddress(small));
}

} // namespace
