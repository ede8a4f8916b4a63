#include "framework/memory/aligned_block.h"

#include "framework/memory/chunk.h"
#include "framework/memory/heap_bytes.h"

#include <cstring>

namespace {

// The 8 bytes in front of an aligned block; the flag byte is the top byte of
// `distanceAndFlag`, the byte just before the block.
struct AlignedMark {
    uint32_t size;
    uint32_t distanceAndFlag;
};
static_assert(sizeof(AlignedMark) == 8, "aligned block mark layout");

constexpr uint32_t kMarkSize = sizeof(AlignedMark);
constexpr uint32_t kDistanceMask = 0x00FFFFFF;
constexpr uint32_t kHeapAlignment = 8;

// With an offset the block itself may stand at any byte, so the mark is
// copied rather than read in place.
AlignedMark MarkOf(const void* block) {
    AlignedMark mark;
    std::memcpy(&mark, static_cast<const uint8_t*>(block) - kMarkSize, kMarkSize);
    return mark;
}

void WriteMark(void* block, const AlignedMark& mark) {
    std::memcpy(static_cast<uint8_t*>(block) - kMarkSize, &mark, kMarkSize);
}

} // namespace

void* AllocateAligned(NH_Heap& heap, uint32_t size, uint32_t alignment, uint32_t offset) {
    if (alignment <= kHeapAlignment && offset % alignment == 0)
        return heap.Allocate(size);
    if (alignment > kLargestAlignment)
        return nullptr;
    // The block stands at least a mark's width into the heap's block, and at
    // most an alignment further (7 bytes more when the offset is not a
    // multiple of the heap's own alignment).
    const uint32_t slack = alignment + (offset % kHeapAlignment ? kHeapAlignment - 1 : 0);
    const uint64_t total = static_cast<uint64_t>(size) + slack;
    if (total > UINT32_MAX)
        return nullptr;
    void* base = heap.Allocate(static_cast<uint32_t>(total));
    if (!base)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    const uintptr_t aligned =
        ((start + kMarkSize + offset + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1)) -
        offset;
    void* block = reinterpret_cast<void*>(aligned);
    const uint32_t distance = static_cast<uint32_t>(aligned - start);
    // A large block gives the slack behind the aligned block back to its
    // region; shrinking keeps a large block where it stands.
    if (BlockFlags(base) & kLargeBlockFlag)
        heap.Reallocate(base, distance + size);
    WriteMark(block, {size, distance | static_cast<uint32_t>(kAlignedBlockFlag) << 24});
    return block;
}

void* AlignedBlockBase(const void* block) {
    const uint32_t distance = MarkOf(block).distanceAndFlag & kDistanceMask;
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(block) - distance);
}

uint32_t AlignedBlockSize(const void* block) {
    return MarkOf(block).size;
}

uint32_t AlignedBlockRoom(const void* block) {
    const uint32_t distance = MarkOf(block).distanceAndFlag & kDistanceMask;
    return BlockSize(AlignedBlockBase(block)) - distance;
}

bool ResizeAlignedInPlace(void* block, uint32_t size) {
    if (size > AlignedBlockRoom(block))
        return false;
    AlignedMark mark = MarkOf(block);
    mark.size = size;
    WriteMark(block, mark);
    return true;
}

void* ReallocateAligned(NH_Heap& heap, void* block, uint32_t size) {
    if (ResizeAlignedInPlace(block, size))
        return block;
    void* moved = heap.Allocate(size);
    if (moved) {
        CopyBytes(AlignedBlockSize(block), block, moved);
        FreeBlock(block);
    }
    return moved;
}
