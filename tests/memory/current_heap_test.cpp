/*
 * Checks that CurrentHeap names DefaultHeap on the calling thread and on a new one, and that an
 * allocation naming no heap is served from there.
 */
#include "framework/memory/heap.h"
#include "framework/memory/routing.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Seen {
    NH_Heap* first = nullptr;
    NH_Heap* second = nullptr;
    NH_AHeap* unnamedAllocation = nullptr;
};

Seen LookAtCurrentHeap() {
    Seen seen;
    seen.first = CurrentHeap();
    seen.second = CurrentHeap();
    void* block = RoutedMalloc(24);
    // The owner is read from the chunk header while the block is still live, so this must come
    // before the free.
    seen.unnamedAllocation = ChunkOf(block)->heap;
    RoutedFree(block);
    return seen;
}

TEST(CurrentHeap, EveryThreadUsesDefaultHeap) {
    Seen onThisThread = LookAtCurrentHeap();
    Seen onNewThread;
    std::thread([&] { onNewThread = LookAtCurrentHeap(); }).join();
    for (const Seen& seen : {onThisThread, onNewThread}) {
        EXPECT_EQ(seen.first, &DefaultHeap);
        EXPECT_EQ(seen.second, &DefaultHeap);
        EXPECT_EQ(seen.unnamedAllocation, &DefaultHeap);
    }
}

} // namespace
