#pragma once
// 32-bit words at any address, for the routines that use no vector
// registers. The fixed-size builtin copies compile to single moves and say
// what they do without breaking the aliasing rules.

#include "framework/memory/block_dispatch.h"

#include <cstdint>

namespace block_word {

using Byte = unsigned char;

KV_BLOCK_INLINE uint32_t Load(const Byte* p) {
    uint32_t word;
    __builtin_memcpy(&word, p, 4);
    return word;
}

KV_BLOCK_INLINE void Store(Byte* p, uint32_t word) {
    __builtin_memcpy(p, &word, 4);
}

// Bytes from `p` to the next word boundary, 0 to 3.
KV_BLOCK_INLINE uint32_t BytesToBoundary(const void* p) {
    return (0u - reinterpret_cast<uintptr_t>(p)) & 3;
}

} // namespace block_word
