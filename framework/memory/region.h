#pragma once
// Regions and the large blocks in them. A region is one reservation of at
// least 1 MiB, committed from its start as blocks need it, and tiled without
// gaps by blocks that carry their size at both ends (boundary tags), so that
// a freed block merges at once with free neighbours.

#include <cstddef>
#include <cstdint>

class NH_Heap;

struct RegionHeader {
    RegionHeader* next;     // older region
    RegionHeader* previous; // newer region
    uint32_t zero;
    uintptr_t commitEnd;
    uintptr_t reservationEnd;
    uint32_t allocatedCount;
    NH_Heap* arena;          // whose lists and lock hold the region's blocks (as for a chunk)
    uint32_t tagBeforeFirst; // 0: no block lies before the first one

    uintptr_t Start() const { return reinterpret_cast<uintptr_t>(this); }
};
static_assert(sizeof(RegionHeader) == 32, "region header layout");

// The header of an allocated large block; the caller's data follows it.
struct LargeBlockHeader {
    uint32_t unused;
    NH_Heap* heap;
    uint32_t requested; // bytes; what BlockSize reports
    LargeBlockHeader* next;
    LargeBlockHeader* previous;
    uint32_t unused2[2];
    uint8_t zero[3];
    uint8_t flags; // kLargeBlockFlag
};
static_assert(sizeof(LargeBlockHeader) == 32, "large block header layout");

struct LargeFreeLinks {
    struct LargeBlock* next;
    struct LargeBlock* previous;
};

// A large block from its start; its last 4 bytes repeat its size word.
struct LargeBlock {
    uint32_t unused[6];
    uint32_t sizeWord; // size in bytes, a multiple of 32; bit 0 set while free
    RegionHeader* region;
    union {
        LargeFreeLinks links;    // while free
        LargeBlockHeader header; // while allocated
    };
};
static_assert(sizeof(LargeBlock) == 64, "large block layout");

constexpr uint32_t kFreeBlockBit = 0x1;
constexpr uint32_t kSmallestLargeBlock = 1152;

// Free large blocks are kept in size bins, eight to each power of two: a
// search looks at the bin of its size and then takes a block of the first
// bin above that holds any, so that it neither walks all free blocks nor
// splits a large one while a small one fits.
constexpr uint32_t kLargeBinsPerOctave = 8;
constexpr uint32_t kSmallestLargeOctave = 10; // 1152 lies in [2^10, 2^11)
constexpr uint32_t kLargeBins = (32 - kSmallestLargeOctave) * kLargeBinsPerOctave;
constexpr uint32_t kLargeBinWords = (kLargeBins + 31) / 32;

inline uint32_t LargeBinOf(uint32_t size) {
    const uint32_t octave = 31 - static_cast<uint32_t>(__builtin_clz(size));
    const uint32_t step = (size >> (octave - 3)) & (kLargeBinsPerOctave - 1);
    return (octave - kSmallestLargeOctave) * kLargeBinsPerOctave + step;
}

// The whole block a request of `size` bytes needs; 0 when no block can hold
// it.
uint32_t LargeBlockNeed(uint32_t size);

inline LargeBlockHeader* LargeHeaderOf(const void* block) {
    return reinterpret_cast<LargeBlockHeader*>(
               const_cast<uint8_t*>(static_cast<const uint8_t*>(block))) -
           1;
}

inline LargeBlock* LargeBlockOf(LargeBlockHeader* header) {
    return reinterpret_cast<LargeBlock*>(reinterpret_cast<uint8_t*>(header) -
                                         offsetof(LargeBlock, header));
}

inline uint32_t BlockBytes(const LargeBlock* block) {
    return block->sizeWord & ~kFreeBlockBit;
}

inline bool IsFreeBlock(const LargeBlock* block) {
    return (block->sizeWord & kFreeBlockBit) != 0;
}

// The boundary tag of the block that ends at `end`.
inline uint32_t* TagBefore(uintptr_t end) {
    return reinterpret_cast<uint32_t*>(end) - 1;
}

inline LargeBlock* BlockAt(uintptr_t address) {
    return reinterpret_cast<LargeBlock*>(address);
}

inline uintptr_t AddressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}
