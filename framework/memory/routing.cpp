/*
 * Turns each C or C++ allocation call into a call on the current thread's heap, after sorting the
 * block it is given into null, owned or foreign. Ownership is settled before anything reads a
 * block's header, because a foreign block has none that the heaps wrote. The malloc-like entries
 * catch the heap's exceptions and answer null, while the two behind operator new let them through.
 * The one piece of shared state is the installed flag, changed under the global heap lock.
 */
#include "framework/memory/routing.h"

#include "framework/memory/aligned_block.h"
#include "framework/memory/chunk.h"
#include "framework/memory/heap.h"
#include "framework/memory/heap_bytes.h"
#include "framework/memory/heap_memory.h"
#include "framework/memory/ownership_map.h"
#include "framework/platform/runtime_allocation.h"
#include "framework/platform/virtual_memory.h"

namespace {

// Goes from 0 to 1 under GlobalHeapLock and is not reset here; the atomic access lets it be read
// without the lock.
uint32_t RoutingInstalled;

constexpr size_t kNoSize = static_cast<size_t>(-1);

bool Owned(const void* block) {
    return IsHeapAddress(block) != 0;
}

// The bytes that can be read from a foreign block: up to the end of the
// system's run of pages that holds it.
uint32_t ReadableFrom(const void* block) {
    // With a run based at 0x10000 of 0x3000 bytes, a block at 0x12F00 has 0x100 readable bytes. A
    // failed query gives 0, so callers copy nothing.
    platform::AddressRegion region;
    if (!platform::QueryAddressRegion(block, &region))
        return 0;
    return static_cast<uint32_t>(region.base + region.size - reinterpret_cast<uintptr_t>(block));
}

void* CopyOfForeign(void* block, size_t size) {
    void* copy = CurrentHeap()->Allocate(size);
    if (copy) {
        const uint32_t readable = ReadableFrom(block);
        // The foreign block's own length is not consulted, so the copy stops at the end of the
        // readable run: asking for 4096 bytes with 256 readable copies 256 and leaves the rest as
        // allocated.
        CopyBytes(size < readable ? size : readable, block, copy);
    }
    return copy;
}

bool AlignedAt(const void* block, size_t alignment, size_t offset) {
    // The offset position is what must be aligned, not the block: address 0x1008 with offset 8
    // passes for alignment 16, since 0x1010 is a multiple of it.
    return (reinterpret_cast<uintptr_t>(block) + offset) % alignment == 0;
}

// Whether a heap block can take `size` bytes where it stands: a shrink
// always can, a slot grows within its class, a large block only by moving.
bool ResizesInPlace(const void* block, size_t size) {
    if (size <= BlockSize(block))
        return true;
    // Must come before the slot lookup below, which is meaningful only for a block that lives in a
    // slot.
    if (BlockFlags(block) & kLargeBlockFlag)
        return false;
    return size <= SizeClassTable[SlotOf(block)->header.sizeClass] - sizeof(SlotHeader);
}

// The Windows run time's aligned entry points and _expand, with their own
// order of arguments.
void* RuntimeAlignedMalloc(size_t size, size_t alignment) {
    return RoutedAlignedMalloc(alignment, size);
}

void* RuntimeAlignedOffsetMalloc(size_t size, size_t alignment, size_t offset) {
    return RoutedAlignedMalloc(alignment, size, offset);
}

void* RuntimeAlignedRealloc(void* block, size_t size, size_t alignment) {
    return RoutedAlignedRealloc(block, size, alignment);
}

} // namespace

// The out-of-memory handler's exception ends here as null, as the run time's
// callers expect.
void* RoutedMalloc(size_t size) {
    if (size == 0)
        return nullptr;
    try {
        return CurrentHeap()->Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void* RoutedCalloc(size_t count, size_t size) {
    // The product is taken in 64 bits so that overflow shows: 0x10000 times 0x10000 is 2^32, which
    // 32 bits would wrap to 0.
    const uint64_t total = static_cast<uint64_t>(count) * size;
    if (total > UINT32_MAX)
        return nullptr;
    try {
        void* block = CurrentHeap()->Allocate(static_cast<uint32_t>(total));
        if (block)
            ZeroBytes(block, static_cast<uint32_t>(total));
        return block;
    } catch (...) {
        return nullptr;
    }
}

void RoutedFree(void* block) {
    if (!block || Owned(block))
        FreeBlock(block);
}

void* RoutedRealloc(void* block, size_t size) {
    try {
        if (!block)
            return size == 0 ? nullptr : CurrentHeap()->Allocate(size);
        if (!Owned(block))
            return size == 0 ? nullptr : CopyOfForeign(block, size);
        // Null here means the block is gone, unlike the null from the catch below.
        if (size == 0) {
            RoutedFree(block);
            return nullptr;
        }
        return CurrentHeap()->Reallocate(block, size);
    } catch (...) {
        return nullptr;
    }
}

// A null block has no size; the run time answers it with -1 too.
size_t RoutedSize(void* block) {
    if (!block)
        return kNoSize;
    if (Owned(block))
        return BlockSize(block);
    return platform::RuntimeBlockSize(block);
}

void* RoutedNew(size_t size) {
    return AllocateMemory(*CurrentHeap(), static_cast<uint32_t>(size));
}

void* RoutedAlignedMalloc(size_t alignment, size_t size, size_t offset) {
    if (!IsPowerOfTwo(alignment))
        return nullptr;
    try {
        return AllocateAligned(*CurrentHeap(), static_cast<uint32_t>(size),
                               static_cast<uint32_t>(alignment), static_cast<uint32_t>(offset));
    } catch (...) {
        return nullptr;
    }
}

void* RoutedAlignedNew(size_t size, size_t alignment) {
    void* block = AllocateAligned(*CurrentHeap(), static_cast<uint32_t>(size),
                                  static_cast<uint32_t>(alignment));
    // Failure may arrive as an exception or as null; operator new may not return null, so both end
    // as an exception.
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* RoutedAlignedRealloc(void* block, size_t size, size_t alignment, size_t offset) {
    if (!block)
        return RoutedAlignedMalloc(alignment, size, offset);
    if (size == 0) {
        RoutedFree(block);
        return nullptr;
    }
    if (!IsPowerOfTwo(alignment))
        return nullptr;
    const bool owned = Owned(block);
    // The block may have been made for another alignment or offset, so its address is tested
    // against the new ones before it is kept.
    if (owned && IsAlignedBlock(block) && AlignedAt(block, alignment, offset) &&
        ResizeAlignedInPlace(block, static_cast<uint32_t>(size)))
        return block;
    // The new block is obtained before the old one is released, so a failure leaves the old
    // contents intact.
    void* moved = RoutedAlignedMalloc(alignment, size, offset);
    if (moved) {
        const size_t old = owned ? RoutedSize(block) : ReadableFrom(block);
        CopyBytes(static_cast<uint32_t>(size < old ? size : old), block, moved);
        RoutedFree(block);
    }
    return moved;
}

void* RoutedExpand(void* block, size_t size) {
    if (!block || !Owned(block))
        return nullptr;
    if (IsAlignedBlock(block))
        return ResizeAlignedInPlace(block, static_cast<uint32_t>(size)) ? block : nullptr;
    // Reallocate is free to move a block, so only sizes that fit where it stands get that far.
    if (!ResizesInPlace(block, size))
        return nullptr;
    return CurrentHeap()->Reallocate(block, static_cast<uint32_t>(size));
}

void InstallAllocationRouting() {
    if (platform::AtomicLoad(&RoutingInstalled))
        return;
    NH_LockGuard guard(GlobalHeapLock);
    // Tested again because another thread may have installed the routing while this one waited for
    // the lock.
    if (RoutingInstalled)
        return;
    platform::AtomicStore(&RoutingInstalled, 1);
    // RoutedFree fills both the plain and the aligned free entry, and RoutedAlignedRealloc goes in
    // directly because its arguments already have the run time's order.
    platform::RedirectRuntimeAllocation({RoutedMalloc, RoutedCalloc, RoutedFree, RoutedRealloc,
                                         RoutedSize, RuntimeAlignedMalloc,
                                         RuntimeAlignedOffsetMalloc, RuntimeAlignedRealloc,
                                         RoutedAlignedRealloc, RoutedFree, RoutedExpand});
}

bool AllocationRoutingInstalled() {
    return platform::AtomicLoad(&RoutingInstalled) != 0;
}
