/*
 * Makes the platform refuse address space on demand and uses that to exhaust a heap. The
 * replacement provider consults one process-wide refusal state before passing calls on.
 * DrainedHeap allocates under refusal until nothing is left, and holds the blocks until it is
 * destroyed.
 */
#include "refused_memory.h"

#include "heap_census.h"

#include "framework/memory/size_class.h"
#include "framework/platform/atomic.h"

#include <new>

namespace {

// 0: serve; 1: refuse every time; 2: refuse the next time only.
uint32_t gRefusal = 0;
// Counts refusals since the latest RefusedAddressSpace was constructed.
uint32_t gRefused = 0;

// Refusing once resets the state to serving, so the next call goes through.
bool Refuse() {
    const uint32_t refusal = platform::AtomicLoad(&gRefusal);
    if (refusal == 0)
        return false;
    if (refusal == 2)
        platform::AtomicStore(&gRefusal, 0u);
    platform::AtomicStore(&gRefused, platform::AtomicLoad(&gRefused) + 1);
    return true;
}

void* MaybeReserve(uint32_t size, bool uncached) {
    return Refuse() ? nullptr : PlatformAddressSpace.reserve(size, uncached);
}

bool MaybeCommit(void* address, uint32_t size, bool uncached) {
    return !Refuse() && PlatformAddressSpace.commit(address, size, uncached);
}

// Release is never refused, so heaps can still give memory back.
const AddressSpaceProvider kMaybeRefusing = {MaybeReserve, MaybeCommit,
                                             PlatformAddressSpace.release};

constexpr uint32_t kSlotHeader = 8;
constexpr uint32_t kLargestRequest = 1u << 30;
// One byte more than fits in the largest slot beside its header.
constexpr uint32_t kSmallestLargeRequest = kLargestSlot - kSlotHeader + 1;

} // namespace

// Refusal is switched on before the provider is installed, so its first call is already refused.
RefusedAddressSpace::RefusedAddressSpace() {
    gRefused = 0;
    RefuseAlways();
    previous_ = UseAddressSpaceProvider(&kMaybeRefusing);
}

RefusedAddressSpace::~RefusedAddressSpace() {
    UseAddressSpaceProvider(previous_);
    platform::AtomicStore(&gRefusal, 0u);
}

void RefusedAddressSpace::RefuseAlways() {
    platform::AtomicStore(&gRefusal, 1u);
}

void RefusedAddressSpace::RefuseOnce() {
    platform::AtomicStore(&gRefusal, 2u);
}

uint32_t RefusedAddressSpace::Refused() const {
    return platform::AtomicLoad(&gRefused);
}

// Large blocks from the largest size down, then every size class from the
// largest down, so that the rest of a chunk feeds the smaller classes.
DrainedHeap::DrainedHeap(NH_Heap& heap) {
    RefusedAddressSpace refused;
    // The loops below end on null, so no handler may throw instead.
    std::new_handler handler = std::set_new_handler(nullptr);
    for (uint32_t size = kLargestRequest; size >= kSmallestLargeRequest; size /= 2) {
        while (void* block = heap.Allocate(size))
            Keep(block);
    }
    // Halving can step over the smallest large size, so what remains is used up here.
    while (void* block = heap.Allocate(kSmallestLargeRequest))
        Keep(block);
    for (uint32_t c = kSizeClassCount; c-- > 0;) {
        // An empty entry would make the subtraction below wrap to a huge request.
        if (SizeClassTable[c] == 0)
            continue;
        while (void* block = heap.Allocate(SizeClassTable[c] - kSlotHeader))
            Keep(block);
    }
    std::set_new_handler(handler);
}

DrainedHeap::~DrainedHeap() {
    while (void* block = kept_) {
        // The link lies inside the block, so it is read before the block is freed.
        kept_ = *static_cast<void**>(block);
        FreeBlock(block);
    }
}

// The list needs no memory of its own, but each block must have room for a pointer.
void DrainedHeap::Keep(void* block) {
    *static_cast<void**>(block) = kept_;
    kept_ = block;
}

uint32_t LiveBlocks(const NH_Heap& heap) {
    const HeapCensus census = TakeCensus(heap);
    return census.liveSlots + census.allocatedLarge;
}
