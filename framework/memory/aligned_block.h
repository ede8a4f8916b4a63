#pragma once
// Blocks at an address the heaps' own blocks do not promise (theirs are
// multiples of 8): the aligned allocations of the routed run time. An aligned
// block lies inside an ordinary block of a heap, padded in front. The 8 bytes
// just before it give the size asked for and how far back the heap's block
// starts, and end in a flag byte of their own, so that FreeBlock, BlockSize
// and Reallocate tell an aligned block from the heaps' blocks (whose flag
// byte is kLargeBlockFlag or kFreeSlotFlag or clear, chunk.h).

#include "framework/memory/heap.h"

#include <cstdint>

constexpr uint8_t kAlignedBlockFlag = 0x40;

// The largest alignment served: the distance back to the heap's block is kept
// in 24 bits.
constexpr uint32_t kLargestAlignment = 1u << 23;

// A block of `size` bytes in `heap` whose address plus `offset` is a multiple
// of `alignment`, a power of two of at most kLargestAlignment; null when the
// heap has no room. For alignments the heap's blocks already have, this is an
// ordinary block of the heap.
void* AllocateAligned(NH_Heap& heap, uint32_t size, uint32_t alignment, uint32_t offset = 0);

// For a block of the heaps (IsHeapAddress): whether AllocateAligned padded it.
inline bool IsAlignedBlock(const void* block) {
    return static_cast<const uint8_t*>(block)[-1] == kAlignedBlockFlag;
}

// For an aligned block: the heap's block that holds it, the size last asked
// for, and the bytes it may grow to where it stands.
void* AlignedBlockBase(const void* block);
uint32_t AlignedBlockSize(const void* block);
uint32_t AlignedBlockRoom(const void* block);

// Gives an aligned block the new size where it stands; false, the block
// unchanged, when the size does not fit there.
bool ResizeAlignedInPlace(void* block, uint32_t size);

// Reallocate of an aligned block: it keeps its place while the new size fits
// in front of the end of the heap's block that holds it; otherwise its bytes
// move to an ordinary block of `heap`, of which realloc's callers expect no
// more alignment. Null when there is no room, the block then being untouched.
void* ReallocateAligned(NH_Heap& heap, void* block, uint32_t size);
