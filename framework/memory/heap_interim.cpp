/*
 * Serves the heap interface from the C run time: every block is a realloc allocation whose 8-byte
 * header keeps the requested size in its first word, and callers hold the address just past that
 * header.
 */
#include "framework/memory/heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kHeaderSize = 8;

uint32_t* HeaderOf(void* block) {
    return static_cast<uint32_t*>(block) - 2;
}

void* Resize(void* base, uint32_t size) {
    // The header must fit as well: 0xFFFFFFF8 + 8 would wrap to 0.
    if (size > UINT32_MAX - kHeaderSize)
        throw std::bad_alloc();
    // A null base makes this a fresh allocation; on failure the old block stays valid.
    void* grown = std::realloc(base, size + kHeaderSize);
    if (!grown)
        throw std::bad_alloc();
    auto* header = static_cast<uint32_t*>(grown);
    header[0] = size;
    return header + 2;
}

} // namespace

NH_Heap DefaultHeap;
NH_Heap StringHeap;

void* NH_Heap::Allocate(uint32_t size) {
    return Resize(nullptr, size);
}

void* NH_Heap::Reallocate(void* block, uint32_t size) {
    if (!block)
        return Allocate(size);
    return Resize(HeaderOf(block), size);
}

void* NH_Heap::GrowBy(void* block, uint32_t delta) {
    if (delta == 0)
        return block;
    return Reallocate(block, BlockSize(block) + delta);
}

NH_Heap* CurrentHeap() {
    return &DefaultHeap;
}

void FreeBlock(void* block) {
    if (block)
        std::free(HeaderOf(block));
}

uint32_t BlockSize(const void* block) {
    return static_cast<const uint32_t*>(block)[-2];
}
