#pragma once
// Process-wide allocation routing: replacements for the C run time's
// allocation entry points and the global operator new and delete, serving
// every request from the calling thread's current heap. A block that the
// heaps did not hand out (one from before the routing, or from elsewhere) is
// foreign: it is never freed, realloc copies it, and its size comes from the
// run time.

#include <cstddef>

inline bool IsPowerOfTwo(size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

void* RoutedMalloc(size_t size);
void* RoutedCalloc(size_t count, size_t size);
void RoutedFree(void* block);
void* RoutedRealloc(void* block, size_t size);
size_t RoutedSize(void* block);
// operator new: no special case for 0; std::bad_alloc when the heap gives up.
void* RoutedNew(size_t size);

// The aligned allocations (posix_memalign, aligned_alloc, memalign, the
// aligned operator new): a block whose address plus `offset` is a multiple of
// `alignment`; null when that is not a power of two or there is no room. Size
// 0 gives a valid block, as the C library's aligned allocations do. free,
// realloc and the size query take these blocks like any other.
void* RoutedAlignedMalloc(size_t alignment, size_t size, size_t offset = 0);
// The aligned operator new: std::bad_alloc when the heap gives up.
void* RoutedAlignedNew(size_t size, size_t alignment);
// The block resized and still aligned, in place or moved (its contents
// copied); null block and size 0 as realloc. Null when there is no room, the
// block then being untouched.
void* RoutedAlignedRealloc(void* block, size_t size, size_t alignment, size_t offset = 0);
// _expand: the block resized where it stands, or null, the block then being
// as it was. A foreign block is never resized.
void* RoutedExpand(void* block, size_t size);

// Puts the replacements in place of the run time's entry points, once.
void InstallAllocationRouting();
bool AllocationRoutingInstalled();
