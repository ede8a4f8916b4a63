#pragma once
// The run time's allocation entry points, one case each, for the check that
// every allocation of the process reaches the framework heaps. Each platform
// lists its own entry points and says how much its run time's allocator
// holds.

#include "framework/memory/ownership_map.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct EntryPointCase {
    const char* name;
    // Allocates through the entry point with about `size` bytes, checks that
    // the block is the heaps' and behaves as the entry point promises, and
    // frees it; false when a check failed.
    bool (*round)(size_t size);
};

extern const EntryPointCase kEntryPointCases[];
extern const size_t kEntryPointCaseCount;

// The bytes the run time's own allocator holds for its callers.
size_t RuntimeAllocatorBytes();

// The run time's size query, and the device that swallows a stream.
size_t RuntimeSizeOf(void* block);
extern const char kNullDevice[];

// The cases of the entry points every run time has: malloc, realloc and the
// size query; calloc; operator new, plain and aligned; a stream.
bool MallocRound(size_t size);
bool CallocRound(size_t size);
bool NewRound(size_t size);
bool StreamRound(size_t size);

inline bool InHeaps(const void* block) {
    return block && IsHeapAddress(block);
}

inline bool AlignedTo(const void* block, size_t alignment) {
    return reinterpret_cast<uintptr_t>(block) % alignment == 0;
}

// Fills the block and reads it back, so that a block that overlaps another
// or ends early shows up under load.
inline bool Holds(void* block, size_t size, unsigned char byte) {
    auto* bytes = static_cast<unsigned char*>(block);
    std::memset(bytes, byte, size);
    return size == 0 || (bytes[0] == byte && bytes[size - 1] == byte);
}
