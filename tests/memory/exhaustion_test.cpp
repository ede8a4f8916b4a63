// The heaps running out of memory: the address space provider refuses every
// reservation and commitment until the new handler is called, which makes
// memory available again (or throws, or is missing).

#include "heap_census.h"
#include "heap_test_support.h"

#include "framework/memory/address_space.h"
#include "framework/memory/routing.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

// Shared by the provider, the handler and the tests. Setting refusing arms the shortage; refused
// and handlerCalls then tell whether it was met and whether the handler was asked for help.
struct Refusals {
    bool refusing = false;
    uint32_t refused = 0;
    uint32_t handlerCalls = 0;
    bool handlerThrows = false;
};

// A global because the provider and the new handler are plain function pointers and have no
// argument that could carry the state.
Refusals refusals;

void* RefusingReserve(uint32_t size, bool uncached) {
    if (refusals.refusing) {
        ++refusals.refused;
        return nullptr;
    }
    return PlatformAddressSpace.reserve(size, uncached);
}

bool RefusingCommit(void* address, uint32_t size, bool uncached) {
    if (refusals.refusing) {
        ++refusals.refused;
        return false;
    }
    return PlatformAddressSpace.commit(address, size, uncached);
}

const AddressSpaceProvider RefusingAddressSpace = {RefusingReserve, RefusingCommit,
                                                   PlatformAddressSpace.release};

// Does not allocate: it runs while the heaps are out of memory.
void MakeMemoryAvailable() {
    ++refusals.handlerCalls;
    // Cleared before the throw, so the provider serves again whichever way the handler ends; a
    // test that wants a second shortage has to set refusing again.
    refusals.refusing = false;
    if (refusals.handlerThrows)
        throw std::bad_alloc();
}

class HeapExhaustion : public ::testing::Test {
protected:
    void SetUp() override {
        refusals = Refusals();
        previousProvider_ = UseAddressSpaceProvider(&RefusingAddressSpace);
        previousHandler_ = std::set_new_handler(MakeMemoryAvailable);
    }
    void TearDown() override {
        refusals.refusing = false;
        std::set_new_handler(previousHandler_);
        UseAddressSpaceProvider(previousProvider_);
    }

    const AddressSpaceProvider* previousProvider_ = nullptr;
    std::new_handler previousHandler_ = nullptr;
};

// A request that needs new address space, after a preparation on the same
// heap that does not.
struct Shortage {
    const char* name;
    std::function<void*(NH_Heap&)> prepare; // returns a block the request resizes, or null
    std::function<void*(NH_Heap&, void*)> request;
};

const Shortage kShortages[] = {
    {"a first chunk", [](NH_Heap&) { return static_cast<void*>(nullptr); },
     [](NH_Heap& heap, void*) { return heap.Allocate(40); }},
    {"the next page of a chunk",
     [](NH_Heap& heap) {
         for (int i = 0; i < 3; ++i)
             heap.Allocate(1016);
         return static_cast<void*>(nullptr);
     },
     [](NH_Heap& heap, void*) { return heap.Allocate(1016); }},
    {"a new chunk after a full one",
     [](NH_Heap& heap) {
         // Uses up the chunk's whole reservation, so the 64th request needs RefusingReserve, where
         // the case before needs only RefusingCommit.
         for (int i = 0; i < 63; ++i)
             heap.Allocate(1016);
         return static_cast<void*>(nullptr);
     },
     [](NH_Heap& heap, void*) { return heap.Allocate(1016); }},
    {"a first region", [](NH_Heap&) { return static_cast<void*>(nullptr); },
     [](NH_Heap& heap, void*) { return heap.Allocate(5000); }},
    {"growing a region",
     [](NH_Heap& heap) {
         // A 3000-byte request takes a block of 3104 bytes, and the first 4096 committed bytes,
         // less a 32-byte region header, hold 4064. At most 960 remain, so the second request must
         // commit more.
         heap.Allocate(3000);
         return static_cast<void*>(nullptr);
     },
     [](NH_Heap& heap, void*) { return heap.Allocate(3000); }},
    {"moving a small block",
     [](NH_Heap& heap) {
         void* block = heap.Allocate(20);
         Fill(block, 20, 8);
         return block;
     },
     [](NH_Heap& heap, void* block) { return heap.Reallocate(block, 5000); }},
    {"resizing a large block",
     [](NH_Heap& heap) {
         void* block = heap.Allocate(3000);
         // An allocated neighbour keeps the first block from growing where it stands, so the
         // resize has to find a new place.
         heap.Allocate(3000);
         Fill(block, 3000, 8);
         return block;
     },
     [](NH_Heap& heap, void* block) { return heap.Reallocate(block, 100000); }},
};

TEST_F(HeapExhaustion, TheNewHandlerIsCalledAndTheRetryWorks) {
    for (const Shortage& shortage : kShortages) {
        SCOPED_TRACE(shortage.name);
        NH_Heap heap;
        void* old = shortage.prepare(heap);
        // Counts start from zero for each shortage, and refusals are armed only now, so that the
        // preparation gets its memory.
        refusals = Refusals();
        refusals.refusing = true;
        void* result = shortage.request(heap, old);
        EXPECT_NE(result, nullptr);
        EXPECT_EQ(refusals.handlerCalls, 1u);
        // Shows that the request really went to the provider; one served from memory the heap
        // already held would prove nothing here.
        EXPECT_GT(refusals.refused, 0u);
        if (old) {
            EXPECT_TRUE(HoldsFill(result, 20, 8));
        }
        EXPECT_TRUE(TakeCensus(heap).faults.empty());
    }
}

TEST_F(HeapExhaustion, AHeapWithoutTheNewHandlerReturnsNull) {
    for (const Shortage& shortage : kShortages) {
        SCOPED_TRACE(shortage.name);
        NH_Heap heap(HeapLocked | HeapNoNewHandler);
        void* old = shortage.prepare(heap);
        refusals = Refusals();
        refusals.refusing = true;
        EXPECT_EQ(shortage.request(heap, old), nullptr);
        EXPECT_EQ(refusals.handlerCalls, 0u);
        // No handler runs to clear the flag here, and without this the next case's preparation
        // would be refused too.
        refusals.refusing = false;
        if (old) {
            EXPECT_TRUE(HoldsFill(old, 20, 8)); // the refused resize left it as it was
        }
        EXPECT_TRUE(TakeCensus(heap).faults.empty());
    }
}

TEST_F(HeapExhaustion, WithoutAnyNewHandlerTheHeapGivesUp) {
    std::set_new_handler(nullptr);
    NH_Heap heap;
    refusals.refusing = true;
    EXPECT_EQ(heap.Allocate(40), nullptr);
    EXPECT_EQ(heap.Allocate(5000), nullptr);
    refusals.refusing = false;
    EXPECT_NE(heap.Allocate(40), nullptr);
}

TEST_F(HeapExhaustion, AThrowingHandlerReachesTheCallerWithNoLockHeld) {
    refusals.handlerThrows = true;
    InspectableHeap heap;
    refusals.refusing = true;
    EXPECT_THROW(heap.Allocate(40), std::bad_alloc);
    // A lock word other than 0 would mean that the exception left while the lock was still held,
    // and later users of the heap would wait for it.
    EXPECT_EQ(heap.OwnLock().word, 0u);
    EXPECT_EQ(GlobalHeapLock.word, 0u);

    void* block = heap.Allocate(3000);
    refusals.refusing = true;
    EXPECT_THROW(heap.Reallocate(block, 500000), std::bad_alloc);
    EXPECT_EQ(heap.OwnLock().word, 0u);
    EXPECT_EQ(BlockSize(block), 3000u);
}

TEST_F(HeapExhaustion, RequestsBeyondThe32BitRangeAreMemoryThatCannotBeFound) {
    NH_Heap heap(HeapLocked | HeapNoNewHandler);
    // Nothing is refused in this test; the sizes alone make the requests fail.
    EXPECT_EQ(heap.Allocate(UINT32_MAX), nullptr);
    // With the 96 bytes a large block adds, this size would wrap in 32 bits to 55, a tiny request
    // that could succeed.
    EXPECT_EQ(heap.Allocate(UINT32_MAX - 40), nullptr);
    void* block = heap.Allocate(10);
    // 10 + (UINT32_MAX - 5) wraps to 4, so an unchecked sum would shrink the block instead of
    // failing.
    EXPECT_EQ(heap.GrowBy(block, UINT32_MAX - 5), nullptr);
    EXPECT_EQ(heap.Reallocate(block, UINT32_MAX), nullptr);
    EXPECT_EQ(BlockSize(block), 10u);
    EXPECT_EQ(refusals.handlerCalls, 0u);

    refusals.handlerThrows = true;
    NH_Heap withHandler;
    // The handler has to throw here: returning would leave the request just as impossible on a
    // retry.
    EXPECT_THROW(withHandler.Allocate(UINT32_MAX), std::bad_alloc);
    EXPECT_EQ(refusals.handlerCalls, 1u);
}

// The routed entry points on DefaultHeap: a request larger than anything it
// holds needs new address space.
constexpr size_t kBeyondAnyFreeBlock = 64 * 1024 * 1024;

TEST_F(HeapExhaustion, TheRoutedEntryPointsTurnTheHandlersExceptionIntoNull) {
    refusals.handlerThrows = true;
    void* small = RoutedMalloc(10);
    refusals.refusing = true;
    EXPECT_EQ(RoutedMalloc(kBeyondAnyFreeBlock), nullptr);
    refusals.refusing = true;
    EXPECT_EQ(RoutedCalloc(kBeyondAnyFreeBlock, 1), nullptr);
    refusals.refusing = true;
    EXPECT_EQ(RoutedRealloc(small, kBeyondAnyFreeBlock), nullptr);
    EXPECT_EQ(RoutedSize(small), 10u);
    refusals.refusing = true;
    EXPECT_THROW(RoutedNew(kBeyondAnyFreeBlock), std::bad_alloc);
    // One call each for malloc, calloc, realloc and new, since the flag was set again before each.
    EXPECT_EQ(refusals.handlerCalls, 4u);
    RoutedFree(small);
}

TEST_F(HeapExhaustion, OperatorNewRaisesBadAllocWhenTheHeapGivesUp) {
    std::set_new_handler(nullptr);
    refusals.refusing = true;
    // With no handler nothing throws on the heap's behalf, so the bad_alloc has to come from
    // RoutedNew itself when the heap gives up.
    EXPECT_THROW(RoutedNew(kBeyondAnyFreeBlock), std::bad_alloc);
    EXPECT_GT(refusals.refused, 0u);
}

} // namespace
