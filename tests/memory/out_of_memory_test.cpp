// The process's out-of-memory behaviour end to end: address space refused by
// the platform, the heaps' exhaustion procedure, the framework's new handler.

#include "framework/memory/address_space.h"
#include "framework/memory/heap.h"
#include "framework/memory/routing.h"
#include "framework/threads/exception.h"
#include "framework/threads/out_of_memory.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

void* RefuseReservation(uint32_t, bool) {
    return nullptr;
}
bool RefuseCommitment(void*, uint32_t, bool) {
    return false;
}

// While alive, the platform gives the heaps no new address space.
class RefusedAddressSpace {
public:
    RefusedAddressSpace() {
        provider_ = {RefuseReservation, RefuseCommitment, PlatformAddressSpace.release};
        previous_ = UseAddressSpaceProvider(&provider_);
    }
    ~RefusedAddressSpace() { UseAddressSpaceProvider(previous_); }

private:
    AddressSpaceProvider provider_;
    const AddressSpaceProvider* previous_;
};

// Larger than any region the heaps already hold, so it needs a new reservation.
constexpr uint32_t kHugeRequest = 256u << 20;

TEST(OutOfMemory, TheFrameworkHandlerIsInstalledAtStartUp) {
    EXPECT_EQ(std::get_new_handler(), &OutOfMemoryHandler);
}

TEST(OutOfMemory, RefusedAddressSpaceRaisesTheOutOfMemoryException) {
    RefusedAddressSpace refused;
    try {
        DefaultHeap.Allocate(kHugeRequest);
        FAIL() << "the allocation was served";
    } catch (const TException& error) {
        ASSERT_NE(error.Message(), nullptr);
        EXPECT_EQ(Show(*error.Message()), "Out of memory");
        EXPECT_EQ(error.Code(), 0);
    }
}

TEST(OutOfMemory, RoutedEntryPointsTurnTheExceptionIntoNull) {
    void* kept = RoutedMalloc(100);
    ASSERT_NE(kept, nullptr);
    std::memset(kept, 0x5A, 100);
    {
        RefusedAddressSpace refused;
        EXPECT_EQ(RoutedMalloc(kHugeRequest), nullptr);
        EXPECT_EQ(RoutedCalloc(1, kHugeRequest), nullptr);
        EXPECT_EQ(RoutedRealloc(kept, kHugeRequest), nullptr);
        EXPECT_THROW(RoutedNew(kHugeRequest), TException);
    }
    // The block that could not grow is untouched and still usable.
    const auto* bytes = static_cast<const unsigned char*>(kept);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(bytes[i], 0x5A) << i;
    RoutedFree(kept);
}

// Allocates with address space refused from its destructor, which runs while
// an exception propagates.
struct AllocatesDuringUnwinding {
    void** result;
    ~AllocatesDuringUnwinding() {
        RefusedAddressSpace refused;
        *result = DefaultHeap.Allocate(kHugeRequest);
    }
};

TEST(OutOfMemory, AllocationsWhileAnExceptionPropagatesGiveNullInsteadOfThrowing) {
    void* result = &result;
    try {
        AllocatesDuringUnwinding allocates{&result};
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(result, nullptr);
}

// A handler that allocates while the heaps get no address space, and records
// what its own request gave.
int gAllocatingHandlerCalls = 0;
void* gInnerResult = &gInnerResult;

void AllocatingHandler() {
    ++gAllocatingHandlerCalls;
    gInnerResult = DefaultHeap.Allocate(kHugeRequest);
    throw std::bad_alloc();
}

TEST(OutOfMemory, AHandlerIsNotAskedAgainByItsOwnAllocations) {
    std::new_handler previous = std::set_new_handler(AllocatingHandler);
    {
        RefusedAddressSpace refused;
        EXPECT_THROW(DefaultHeap.Allocate(kHugeRequest), std::bad_alloc);
    }
    std::set_new_handler(previous);
    EXPECT_EQ(gAllocatingHandlerCalls, 1);
    EXPECT_EQ(gInnerResult, nullptr);
}

} // namespace
