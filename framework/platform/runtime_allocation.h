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
};

// Makes the run time's own entry points continue in `replacements`, for every
// caller in the process. Where the program's link already binds the entry
// points to the replacements (linker interposition), nothing is left to do.
bool RedirectRuntimeAllocation(const AllocationEntryPoints& replacements);

// The run time's own answer for the size of a block it handed out itself.
size_t RuntimeBlockSize(void* block);

} // namespace platform
