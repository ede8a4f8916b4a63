#pragma once
// Buffers of whole committed pages straight from the system, for I/O buffers
// that bypass the heaps.

#include <cstdint>

namespace platform {

// `size` bytes of readable, writable, zero-filled pages starting on a page
// boundary, or null when the system refuses.
void* AllocateCommittedPages(uint32_t size);

// Gives back a buffer of AllocateCommittedPages with the size it was taken
// with.
void ReleaseCommittedPages(void* pages, uint32_t size);

} // namespace platform
