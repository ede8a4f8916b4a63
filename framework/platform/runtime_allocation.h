#pragma once
// The C run time's allocation entry points, for the programs that route every
// allocation of the process to the framework heaps.

#include <cstddef>

namespace platform {

struct AllocationEntryPoints {
    void* (*allocate)(size_t size);                     // malloc
    void* (*allocateZeroed)(size_t count, size_t size); // calloc
    void (*release)(void* block);                       // free
    void* (*resize)(void* block, size_t size);          // realloc
    size_t (*sizeOf)(void* block);                      // _msize
    // Entry points of the Windows run time alone, which do not all reach the
    // five above: _aligned_malloc, _aligned_offset_malloc, _aligned_realloc,
    // _aligned_offset_realloc, _aligned_free and _expand.
    void* (*alignedAllocate)(size_t size, size_t alignment);
    void* (*alignedOffsetAllocate)(size_t size, size_t alignment, size_t offset);
    void* (*alignedResize)(void* block, size_t size, size_t alignment);
    void* (*alignedOffsetResize)(void* block, size_t size, size_t alignment, size_t offset);
    void (*alignedRelease)(void* block);
    void* (*resizeInPlace)(void* block, size_t size);
};

// Makes the run time's own entry points continue in `replacements`, for every
// caller in the process. Where the program's link already binds the entry
// points to the replacements (linker interposition), nothing is left to do.
bool RedirectRuntimeAllocation(const AllocationEntryPoints& replacements);

// The run time's own answer for the size of a block it handed out itself.
size_t RuntimeBlockSize(void* block);

} // namespace platform
