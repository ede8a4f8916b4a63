#pragma once
// The routines behind the byte primitives for large sizes, five per
// operation, and the level that picks among them. Every routine produces
// exactly the bytes of the plain operation; the levels differ only in speed.
// The routines expect at least 64 bytes.

#include "framework/memory/block.h"

#include <cstdint>
#include <cstring>

// Which routines the primitives use: 0 to 4. 0 until the start-up
// classification of the processor sets it; only read afterwards.
extern int32_t DispatchLevel;
// Sets DispatchLevel and the thresholds below from the processor; a start-up
// step.
void ChooseDispatchLevel();

constexpr int32_t kDispatchLevels = 5;

// Copies of at least this many bytes between areas that do not overlap store
// past the caches (levels 2 to 4): half the processor's largest cache, set
// with DispatchLevel at start-up. Such a copy would push out most of what
// the caches hold anyway, and the processor need not read the destination's
// lines first.
extern uint32_t BlockStreamFrom;

// The streaming threshold for a largest cache of `cacheBytes` (0: unknown).
uint32_t StreamingThresholdFor(uint32_t cacheBytes);

// True on processors with enhanced string moves, set with DispatchLevel at
// start-up. Their string move beats both the C library's copy and vector
// loops from a few kilobytes up, whatever the alignment, so copies that are
// not streamed go to it.
extern bool BlockFastStrings;
constexpr uint32_t kStringCopyFrom = block_detail::kLibraryCopyBelow;

// For the one-instruction helpers of the routines, so that they are inlined
// in unoptimised builds too.
#define KV_BLOCK_INLINE inline __attribute__((always_inline))

// Compiles one function for an instruction set beyond the tree's baseline,
// for the level routines that only run on processors that have it.
#define KV_TARGET(isa) __attribute__((target(isa)))

using BlockCopyRoutine = void (*)(const void* source, void* destination, uint32_t count);
using BlockZeroRoutine = void (*)(void* destination, uint32_t count);

struct BlockRoutines {
    BlockCopyRoutine copy; // areas that do not overlap
    BlockCopyRoutine move; // areas that may overlap
    BlockZeroRoutine zero;
};

extern const BlockRoutines BlockDispatchTable[kDispatchLevels];

// True when the destination starts inside the source area above its start, so
// that an overlapping move must run from the top down.
inline bool MoveMustRunDown(const void* source, const void* destination, uint32_t count) {
    return reinterpret_cast<uintptr_t>(destination) - reinterpret_cast<uintptr_t>(source) < count;
}

// Level 0: 32-bit integer moves, for processors without streaming extensions.
void CopyWords(const void* source, void* destination, uint32_t count);
void MoveWords(const void* source, void* destination, uint32_t count);
void ZeroWords(void* destination, uint32_t count);

// The processor's string instructions: a byte string move, and a zero fill
// in whole words.
void StringCopy(const void* source, void* destination, uint32_t count);
void StringZero(void* destination, uint32_t count);

// The general copy: the primitives' routine for middle sizes on every
// processor, and level 1's for large ones. The string move where it is fast,
// the C library's copy elsewhere. Inline, so that a middle-sized BlockCopy
// goes straight on to either.
inline void GeneralCopy(const void* source, void* destination, uint32_t count) {
    if (BlockFastStrings && count >= kStringCopyFrom)
        StringCopy(source, destination, count);
    else
        std::memcpy(destination, source, count);
}

// Levels 2 and 3: compiled for the second and third streaming extensions;
// only called on processors that have them. The third extensions add
// nothing to storing, so both levels zero with ZeroSse2. Level 4 runs level
// 2's routines: on the processors of that level in use today, unaligned
// 16-byte loads are at least as fast as aligned ones joined with the
// byte-aligning instruction of the supplemental third extensions, and faster
// for moves (only the first processors with that instruction were slowed by
// loads across cache lines).
void CopySse2(const void* source, void* destination, uint32_t count);
void MoveSse2(const void* source, void* destination, uint32_t count);
void ZeroSse2(void* destination, uint32_t count);
void CopySse3(const void* source, void* destination, uint32_t count);
void MoveSse3(const void* source, void* destination, uint32_t count);
