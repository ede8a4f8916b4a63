#pragma once
// Chunks and the small blocks carved from them. A chunk is one granularity
// unit of address space, aligned to its size and committed a page at a time
// from its start; a slot finds its chunk by masking its own address.

#include "framework/memory/address_space.h"

#include <cstdint>

class NH_AHeap;
class NH_Heap;

struct ChunkHeader {
    ChunkHeader* next;     // older chunk
    ChunkHeader* previous; // newer chunk
    uint32_t remaining;    // bytes between the carving cursor and the commit end
    uintptr_t commitEnd;
    uintptr_t reservationEnd;
    uint32_t liveCount; // allocated slots
    // The heap whose lists and lock hold the chunk's free slots: the owning
    // heap itself, or one of its arenas (heap.h); null in a chunk of a heap
    // that is not an NH_Heap.
    NH_Heap* arena;
    NH_AHeap* heap; // the owning heap

    // Where the next slot is carved.
    uintptr_t Cursor() const { return commitEnd - remaining; }
    uintptr_t FirstSlot() const { return reinterpret_cast<uintptr_t>(this + 1); }
};
static_assert(sizeof(ChunkHeader) == 32, "chunk header layout");

// The flag byte, the byte just before every block handed out.
constexpr uint8_t kLargeBlockFlag = 0x1;
constexpr uint8_t kFreeSlotFlag = 0x2;

struct SlotHeader {
    uint32_t unused;
    uint16_t size; // requested bytes; the class size for a slot cut from a chunk's tail
    uint8_t sizeClass;
    uint8_t flags;
};
static_assert(sizeof(SlotHeader) == 8, "slot header layout");

// A slot while it is on its class's free list: the links take the first 8
// bytes after the header.
struct FreeSlot {
    SlotHeader header;
    FreeSlot* next;
    FreeSlot* previous;
};

inline uint8_t BlockFlags(const void* block) {
    return static_cast<const uint8_t*>(block)[-1];
}

inline FreeSlot* SlotOf(const void* block) {
    return reinterpret_cast<FreeSlot*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(block)) -
                                       sizeof(SlotHeader));
}

inline void* BlockOfSlot(FreeSlot* slot) {
    return &slot->next;
}

inline ChunkHeader* ChunkOf(const void* address) {
    return reinterpret_cast<ChunkHeader*>(reinterpret_cast<uintptr_t>(address) &
                                          HeapPlatform.chunkMask);
}
