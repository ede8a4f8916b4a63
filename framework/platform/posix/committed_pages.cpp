/*
 * Gets zero-filled private pages straight from mmap, turning its failure value into null, and
 * unmaps them by address and size.
 */
#include "framework/platform/committed_pages.h"

#include <sys/mman.h>

namespace platform {

void* AllocateCommittedPages(uint32_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void ReleaseCommittedPages(void* pages, uint32_t size) {
    munmap(pages, size);
}

} // namespace platform
